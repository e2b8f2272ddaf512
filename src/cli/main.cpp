// Loads an OBJ model and prints the progress log, as the window's log would show it.
#include <cstdio>
#include <string>

#include "import/obj_reader.h"
#include "text/kestrin_error.h"

namespace {

void Print(const std::string& text, std::FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        Print("usage: kestrin-cli MODEL.obj", stderr);
        return 1;
    }
    kestrin::SceneModel model;
    kestrin::MemoryLog log;
    int status = 0;
    try {
        kestrin::LoadObjFile(argv[1], model, log);
    } catch (const kestrin::KestrinError& error) {
        status = error.Kind() == kestrin::ErrorKind::Write ? 3 : 2;
        for (const auto& line : log.Lines()) Print(line.text, stdout);
        Print(error.what(), stderr);
        return status;
    }
    for (const auto& line : log.Lines()) Print(line.text, stdout);
    return status;
}
