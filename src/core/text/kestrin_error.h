#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kestrin {

// What went wrong decides the command line's exit code; the window shows every kind in a box.
enum class ErrorKind { Read, Write, Usage };

// The one error type of the core: it names the file and, for input, the line, so the user can act.
class KestrinError : public std::runtime_error {
public:
    KestrinError(ErrorKind kind, std::string file, std::uint64_t line, const std::string& message);
    // "name message", for a message that reads on from the file's name ("figure.obj changed ...").
    static KestrinError AfterName(ErrorKind kind, std::string file, const std::string& message);

    ErrorKind Kind() const { return kind_; }
    const std::string& File() const { return file_; }
    std::uint64_t Line() const { return line_; }  // 0 when no line applies
    const std::string& Message() const { return message_; }

private:
    KestrinError(ErrorKind kind, std::string file, const std::string& message, const std::string& text);

    ErrorKind kind_;
    std::string file_;
    std::uint64_t line_;
    std::string message_;
};

// "name, line 12: message", or "name: message" without a line.
std::string DescribeError(const std::string& file, std::uint64_t line, const std::string& message);

// The text of errno, for messages that say why a file could not be used.
std::string SystemReason(int errorNumber);

}  // namespace kestrin
