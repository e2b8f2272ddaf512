/*
 * Puts file, line and reason together into the one text that what() returns, while the exception
 * also keeps the parts for callers that need them singly.
 */
#include "text/kestrin_error.h"
#include "text/numbers.h"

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

// The base class is initialised first, so DescribeError reads file before it is moved into file_.
KestrinError::KestrinError(ErrorKind kind, std::string file, std::uint64_t line, const std::string& message)
    : std::runtime_error(DescribeError(file, line, message)),
      kind_(kind),
      file_(std::move(file)),
      line_(line),
      message_(message) {}

std::string SystemReason(int errorNumber) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    // Copied into the returned string here, before buffer goes out of scope.
    return text;
}

}  // namespace kestrin
