#pragma once

#include <string>
#include <vector>

#include "cli/cli_clip_render.h"
#include "cli/cli_options.h"

namespace kestrin::cli {

// --hosts checked before anything is converted: GNU parallel installed and a hosts file of logins.
// The logins; empty after the refusal was said (usageExit then holds the exit code).
std::vector<std::string> CheckHostsOption(const CliOptions& options, int& usageExit);

// Renders the frames whose picture is missing or out of date through GNU parallel on job.hosts,
// "frame 37/240" as each picture is back in place. A host's failed frames go to the hosts that
// have not failed, in another round, and the host is named with them. The exit code.
int RenderClipOnHosts(const ClipRenderJob& job);

}  // namespace kestrin::cli
