#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

// What a program prints, kept within a bound: its first headBytes and its last tailBytes. POV-Ray
// prints its banner and options first and names its error near the end, but a scene's #debug loop
// (or a broken POV-Ray) can print without end, and all of it once took the command to 3.9 GB.
class BoundedOutput {
public:
    static constexpr std::size_t kHeadBytes = 64 << 10;
    static constexpr std::size_t kTailBytes = 256 << 10;
    explicit BoundedOutput(std::size_t headBytes = kHeadBytes, std::size_t tailBytes = kTailBytes);

    void Append(std::string_view bytes);
    void Clear();
    // All of it while it fits; else the head, a line that says how much was left out, and the tail
    // from its first whole line on.
    std::string Text() const;
    std::uint64_t TotalBytes() const { return total_; }

private:
    std::size_t headBytes_;
    std::size_t tailBytes_;
    std::string head_;
    std::string tail_;  // up to twice tailBytes_ + 1, so that trimming it costs nothing per byte
    std::uint64_t total_ = 0;
};

}  // namespace kestrin
