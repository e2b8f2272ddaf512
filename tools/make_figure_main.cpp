// Writes a test figure of a given face count: kestrin-make-figure FACES OUT.obj
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "figure_generator.h"

namespace {

void Print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

// Only plain digits: the count is a size, and a typo should not become some other size.
bool ParseCount(std::string_view text, std::uint64_t& count) {
    if (text.empty() || text.size() > 12) return false;
    count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        count = count * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return count > 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t faces = 0;
    if (argc != 3 || !ParseCount(argv[1], faces)) {
        Print("usage: kestrin-make-figure FACES OUT.obj");
        return 1;
    }
    try {
        kestrin::tools::WriteFigure(argv[2], faces);
    } catch (const std::exception& error) {
        Print(error.what());
        return 2;
    }
    return 0;
}
