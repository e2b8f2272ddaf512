/*
 * Append fills a fixed head first and sends the overflow to a rolling tail, while total_ counts
 * every byte. Text joins the two, or puts a note of the gap between them.
 */
#include "core/render/bounded_output.h"

#include <algorithm>

#include "core/text/numbers.h"

namespace kestrin {

BoundedOutput::BoundedOutput(std::size_t headBytes, std::size_t tailBytes)
    : headBytes_(headBytes), tailBytes_(tailBytes) {}

void BoundedOutput::Append(std::string_view bytes) {
    total_ += bytes.size();
    // head_ never grows past headBytes_, so the subtraction cannot wrap.
    const std::size_t toHead = std::min(bytes.size(), headBytes_ - head_.size());
    head_.append(bytes.substr(0, toHead));
    bytes.remove_prefix(toHead);
    // One byte more than the tail, to tell whether the tail begins a line.
    const std::size_t keep = tailBytes_ + 1;
    if (bytes.size() >= keep) {
        tail_.assign(bytes.substr(bytes.size() - keep));
        return;
    }
    tail_.append(bytes);
    if (tail_.size() > 2 * keep) tail_.erase(0, tail_.size() - keep);
}

void BoundedOutput::Clear() {
    head_.clear();
    tail_.clear();
    total_ = 0;
}

std::string BoundedOutput::Text() const {
    if (total_ <= head_.size() + tailBytes_) return head_ + tail_;
    std::string_view tail = std::string_view(tail_).substr(tail_.size() - std::min(tail_.size(), tailBytes_ + 1));
    // A line cut at its start could pass for another one.
    const std::size_t lineEnd = tail.find_first_of("\r\n");
    // With no line end in the tail, all of it is dropped.
    tail.remove_prefix(lineEnd == std::string_view::npos ? tail.size() : lineEnd + 1);
    std::string text = head_;
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += "[... ";
    // Counted after the cut, so the dropped partial line is included: with head and tail of 4,
    // "abcdefgh\nxyz" keeps "abcd" and "xyz" and reports 12 - 4 - 3 = 5.
    AppendInteger(text, static_cast<std::int64_t>(total_ - head_.size() - tail.size()));
    text += " bytes of output left out ...]\n";
    text.append(tail);
    return text;
}

}  // namespace kestrin
