#include "core/animation/clip_hosts.h"

#include <algorithm>
#include <filesystem>

#include "core/text/kestrin_error.h"
#include "core/text/line_reader.h"
#include "core/text/numbers.h"
#include "core/text/stale_temporaries.h"

namespace kestrin {

namespace {

namespace fs = std::filesystem;

// One frame's job on a host, run by sh with the names as its arguments: $1 the clip's folder for
// this machine, $2 the same below a host's work folder, $3 this machine's POV-Ray, $4 the frame,
// $5 its picture, $6 the temporary beside it, then POV-Ray's options. POVINI keeps POV-Ray from
// the povray.ini of the folder it runs in, which may be a stranger's. Exit 127: no POV-Ray there;
// 3: POV-Ray failed; 4: no temporary could be made. A job stopped takes its temporaries along
// (a state file is as large as POV-Ray's picture buffer); one killed leaves them to the next run's
// sweep.
constexpr const char* kJobScript = R"(if [ "$PARALLEL_SSHLOGIN" = : ]; then cd "$1" || exit 255; povray=$3
else cd "$2" || exit 255; povray=povray; fi
place=$4 picture=$5 temporary=$6
shift 6
POVINI=/dev/null
for ini in "$HOME/.povray/3.7/povray.ini" /etc/povray/3.7/povray.ini /usr/local/etc/povray/3.7/povray.ini; do
  if [ -r "$ini" ]; then POVINI=$ini; break; fi
done
export POVINI
(set -C; : > "$temporary") 2>/dev/null || exit 4
trap 'rm -f -- "$temporary" "$temporary.png" "$temporary.pov-state"; exit 143' HUP INT TERM
said=$("$povray" "$@" 2>&1)
status=$?
if [ "$status" -eq 0 ] && [ -s "$temporary.png" ] && mv -f -- "$temporary.png" "$picture"; then
  rm -f -- "$temporary" "$temporary.pov-state"
  echo "kestrin-frame $place $PARALLEL_SSHLOGIN"
  exit 0
fi
rm -f -- "$temporary" "$temporary.png" "$temporary.pov-state"
printf '%s\n' "$said" >&2
if [ "$status" -eq 127 ]; then exit 127; fi
exit 3)";

constexpr std::string_view kReportMark = "kestrin-frame ";

bool LoginLetter(char c, bool host) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return alnum || c == '.' || c == '-' || c == '_' || (host && c == ':');
}

// A user or host name: its letters only, and no leading "-" (ssh would read an option) or ".".
bool LoginPart(std::string_view part, bool host) {
    if (part.empty() || part.front() == '-' || part.front() == '.') return false;
    if (host && part.front() == '[') {
        const std::size_t close = part.find(']');
        if (close == std::string_view::npos || close < 2) return false;
        const std::string_view port = part.substr(close + 1);
        if (!port.empty() && (port.size() < 2 || port.front() != ':')) return false;
        part = part.substr(1, close - 1);
        if (!port.empty() && !std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
    }
    return std::all_of(part.begin(), part.end(), [host](char c) { return LoginLetter(c, host); });
}

// The absolute, lexically normal form of path: the layout the hosts are given is the one the
// export named files by.
fs::path Normal(const fs::path& path) { return fs::absolute(path).lexically_normal(); }

// The deepest folder holding folder and every file.
fs::path CommonRoot(fs::path root, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        const fs::path parent = Normal(file).parent_path();
        while (!root.empty() && root != root.root_path() &&
               parent.lexically_relative(root).native().starts_with("..")) {
            root = root.parent_path();
        }
    }
    return root;
}

// path as rsync sends it: below root, its part after "/./" kept in the host's work folder.
std::string Sent(const fs::path& root, const fs::path& path) {
    std::string text = root.string();
    if (!text.ends_with('/')) text += '/';
    return text + "./" + path.lexically_relative(root).string();
}

// parallel's input sources, linked: files of NUL-ended records in the run's folder, one record per
// frame or one for all (parallel repeats a shorter source), each named in the command as "{N}".
class Sources {
public:
    Sources(ParallelRun& run, fs::path folder) : run_(run), folder_(std::move(folder)) {}

    template <class Field>
    std::string PerFrame(const std::vector<HostsFrame>& frames, Field field) {
        std::string content;
        for (const HostsFrame& frame : frames) content += field(frame) + '\0';
        return Add(std::move(content));
    }
    std::string Once(const std::string& value) { return Add(value + '\0'); }
    const std::vector<std::string>& Files() const { return files_; }

private:
    std::string Add(std::string content) {
        const std::string name = "source-" + CountText(files_.size() + 1);
        run_.files.emplace_back(name, std::move(content));
        files_.push_back((folder_ / name).string());
        return "{" + CountText(files_.size()) + "}";
    }

