#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/numbers.h"

namespace kestrin {

// Every line of every file we write ends so: POV-Ray and Moray take it, and the files have always
// had it.
inline constexpr std::string_view kLineEnd = "\r\n";

// The one text every writer writes to: the line end, the vector form and the number patterns live
// here, so no writer spells them. It appends to a text in memory (a block a worker formats, a vector
// kept for its next use), or, as an OutputFile, to a buffer that goes to the file as it fills.
class TextOutput {
public:
    // Appends to text, which the caller holds.
    explicit TextOutput(std::string& text) : text_(&text) {}
    virtual ~TextOutput() = default;
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    void Text(std::string_view text) {
        if (text.size() > spillAt_ - text_->size()) {
            Overflow(text);
            return;
        }
        text_->append(text);
    }
    void Char(char c) {
        if (text_->size() == spillAt_) Spill();
        text_->push_back(c);
    }
    void EndLine() { Text(kLineEnd); }
    void Line(std::string_view text) {
        Text(text);
        EndLine();
    }
    // A large text made elsewhere: a file writes it straight from there, without a copy.
    void Block(std::string_view text);

    void Number(double value, NumberPattern pattern) {
        MakeRoom(kMaxNumberText);
        AppendNumber(*text_, value, pattern);
    }
    // A coordinate, normal, texture vertex or colour component: kRealPattern.
    void Real(float value) { Number(value, kRealPattern); }
    void Integer(std::int64_t value) {
        MakeRoom(kMaxIntegerText);
        AppendInteger(*text_, value);
    }
    // The short forms of numbers.h: ".5" for 0.5, and the shortest text a 32-bit float reader
    // takes for the same value.
    void NumberWithoutLeadingZero(double value, NumberPattern pattern) {
        MakeRoom(kMaxNumberText);
        AppendNumberWithoutLeadingZero(*text_, value, DecimalsOf(pattern));
    }
    void NumberForFloatReader(double value, NumberPattern pattern) {
        MakeRoom(kMaxNumberText);
        AppendNumberForFloatReader(*text_, value, DecimalsOf(pattern));
    }

    // POV-Ray's vector "<a,b,c>", the one spelling of every writer: write(*this, component) writes
    // each component in the form its caller needs.
    template <typename Write, typename First, typename... Rest>
    void Vector(const Write& write, const First& first, const Rest&... rest) {
        Char('<');
        write(*this, first);
        ((Char(','), write(*this, rest)), ...);
        Char('>');
    }
    template <typename... Values>
    void NumberVector(NumberPattern pattern, const Values&... values) {
        Vector([pattern](TextOutput& out, double value) { out.Number(value, pattern); }, values...);
    }
    template <typename... Values>
    void RealVector(const Values&... values) {
        Vector([](TextOutput& out, float value) { out.Real(value); }, values...);
    }
    // Components as the user typed them.
    template <typename... Texts>
    void TextVector(const Texts&... texts) {
        Vector([](TextOutput& out, std::string_view text) { out.Text(text); }, texts...);
    }

protected:
    // A buffer of its own, handed to Spill whenever the next text would take it past capacity.
    explicit TextOutput(std::size_t capacity);
    std::string& Buffer() { return *text_; }
    const std::string& Buffer() const { return *text_; }
    // A file writes out the buffer and empties it, or writes a large text without buffering it;
    // a text in memory never fills.
    virtual void Spill() {}
    virtual void WriteStraight(std::string_view text) { text_->append(text); }

private:
    static constexpr std::size_t kMaxIntegerText = 24;

    void MakeRoom(std::size_t count) {
        if (count > spillAt_ - text_->size()) Spill();
    }
    void Overflow(std::string_view text);

    std::string own_;
    std::string* text_;
    std::size_t spillAt_ = SIZE_MAX;  // the size text_ never passes
};

}  // namespace kestrin
