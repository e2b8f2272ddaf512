#include "core/text/text_output.h"

namespace kestrin {

TextOutput::TextOutput(std::size_t capacity) : text_(&own_), spillAt_(capacity) { own_.reserve(capacity); }

void TextOutput::Overflow(std::string_view text) {
    Spill();
    if (text.size() >= spillAt_) {
        WriteStraight(text);
        return;
    }
    text_->append(text);
}

void TextOutput::Block(std::string_view text) {
    // A small block is cheaper copied into the buffer than written on its own.
    if (text.size() < spillAt_ / 8) {
        Text(text);
        return;
    }
    Spill();
    WriteStraight(text);
}

}  // namespace kestrin