    ParallelRun& run_;
    fs::path folder_;
    std::vector<std::string> files_;
};

// What the hosts other than this machine are sent, and how they see the clip's folder.
struct Layout {
    fs::path folder;  // the clip's, normal
    fs::path root;    // the folder holding it and all that is sent
    std::string HostFolder() const {
        const std::string below = folder.lexically_relative(root).string();
        return below.empty() ? "." : below;
    }
};

void AddTransfers(ParallelRun& run, Sources& sources, const HostsRender& render, const Layout& layout,
                  const std::vector<HostsFrame>& frames) {
    // A work folder of this run's own below each host's home; rsync copies what links point to.
    run.arguments.insert(run.arguments.end(),
                         {"--workdir", ".kestrin-hosts-" + render.runId, "--rsync-opts", "-rLzR", "--cleanup"});
    // parallel takes a --basefile name as it stands: no replacement string is read in it.
    for (const std::string& file : render.sharedFiles)
        run.arguments.insert(run.arguments.end(), {"--basefile", Sent(layout.root, Normal(file))});
    const std::string include = sources.PerFrame(
        frames, [&](const HostsFrame& frame) { return Sent(layout.root, layout.folder / frame.include); });
    const std::string picture = sources.PerFrame(
        frames, [&](const HostsFrame& frame) { return Sent(layout.root, layout.folder / frame.picture); });
    run.arguments.insert(run.arguments.end(), {"--transferfile", include, "--return", picture});
}

}  // namespace

std::string_view LoginName(std::string_view login) {
    const std::size_t slash = login.find('/');
    return slash == std::string_view::npos ? login : login.substr(slash + 1);
}

std::string LoginShown(std::string_view login) {
    return LoginName(login) == ":" ? "this machine" : std::string(LoginName(login));
}

bool IsHostLogin(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view count = text.substr(0, slash);
        if (count.empty() || !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        text.remove_prefix(slash + 1);
    }
    if (text == ":") return true;
    const std::size_t at = text.find('@');
    if (at != std::string_view::npos && !LoginPart(text.substr(0, at), false)) return false;
    return LoginPart(at == std::string_view::npos ? text : text.substr(at + 1), true);
}

