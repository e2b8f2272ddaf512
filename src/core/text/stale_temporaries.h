#pragma once

#include <sys/types.h>

#include <mutex>
#include <set>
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

// The folders a run has swept: a batch writing many models into one large folder reads it once,
// not once a model. Temporaries left by a run killed meanwhile go at the next run. Thread-safe.
class StaleTemporarySweep {
public:
    // RemoveStaleTemporaries(folder), unless this run has done it already.
    void Sweep(const std::string& folder);

private:
    std::mutex mutex_;
    std::set<std::string> swept_;
};

}  // namespace kestrin
