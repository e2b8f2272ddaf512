/*
 * Brings the logs of models that end in any order, on several threads, into one file in index
 * order. A log whose turn it is goes straight out and releases those waiting directly behind it;
 * others wait in memory or in a temporary file. Failures only clear a flag, which Finish returns.
 */
#include "cli_log_file.h"

#include <memory>

namespace kestrin::cli {

namespace {

constexpr std::size_t kCopyBlock = std::size_t{1} << 16;

}  // namespace

RunLogFile::RunLogFile(const std::string& path, std::size_t memoryBudget)
    : file_(std::fopen(path.c_str(), "wb")), ok_(file_ != nullptr), budget_(memoryBudget) {}

RunLogFile::~RunLogFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (spill_ != nullptr) std::fclose(spill_);
}

void RunLogFile::ModelEnded(std::size_t index, const std::vector<LoggedLine>& lines) {
    // Joined before the lock is taken, so other threads do not wait for it.
    std::string text;
    for (const LoggedLine& line : lines) {
        text += line.text;
        text += '\n';
    }
    std::lock_guard lock(mutex_);
    if (index == next_) {
        Write(text);
        ++next_;
        WriteReady();
        return;
    }
    Waiting waiting;
    if (heldBytes_ + text.size() > budget_) {
        if (spill_ == nullptr) spill_ = std::tmpfile();
        // The seek is needed each time: reading back moves the position, and a C stream needs one
        // between reading and writing.
        if (spill_ == nullptr || std::fseek(spill_, static_cast<long>(spillSize_), SEEK_SET) != 0 ||
            std::fwrite(text.data(), 1, text.size(), spill_) != text.size()) {
            ok_ = false;
        }
        waiting.offset = spillSize_;
        waiting.size = text.size();
        spillSize_ += text.size();
    } else {
        heldBytes_ += text.size();
        waiting.size = text.size();
        waiting.text = std::move(text);
    }
    waiting_.emplace(index, std::move(waiting));
}

void RunLogFile::WriteReady() {
    // Stops at the first gap: with next_ at 1 and 1, 2 and 4 waiting, it writes 1 and 2 and leaves
    // 4.
    for (auto at = waiting_.find(next_); at != waiting_.end(); at = waiting_.find(next_)) {
        WriteWaiting(at->second);
        waiting_.erase(at);
        ++next_;
    }
}

void RunLogFile::WriteWaiting(const Waiting& waiting) {
    // An empty log has no text either, so its size keeps it from being looked for in the temporary
    // file.
    if (waiting.size == 0 || !waiting.text.empty()) {
        Write(waiting.text);
        heldBytes_ -= waiting.text.size();
        return;
    }
    if (spill_ == nullptr || std::fseek(spill_, static_cast<long>(waiting.offset), SEEK_SET) != 0) {
        ok_ = false;
        return;
    }
    const auto buffer = std::make_unique<char[]>(kCopyBlock);
    for (std::uint64_t left = waiting.size; left > 0;) {
        const std::size_t want = left < kCopyBlock ? static_cast<std::size_t>(left) : kCopyBlock;
        if (std::fread(buffer.get(), 1, want, spill_) != want) {
            ok_ = false;
            return;
        }
        Write(std::string_view(buffer.get(), want));
        left -= want;
    }
}

void RunLogFile::Write(std::string_view text) {
    if (file_ == nullptr || text.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) ok_ = false;
}

bool RunLogFile::Finish() {
    std::lock_guard lock(mutex_);
    // Every model has ended by now; a gap is a model that never reported, and what follows it goes out.
    for (auto& [index, waiting] : waiting_) WriteWaiting(waiting);
    waiting_.clear();
    // Closing flushes the buffer, so a full disk may show only here.
    if (file_ != nullptr && std::fclose(file_) != 0) ok_ = false;
    file_ = nullptr;
    return ok_;
}

}  // namespace kestrin::cli