std::vector<std::string> ReadHostsFile(const std::string& path) {
    LineReader reader(path);
    std::vector<std::string> logins;
    std::string_view line;
    while (reader.Next(line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        if (!IsHostLogin(line)) {
            throw KestrinError(ErrorKind::Usage, path, reader.LineNumber(),
                               "not a login: give \":\" for this machine or user@host (ssh options belong in "
                               "~/.ssh/config), one a line");
        }
        logins.emplace_back(line);
    }
    if (logins.empty())
        throw KestrinError(ErrorKind::Usage, path, 0, "names no host: give \":\" or user@host, one a line");
    return logins;
}

std::string HostsTemporaryName(std::string_view picture, std::string_view runId) {
    return "." + std::string(picture) + std::string(kTemporaryMark) + std::string(runId);
}

ParallelRun PlanParallelRun(const HostsRender& render, const std::vector<HostsFrame>& frames,
                            const std::vector<std::string>& logins, const std::string& runFolder) {
    ParallelRun run;
    const fs::path at(runFolder);
    std::string hosts;
    for (const std::string& login : logins) hosts += login + "\n";
    run.files.emplace_back("hosts", hosts);
    run.arguments = {
        "--plain", "--sshloginfile", (at / "hosts").string(), "--joblog", (at / "joblog").string(), "--jobs", "50%",
        "--null",  "--link"};
    Sources sources(run, at);
    Layout layout{Normal(render.folder), {}};
    RenderRequest base = render.base;
    std::string localFolder = ".";
    std::string hostFolder = ".";
    if (render.sharedFolder) {
        run.arguments.insert(run.arguments.end(), {"--workdir", sources.Once(layout.folder.string())});
    } else {
        layout.root = CommonRoot(layout.folder, render.sharedFiles);
        localFolder = layout.folder.string();
        hostFolder = layout.HostFolder();
        AddTransfers(run, sources, render, layout, frames);
        // The hosts hold the folders of the images at the same place beside the scene.
        for (std::string& library : base.libraryPaths)
            library = Normal(library).lexically_relative(layout.folder).string();
    }
    const auto temporary = [&](const HostsFrame& frame) { return HostsTemporaryName(frame.picture, render.runId); };
    // After -q every word is parallel's to quote for each shell on the way, and every name in it
    // comes from an argument file, so no brace in a name is taken for one of parallel's own.
    run.arguments.insert(
        run.arguments.end(),
        {"-q", "sh", "-c", kJobScript, "kestrin-frame", sources.Once(localFolder), sources.Once(hostFolder),
         sources.Once(render.localPovray),
         sources.PerFrame(frames, [](const HostsFrame& frame) { return CountText(frame.place); }),
         sources.PerFrame(frames, [](const HostsFrame& frame) { return frame.picture; }),
         sources.PerFrame(frames, temporary),
         sources.PerFrame(frames,
                          [&](const HostsFrame& frame) { return PovrayFileOption("+O", temporary(frame) + ".png"); }),
         sources.PerFrame(frames, [](const HostsFrame& frame) { return PovrayFrameOption(frame.place); }),
         sources.Once(PovrayFileOption("+I", render.sceneFile))});
    for (const std::string& option : PovraySettingOptions(base)) run.arguments.push_back(sources.Once(option));
    for (const std::string& file : sources.Files()) run.arguments.insert(run.arguments.end(), {"::::", file});
    return run;
}

std::optional<FrameReport> ReadFrameReport(std::string_view line) {
    if (!line.starts_with(kReportMark)) return std::nullopt;
    line.remove_prefix(kReportMark.size());
    const ParsedInteger place = ParseInteger(line);
    if (place.length == 0 || place.value <= 0 || line.substr(place.length, 1) != " ") return std::nullopt;
    return FrameReport{static_cast<std::size_t>(place.value), std::string(line.substr(place.length + 1))};
}

namespace {

// The fields of a line between TABs.
std::vector<std::string_view> TabFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

bool WholeInteger(std::string_view text, std::int64_t& value) {
    const ParsedInteger parsed = ParseInteger(text);
    value = parsed.value;
    return parsed.length > 0 && parsed.length == text.size();
}

}  // namespace

std::vector<JoblogEntry> ReadJoblog(std::string_view text) {
    // Seq, Host, Starttime, JobRuntime, Send, Receive, Exitval, Signal, Command: the command may
    // hold TABs and line ends of its own, so only lines that open with a sequence number count.
    std::vector<JoblogEntry> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::vector<std::string_view> fields = TabFields(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::int64_t sequence = 0, exitValue = 0, signal = 0;
        if (fields.size() < 9 || !WholeInteger(fields[0], sequence) || sequence <= 0 ||
            !WholeInteger(fields[6], exitValue) || !WholeInteger(fields[7], signal))
            continue;
        entries.push_back({static_cast<std::size_t>(sequence), std::string(fields[1]), static_cast<int>(exitValue),
                           static_cast<int>(signal)});
    }
    return entries;
}

std::string JobFailureReason(int exitValue, int signal) {
    if (signal != 0) return "stopped by signal " + IntegerText(signal);
    switch (exitValue) {
        case 255: return "cannot be reached";
        case 127: return "no POV-Ray there";
        case 4: return "cannot write beside the picture";
        case 3: return "POV-Ray failed";
        default: return "exit " + IntegerText(exitValue);
    }
}

std::string PlacesText(const std::vector<std::size_t>& places) {
    std::string text;
    for (const std::size_t place : places) {
        if (!text.empty()) text += ", ";
        text += CountText(place);
    }
    return text;
}

std::string HostFailureText(std::string_view login, const std::vector<std::size_t>& failed, std::string_view reason,
                            const std::vector<std::size_t>& missing) {
    std::vector<std::size_t> lost;
    for (const std::size_t place : failed) {
        if (std::find(missing.begin(), missing.end(), place) != missing.end()) lost.push_back(place);
    }
    std::string text = (LoginName(login) == ":" ? std::string() : "host ") + LoginShown(login) + " failed frame" +
                       (failed.size() == 1 ? " " : "s ") + PlacesText(failed) + " (" + std::string(reason) + "); ";
    if (lost.empty()) return text + "rendered elsewhere";
    if (lost.size() == failed.size()) return text + "not rendered";
    return text + "frame" + (lost.size() == 1 ? " " : "s ") + PlacesText(lost) + " not rendered";
}

}  // namespace kestrin
