#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/render/povray_runner.h"

namespace kestrin {

// The frames of a clip rendered on several machines through GNU parallel: its command line, and
// what it reports back. parallel runs each job through a shell on the host, so nothing a user
// named is ever part of a command text: the names travel as arguments of one fixed script
// (parallel's -q quotes every word for each shell on the way) or in argument files.

// Whether text is a login as a hosts file may give it: ":" (this machine) or [user@]host, either
// after a job count "N/". parallel would take a line with a blank as an ssh command of its own,
// and its names "..", "-" and "@group" as lists, so none of those is a login.
bool IsHostLogin(std::string_view text);

// The login as parallel names it in its joblog and to the jobs: without the job count "N/".
std::string_view LoginName(std::string_view login);

// The login in messages: "this machine" for ":".
std::string LoginShown(std::string_view login);

// The logins of a hosts file, one a line, in order; blank lines and lines starting with "#" are
// left out. Throws KestrinError naming the file and the line of one that is no login (ErrorKind::Usage),
// or why the file cannot be read (ErrorKind::Read), and when it holds no login at all.
std::vector<std::string> ReadHostsFile(const std::string& path);

// What every frame's render shares.
struct HostsRender {
    std::string folder;                    // the clip's folder, absolute; POV-Ray runs there on this machine
    std::string sceneFile;                 // within folder
    std::vector<std::string> sharedFiles;  // absolute: what every frame reads besides its include
    bool sharedFolder = false;             // every host sees folder at the same path: nothing is sent
    std::string localPovray = "povray";    // for ":"; the other hosts run the povray on their PATH
    RenderRequest base;                    // the size, quality, threads and (absolute) library paths
    std::string runId;                     // six letters or digits of this run: its temporaries and work folder
};

struct HostsFrame {
    std::size_t place = 0;  // 1 for the first
    std::string include;    // within folder
    std::string picture;    // within folder
};

// parallel's arguments (after its name) and the files they name, to be written into runFolder
// first (name within it, content). Each job renders one frame into a temporary beside its picture
// (".PICTURE.kestrin-RUNID", as the stale temporary sweep knows them) and renames it over the
// picture only when POV-Ray succeeded; a host other than this machine does so in a work folder of
// its own below its home, holding the files sent with their layout below the folder that holds
// them all, and the picture comes back by rsync, which renames it into place too. A job that
// rendered its frame prints "kestrin-frame PLACE LOGIN".
struct ParallelRun {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> files;
};
ParallelRun PlanParallelRun(const HostsRender& render, const std::vector<HostsFrame>& frames,
                            const std::vector<std::string>& logins, const std::string& runFolder);

// The temporary a job renders the picture into, beside it.
std::string HostsTemporaryName(std::string_view picture, std::string_view runId);

// A job's line saying its frame is rendered: the frame's place and the host's login.
struct FrameReport {
    std::size_t place = 0;
    std::string login;
};
std::optional<FrameReport> ReadFrameReport(std::string_view line);

// One line of parallel's --joblog: a job's last try. Lines that are not a job's are left out.
struct JoblogEntry {
    std::size_t sequence = 0;  // the job's line in the argument files, from 1
    std::string login;
    int exitValue = 0;
    int signal = 0;
    bool Failed() const { return exitValue != 0 || signal != 0; }
};
std::vector<JoblogEntry> ReadJoblog(std::string_view text);

// The exit values of a failed job, in words: 255 ssh's (or the work folder's), 127 no POV-Ray.
std::string JobFailureReason(int exitValue, int signal);

// The frames one host failed and what became of them: "host user@x failed frames 3, 7 (cannot be
// reached); rendered elsewhere", or "...; frame 7 not rendered" for those still missing.
std::string HostFailureText(std::string_view login, const std::vector<std::size_t>& failed, std::string_view reason,
                            const std::vector<std::size_t>& missing);

// "3, 7, 12", for the frames messages name.
std::string PlacesText(const std::vector<std::size_t>& places);

}  // namespace kestrin
