#pragma once

#include <string>

namespace kestrin {

// How a file is moved onto a name that must still be free; the fallbacks are for file systems that
// lack the one before (and for tests, which cannot pick such a file system).
enum class NoReplaceMethod { Best, Link, Check };

// Moves from to to only when nothing of that name exists, in one step where the file system can
// (so a file created meanwhile by another program is never replaced). 0 on success, else the
// errno: EEXIST when a file is in the way.
int RenameNoReplace(const std::string& from, const std::string& to, NoReplaceMethod method = NoReplaceMethod::Best);

}  // namespace kestrin
