#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// The process that made a temporary of ours, read from its name: NAME.tmp-PID-N (an output file or
// a texture copy being written) and NAME.part-PID-N.png or NAME.part-PID-N.pov-state (a render);
// 0 for any other name.
pid_t TemporaryOwner(std::string_view fileName);

// Removes from folder the temporaries whose process no longer exists (killed, or the machine went
// down), and nothing else: a temporary of a running process is still being written. Returns the
// names removed. A folder that cannot be read is left alone.
std::vector<std::string> RemoveStaleTemporaries(const std::string& folder);

}  // namespace kestrin
