/*
 * Builds an error's full text once, when the error is made, and keeps its kind, file, line and
 * bare message beside it for callers that need the parts.
 */
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace kestrin {

std::string DescribeError(const std::string& file, std::uint64_t line, const std::string& message) {
    std::string text = file;
    if (line > 0) {
        text += ", line ";
        text += IntegerText(line);
    }
    text += ": ";
    text += message;
    return text;
}

// The base class is initialised before the members, so DescribeError reads file before it is moved
// into file_.
KestrinError::KestrinError(ErrorKind kind, std::string file, std::uint64_t line, const std::string& message)
    : std::runtime_error(DescribeError(file, line, message)),
      kind_(kind),
      file_(std::move(file)),
      line_(line),
      message_(message) {}

// Takes text as the finished what(), bypassing DescribeError's colon form; no line applies, hence
// 0.
KestrinError::KestrinError(ErrorKind kind, std::string file, const std::string& message, const std::string& text)
    : std::runtime_error(text), kind_(kind), file_(std::move(file)), line_(0), message_(message) {}

KestrinError KestrinError::AfterName(ErrorKind kind, std::string file, const std::string& message) {
    // Joined before file is moved from below.
    const std::string text = file + " " + message;
    return KestrinError(kind, std::move(file), message, text);
}

std::string SystemReason(int errorNumber) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    std::string text = strerror_r(errorNumber, buffer, sizeof buffer);
    // Past the file size limit of the shell (ulimit -f), not the disk's.
    rlimit limit{};
    // With no finite limit, or when getrlimit fails, EFBIG keeps the plain system text.
    if (errorNumber == EFBIG && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        text += " (the file size limit, ulimit -f, is ";
        AppendInteger(text, static_cast<std::int64_t>(limit.rlim_cur));
        text += " bytes)";
    }
    return text;
}

}  // namespace kestrin
