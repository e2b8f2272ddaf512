/*
 * Splits the text after a map keyword into options, a file name and more options. The text is cut
 * into words that keep their offsets, so that the name can be taken from the original with its
 * blanks. Leading options are applied as they are met, and the first word that is no option starts
 * the name. The name ends where a run of complete options reaches the end of the line. An option
 * sets a field of the result, is recorded as unapplied, or is dropped when it asks for the
 * default.
 */
#include "core/import/mtl_map_line.h"

#include <cstddef>
#include <span>

#include "core/import/obj_line.h"
#include "core/text/ascii.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {
namespace {

// The form a word must have to count as an option's value; the first word that does not fit ends
// the values.
enum class ValueKind { Switch, Number, Channel, Word };

struct MapOption {
    std::string_view name;
    ValueKind kind;
    // Only options after the name are held to least; before it, fewer values are taken and
    // defaults fill in, except for -bm. The limit most keeps numbers in a name: "-bm 0.5 2
    // wood.png" names "2 wood.png".
    int least;
    int most;
};

// Every option of the MTL format's map lines, with the values each takes.
// clang-format off
constexpr MapOption kOptions[] = {
    {"-blendu", ValueKind::Switch, 1, 1},
    {"-blendv", ValueKind::Switch, 1, 1},
    {"-bm", ValueKind::Number, 1, 1},
    {"-boost", ValueKind::Number, 1, 1},
    {"-cc", ValueKind::Switch, 1, 1},
    {"-clamp", ValueKind::Switch, 1, 1},
    {"-imfchan", ValueKind::Channel, 1, 1},
    {"-mm", ValueKind::Number, 1, 2},
    {"-o", ValueKind::Number, 1, 3},
    {"-s", ValueKind::Number, 1, 3},
    {"-t", ValueKind::Number, 1, 3},
    {"-texres", ValueKind::Number, 1, 1},
    {"-type", ValueKind::Word, 1, 1},
};
// clang-format on

struct Word {
    // Offset in the text given to WordsOf, needed to cut out a name of several words.
    std::size_t start;
    std::string_view text;
};

std::vector<Word> WordsOf(std::string_view rest) {
    std::vector<Word> words;
    std::size_t at = 0;
    while (at < rest.size()) {
        while (at < rest.size() && IsSeparator(rest[at])) ++at;
        const std::size_t start = at;
        while (at < rest.size() && !IsSeparator(rest[at])) ++at;
        // Blanks at the end of the text leave an empty word here, which is skipped.
        if (at > start) words.push_back({start, rest.substr(start, at - start)});
    }
    return words;
}

const MapOption* OptionNamed(std::string_view word) {
    for (const MapOption& option : kOptions) {
        if (EqualsIgnoringAsciiCase(word, option.name)) return &option;
    }
    return nullptr;
}

bool IsNumber(std::string_view word) {
    // The number must fill the word: in "-o 1 2nd.png" the offset takes 1, and "2nd.png" is left
    // to be the name.
    const std::size_t length = ParseNumber(word).length;
    return length > 0 && length == word.size();
}

bool IsValue(ValueKind kind, std::string_view word) {
    switch (kind) {
        case ValueKind::Switch: return EqualsIgnoringAsciiCase(word, "on") || EqualsIgnoringAsciiCase(word, "off");
        case ValueKind::Number: return IsNumber(word);
        case ValueKind::Channel:
            return word.size() == 1 && std::string_view("rgbmlzRGBMLZ").find(word[0]) != std::string_view::npos;
        // Any word but an option's name, so "-type -clamp on" leaves -type without a value and
        // still reads -clamp.
        case ValueKind::Word: return OptionNamed(word) == nullptr;
    }
    return false;
}

// One option at words[at] and the values after it.
struct TakenOption {
    const MapOption* option = nullptr;
    // A view into the caller's word list, which must outlive it.
    std::span<const Word> values;
    std::size_t next = 0;
    bool complete = false;  // it has at least its least count of values
};

TakenOption TakeOption(std::span<const Word> words, std::size_t at) {
    TakenOption taken;
    taken.option = OptionNamed(words[at].text);
    // Here next stays 0, so callers must test option before they move on to next.
    if (taken.option == nullptr) return taken;
    std::size_t end = at + 1;
    // end - at - 1 is the count of values taken so far. For "-s 2 3 wood.png" with at 0, end stops
    // at 3: two values, and next is the name.
    while (end < words.size() && end - at - 1 < static_cast<std::size_t>(taken.option->most) &&
           IsValue(taken.option->kind, words[end].text)) {
        ++end;
    }
    taken.values = words.subspan(at + 1, end - at - 1);
    taken.complete = taken.values.size() >= static_cast<std::size_t>(taken.option->least);
    taken.next = end;
    return taken;
}

// Options that run from words[from] to the end of the line, each with its values: the options
// written after the file name.
bool OptionsToTheEnd(std::span<const Word> words, std::size_t from) {
    while (from < words.size()) {
        const TakenOption taken = TakeOption(words, from);
        if (taken.option == nullptr || !taken.complete) return false;
        // next is at least from + 1, even for an option without values, so the loop ends.
        from = taken.next;
    }
    return true;
}

class MapLineReader {
public:
    MapLineReader(const std::string& file, std::uint64_t line) : file_(file), line_(line) {}

