#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "text/progress_sink.h"

namespace kestrin::cli {

// The --log file, written as the models end, in the order the models were named. A model that ends
// before an earlier one waits for it, in a temporary file once the waiting logs pass a small budget,
// so a run holds little of its log whatever its length.
class RunLogFile {
public:
    // Opens path for writing; a failure is told by Finish.
    explicit RunLogFile(const std::string& path, std::size_t memoryBudget = std::size_t{1} << 20);
    ~RunLogFile();
    RunLogFile(const RunLogFile&) = delete;
    RunLogFile& operator=(const RunLogFile&) = delete;

    // The log of the model named index-th (from 0); each index once. Safe to call from any thread.
    void ModelEnded(std::size_t index, const std::vector<LoggedLine>& lines);

    // Writes what still waits and closes the file; false when any of the log could not be written.
    bool Finish();

private:
    struct Waiting {
        std::string text;           // in memory, or
        std::uint64_t offset = 0;   // in the temporary file when text is empty and size is not 0
        std::uint64_t size = 0;
    };

    void Write(std::string_view text);
    void WriteWaiting(const Waiting& waiting);
    void WriteReady();

    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::FILE* spill_ = nullptr;
    std::uint64_t spillSize_ = 0;
    bool ok_ = true;
    std::size_t budget_;
    std::size_t heldBytes_ = 0;
    std::size_t next_ = 0;
    std::map<std::size_t, Waiting> waiting_;
};

}  // namespace kestrin::cli
