#pragma once

#include <cstddef>

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "core/text/kestrin_error.h"

namespace kestrin::test {

inline const char* KindName(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Read: return "Read";
        case ErrorKind::Write: return "Write";
        case ErrorKind::Usage: return "Usage";
    }
    return "?";
}

// Runs action, which must throw KestrinError of that kind; a test failure otherwise (no error, or
// another type). Returns the error for further checks of its message; when none came, an error
// whose message says so, so those checks fail too.
template <typename Action>
KestrinError ExpectError(ErrorKind kind, Action&& action, const char* callerFile = __builtin_FILE(),
                         int callerLine = __builtin_LINE()) {
    // Failures are told at the caller's line (std::source_location is not there for every compiler
    // the project builds with).
    const ::testing::ScopedTrace trace(callerFile, callerLine, "ExpectError");
    try {
        action();
        ADD_FAILURE() << "no error was thrown";
    } catch (const KestrinError& error) {
        EXPECT_EQ(KindName(error.Kind()), std::string(KindName(kind))) << error.what();
        return error;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "another error than KestrinError: " << error.what();
    }
    return KestrinError(kind, "", 0, "(no KestrinError was thrown)");
}

// The same, and the error names that file and that line (0: no line).
template <typename Action>
KestrinError ExpectError(ErrorKind kind, std::string_view file, std::uint64_t line, Action&& action,
                         const char* callerFile = __builtin_FILE(), int callerLine = __builtin_LINE()) {
    const ::testing::ScopedTrace trace(callerFile, callerLine, "ExpectError");
    KestrinError error = ExpectError(kind, std::forward<Action>(action), callerFile, callerLine);
    EXPECT_EQ(error.File(), file) << error.what();
    EXPECT_EQ(error.Line(), line) << error.what();
    return error;
}

// Whether text holds part, for EXPECT_TRUE with the text shown.
inline ::testing::AssertionResult Contains(std::string_view text, std::string_view part) {
    if (text.find(part) != std::string_view::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" does not contain \"" << part << "\"";
}

// How many times part stands in text, overlapping ones counted.
inline std::size_t Occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace kestrin::test