    MapLine Read(std::string_view rest) {
        const std::vector<Word> words = WordsOf(rest);
        std::size_t at = 0;
        while (at < words.size()) {
            const TakenOption taken = TakeOption(words, at);
            if (taken.option == nullptr) break;
            Apply(taken);
            at = taken.next;
        }
        // Nothing but options, or an empty line: file stays empty, which callers can test for.
        if (at == words.size()) return std::move(map_);
        std::size_t end = words.size();
        // Starts after the name's first word, so the name is never empty. "Figure 1.png -clamp on"
        // ends the name at word 2; in "a -s b.png" the -s has no number, so it stays part of the
        // name.
        for (std::size_t tail = at + 1; tail < words.size(); ++tail) {
            if (OptionNamed(words[tail].text) == nullptr || !OptionsToTheEnd(words, tail)) continue;
            end = tail;
            // Applied only once the whole tail has proved to be options, so a failed try changes
            // nothing. Coming later, these override the same options before the name.
            for (std::size_t option = tail; option < words.size(); option = TakeOption(words, option).next) {
                Apply(TakeOption(words, option));
            }
            break;
        }
        const Word& last = words[end - 1];
        // A view into rest, not a copy: the caller's line must live as long as the result's file
        // is used.
        map_.file = rest.substr(words[at].start, last.start + last.text.size() - words[at].start);
        return std::move(map_);
    }

private:
    float Number(const Word& word) const { return CheckedFloat32(ParseNumber(word.text), word.text, file_, line_); }

    float NumberOr(std::span<const Word> values, std::size_t index, float fallback) const {
        return index < values.size() ? Number(values[index]) : fallback;
    }

    void Apply(const TakenOption& taken) {
        // The table's spelling, not the line's, so the exact comparisons below also hold for
        // "-BM".
        const std::string_view name = taken.option->name;
        const std::span<const Word> values = taken.values;
        if (name == "-bm") {
            if (!taken.complete) {
                throw KestrinError(ErrorKind::Read, file_, line_, "-bm needs a number before the bump map's name");
            }
            map_.bumpSize = Number(values[0]);
        } else if (name == "-s") {
            ApplyScale(taken);
        } else if (name == "-o") {
            map_.options.OffsetU = NumberOr(values, 0, 0);
            map_.options.OffsetV = NumberOr(values, 1, 0);
            // The third value has no field, but is still parsed so that a number out of range is
            // refused.
            NumberOr(values, 2, 0);
        } else if (name == "-clamp") {
            map_.options.Clamp = !values.empty() && EqualsIgnoringAsciiCase(values[0].text, "on") ? 1 : 0;
        } else if (name == "-imfchan") {
            // 0 stands for no channel given; the lower case lets users of the field compare with
            // one spelling.
            map_.options.Channel = values.empty() ? char{0} : ToLowerAscii(values[0].text[0]);
        } else if (name == "-mm") {
            map_.options.Base = NumberOr(values, 0, 0);
            map_.options.Gain = NumberOr(values, 1, 1);
        } else {
            NoteUnapplied(taken);
        }
    }

    // POV-Ray would shrink the image by 1 / scale: a scale of 0 has no picture to give.
    void ApplyScale(const TakenOption& taken) {
        // A missing value counts as 1, so "-s 2" scales u by 2 and leaves v at 1.
        const float u = NumberOr(taken.values, 0, 1);
        const float v = NumberOr(taken.values, 1, 1);
        NumberOr(taken.values, 2, 1);
        if (u == 0 || v == 0) {
            Note(taken);
            return;
        }
        map_.options.ScaleU = u;
        map_.options.ScaleV = v;
    }

    // Only what would change the picture: the format's defaults change nothing.
    void NoteUnapplied(const TakenOption& taken) {
        const std::string_view name = taken.option->name;
        // Runs before the early returns, so a number out of range is refused even where the option
        // would be dropped.
        for (const Word& value : taken.values) {
            if (taken.option->kind == ValueKind::Number) Number(value);
        }
        // A missing value is taken as the default passed in, so a bare -blendu or -cc is dropped
        // without a note.
        const auto first = [&](std::string_view fallback) {
            return taken.values.empty() ? fallback : taken.values[0].text;
        };
        if ((name == "-blendu" || name == "-blendv") && EqualsIgnoringAsciiCase(first("on"), "on")) return;
        if (name == "-cc" && EqualsIgnoringAsciiCase(first("off"), "off")) return;
        if ((name == "-boost" || name == "-t") && AllZero(taken.values)) return;
        Note(taken);
    }

    bool AllZero(std::span<const Word> values) const {
        // True for no values as well, which drops a bare -boost or -t.
        for (const Word& value : values) {
            if (Number(value) != 0) return false;
        }
        return true;
    }

    void Note(const TakenOption& taken) {
        // The table's spelling again: the material reader looks for a "-type" prefix in these
        // texts, which must also match "-TYPE".
        std::string text(taken.option->name);
        for (const Word& value : taken.values) {
            text += ' ';
            text += value.text;
        }
        map_.unapplied.push_back(std::move(text));
    }

    const std::string& file_;
    std::uint64_t line_;
    // Moved out by Read, so one reader serves one line.
    MapLine map_;
};

}  // namespace

MapLine ReadMapLine(std::string_view rest, const std::string& file, std::uint64_t line) {
    return MapLineReader(file, line).Read(rest);
}

}  // namespace kestrin
