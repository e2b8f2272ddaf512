#pragma once

#include <sys/types.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kestrin {

// How POV-Ray is started.
struct PovraySpawn {
    std::string executable;
    std::vector<std::string> options;      // after the program name
    std::string folder;                    // POV-Ray runs here; empty: where this program runs
    std::vector<std::string> environment;  // "NAME=value", each in place of NAME of this program's
    // The child leads a process group of its own, so a wrapper script and the program it runs can
    // be stopped together.
    bool ownProcessGroup = true;
};

// A POV-Ray started with its standard output and error on one pipe and its input on /dev/null. It
// is killed when the thread that started it ends, so it never renders on as an orphan of a killed
// program; SIGXFSZ has its default action in it. pid is -1 and error says why when it could not be
// started (the program or the folder missing included).
struct SpawnedPovray {
    pid_t pid = -1;
    int output = -1;  // the pipe's reading end, close-on-exec; the caller closes it
    std::string error;
};
SpawnedPovray SpawnPovray(const PovraySpawn& spawn);

// The INI file POV-Ray is told to read (POVINI) instead of looking for one itself: it would take
// ./povray.ini first, from the folder it runs in, which is the model's or the output's and may come
// from a stranger (Create_Ini=figure.obj there writes over the model). The rest of its own order
// stays: the user's ~/.povray/3.7/povray.ini (below home), else the system's, in PREFIX/etc for a
// POV-Ray in PREFIX/bin and in /etc for Debian's. Empty when none can be read.
std::string PovrayIniFile(const std::string& povrayExecutable, const char* home = std::getenv("HOME"));

}  // namespace kestrin
