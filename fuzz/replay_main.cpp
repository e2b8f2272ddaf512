// A fuzz target as a plain program: feeds each file of the folders (and files) named on the
// command line to the target once, in name order, as libFuzzer replays a corpus. The test build
// links every target with it, so the kept corpus and the crash inputs run in every ctest, under
// the sanitizers in the sanitizer build, without clang's libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/text/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Called once before the first input when a target defines it, as libFuzzer does.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

void Say(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

bool ReadBytes(const fs::path& path, std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bytes.clear();
    char buffer[65536];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, count);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// A folder that is not there holds no inputs: a fuzzer has no crash inputs until one is found.
std::vector<fs::path> InputsOf(const fs::path& given) {
    std::error_code error;
    if (!fs::is_directory(given, error))
        return fs::exists(given, error) ? std::vector<fs::path>{given} : std::vector<fs::path>{};
    std::vector<fs::path> inputs;
    for (const fs::directory_entry& entry : fs::directory_iterator(given, error)) {
        if (entry.is_regular_file(error)) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    std::size_t count = 0;
    std::string bytes;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path& input : InputsOf(argv[i])) {
            if (!ReadBytes(input, bytes)) {
                Say(input.string() + ": cannot read");
                return 1;
            }
            // Named first, so the input of a failure is the last line printed.
            Say(input.string());
            // A copy of its own, as libFuzzer gives: a read past the end is caught under ASan.
            std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
            LLVMFuzzerTestOneInput(data.data(), data.size());
            ++count;
        }
    }
    Say(kestrin::IntegerText(static_cast<std::int64_t>(count)) + " inputs replayed");
    return 0;
}
