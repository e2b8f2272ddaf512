#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// Our temporaries are named ".NAME.kestrin-XXXXXX" beside their target NAME (hidden, with six
// random letters and digits), and their writer holds an flock() on them for as long as it lives:
// a temporary whose lock can be taken has no live writer. POV-Ray, given such a name for the
// picture, writes "<name>.png" and its state file "<name>.pov-state" beside it.
inline constexpr std::string_view kTemporaryMark = ".kestrin-";
inline constexpr std::size_t kTemporaryRandomLength = 6;

// The target's file name when fileName has exactly our form, else empty.
std::string_view TemporaryTarget(std::string_view fileName);

// A temporary created and locked for targetPath, beside it; fd is open for writing (close-on-exec)
// and holds the lock. fd is -1 and error the errno when none could be created.
struct OwnTemporary {
    int fd = -1;
    std::string path;
    int error = 0;
};
OwnTemporary CreateOwnTemporary(const std::string& targetPath);

// The stale temporaries of this run's targets go, and nothing else: for a target DIR/NAME only
// DIR/.NAME.kestrin-XXXXXX (and, for a picture NAME.png, what POV-Ray wrote beside it), a regular
// file of this user whose lock no live process holds. A run reads each folder once, when a target
// in it is first swept, so a batch writing many models into one large folder lists it once;
// temporaries left by a run killed meanwhile go at the next run. Thread-safe.
class StaleTemporarySweep {
public:
    // Returns the paths removed, to be logged.
    std::vector<std::string> Sweep(const std::vector<std::string>& targets);

private:
    // Per folder: target file name -> the names of its temporaries found there.
    using Listing = std::map<std::string, std::vector<std::string>, std::less<>>;
    const Listing& ListingOf(const std::string& folder);

    std::mutex mutex_;
    std::map<std::string, Listing> folders_;
};

}  // namespace kestrin
