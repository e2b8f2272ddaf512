/*
 * Turns a render request into POV-Ray's argument list, finds programs to run, and reads errors out
 * of what POV-Ray printed. PovrayOptions puts the scene and picture options before those of
 * PovraySettingOptions, and each file or folder name among them passes through PovrayFileOption,
 * which spells it for POV-Ray or throws. On the way back ParsePovrayError prefers an error that
 * carries its place on the same line and falls back on PovrayErrorSummary. No state is kept
 * between calls, but the searches depend on PATH and on what the disk holds at that moment.
 */
#include "core/render/povray_runner.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string_view>
#include <vector>

#include "core/povray/povray_text.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {

#ifndef KESTRIN_POVRAY
#define KESTRIN_POVRAY ""
#endif

namespace {

bool IsExecutable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace

std::optional<std::string> FindOnPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    // rest and folder are views into the environment's own text, so PATH must not be changed while
    // the loop runs.
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // An empty entry, as in "/bin::/usr/bin", means the current folder to a shell. Here it is
        // skipped, so such an entry never picks a program out of the folder this one happens to
        // run in.
        if (!folder.empty()) {
            const std::string candidate = std::string(folder) + "/" + std::string(program);
            if (IsExecutable(candidate)) return candidate;
        }
        // The last folder has no colon after it. Without this break npos + 1 would wrap to 0,
        // nothing would be removed and the loop would try the same folder forever.
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

std::optional<std::string> FindPovray() {
    const std::string configured = KESTRIN_POVRAY;
    // A configured path that cannot be executed is passed over without a report, and the search
    // goes on in PATH.
    if (!configured.empty() && IsExecutable(configured)) return configured;
    return FindOnPath("povray");
}

// POV-Ray splits an option at a blank even within one argument ("+IFigure 1.pov" fails to parse),
// but takes a quoted name whole.
std::string PovrayFileOption(std::string_view option, const std::string& name) {
    const std::optional<std::string> text = PovrayOptionName(name);
    if (!text) {
        throw KestrinError(ErrorKind::Usage, name, 0,
                           "POV-Ray's command line cannot hold a name with both quote marks (\" and ')");
    }
    return std::string(option) + *text;
}

std::string PovrayFrameOption(std::size_t frame) { return "Declare=kestrin_frame=" + std::to_string(frame); }

std::vector<std::string> PovraySettingOptions(const RenderRequest& request) {
    std::vector<std::string> options{
        "+FN", "+W" + std::to_string(request.width), "+H" + std::to_string(request.height),
        "-D",   // no display window
        "-P",   // no pause at the end
        "-GS",  // keep the statistics out of the output
        "-GR",
    };
    for (std::string& option : AntialiasOptions(request.quality)) options.push_back(std::move(option));
    for (const std::string& folder : request.libraryPaths) {
        if (PovrayTakesLibraryPath(folder)) options.push_back(PovrayFileOption("+L", folder));
    }
    if (request.threads > 0) options.push_back("+WT" + std::to_string(request.threads));
    return options;
}

std::vector<std::string> PovrayOptions(const RenderRequest& request) {
    std::vector<std::string> options{PovrayFileOption("+I", request.sceneFile),
                                     PovrayFileOption("+O", request.imageFile)};
    for (std::string& option : PovraySettingOptions(request)) options.push_back(std::move(option));
    // Frame 3 adds "Declare=kestrin_frame=3" as the last option; a still declares nothing.
    if (request.frame > 0) options.push_back(PovrayFrameOption(request.frame));
    return options;
}

std::string StrangerInclude(const RenderRequest& request) {
    for (const std::string_view name : kPovrayOwnIncludes) {
        const std::filesystem::path path = std::filesystem::path(request.folder) / name;
        std::error_code error;
        if (!std::filesystem::exists(path, error)) continue;
        // equivalent compares the files themselves, not their spelling, so an include reached by
        // another path or through a link still counts as the scene's own. An include that does not
        // exist gives false through the error code instead of throwing. A relative include is
        // looked up from this program's current folder, not from request.folder.
        const bool ours =
            std::any_of(request.sceneIncludes.begin(), request.sceneIncludes.end(),
                        [&](const std::string& include) { return std::filesystem::equivalent(path, include, error); });
        if (!ours) return path.string();
    }
    return {};
}

bool PovrayCommandLineTakes(std::string_view name) {
    const std::size_t lastPart = name.rfind('/');
    // Only the last part is searched for a backslash: "a\b/man.pov" passes that test,
    // "a/b\man.pov" does not.
    const std::string_view fileName = lastPart == std::string_view::npos ? name : name.substr(lastPart + 1);
    // The test for an empty name has to stay first, because front() on an empty view is undefined.
    return !name.empty() && name.front() != ' ' && name.front() != '\t' && PovrayCanOpenName(name) &&
           fileName.find('\\') == std::string_view::npos && PovrayOptionName(name).has_value();
}

std::string PovrayErrorSummary(const std::string& output) {
    std::string_view rest = output;
    std::string location;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // POV-Ray names the file and line on the line before its error text.
        if (line.find(" Line ") != std::string_view::npos && line.find("File '") != std::string_view::npos) {
            // A later place replaces an earlier one, so an error is joined with the nearest place
            // before it. The match is case-sensitive: a line with "line" in small letters, the
            // form SplitLocation reads, does not count here.
            location = std::string(line);
        }
        if (line.find("Parse Error") != std::string_view::npos || line.find("Fatal error") != std::string_view::npos ||
            line.find("Possible Parse Error") != std::string_view::npos) {
            return location.empty() ? std::string(line) : location + ": " + std::string(line);
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return {};
}

namespace {

// "File 'scene.pov' line 12: " at the start of line: the file, the line number and where the text begins.
bool SplitLocation(std::string_view line, std::string& file, std::uint64_t& number, std::size_t& textStart) {
    constexpr std::string_view kFile = "File '";
    if (line.substr(0, kFile.size()) != kFile) return false;
    const std::size_t quote = line.find("' line ", kFile.size());
    if (quote == std::string_view::npos) return false;
    const std::string_view rest = line.substr(quote + 7);
    const ParsedInteger parsed = ParseInteger(rest);
    if (parsed.length == 0 || parsed.value <= 0 || rest.substr(parsed.length, 2) != ": ") return false;
    // The results are written only after every check has passed, so a false return leaves the
    // caller's variables as they were.
    file = std::string(line.substr(kFile.size(), quote - kFile.size()));
    number = static_cast<std::uint64_t>(parsed.value);
    textStart = quote + 7 + parsed.length + 2;
    return true;
}

// Splits at line feeds and carriage returns alike and drops empty lines, so "a\r\n\nb" gives "a"
// and "b". ParsePovrayError relies on no line being empty when it looks at a line's first
// character. The views point into output, which must outlive them.
std::vector<std::string_view> OutputLines(std::string_view output) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // i runs one past the last character so that a final line without a line break is taken too.
    for (std::size_t i = 0; i <= output.size(); ++i) {
        if (i == output.size() || output[i] == '\n' || output[i] == '\r') {
            if (i > start) lines.push_back(output.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

}  // namespace

std::string PovrayError::Summary() const {
    if (file.empty() && line == 0) return message;
    std::string text = "File '" + file + "' line ";
    AppendInteger(text, static_cast<std::int64_t>(line));
    return text + ": " + message;
}

PovrayError ParsePovrayError(const std::string& output) {
    const std::vector<std::string_view> lines = OutputLines(output);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A fresh error for each line: SplitLocation also fills in the file and line of a warning,
        // and these must not stay behind when the search goes on.
        PovrayError error;
        std::size_t textStart = 0;
        if (!SplitLocation(lines[i], error.file, error.line, textStart)) continue;
        const std::string_view text = lines[i].substr(textStart);
        if (text.find("Error") == std::string_view::npos) continue;  // warnings name lines too
        error.message = std::string(text);
        // POV-Ray wraps long messages onto lines that begin with a blank.
        for (std::size_t next = i + 1; next < lines.size() && lines[next].front() == ' '; ++next) {
            // The blank that begins the wrapped line is kept and separates its first word from the
            // text before it.
            error.message += lines[next];
        }
        return error;
    }
    // An error without a place, such as a scene file that cannot be opened.
    PovrayError error;
    error.message = PovrayErrorSummary(output);
    return error;
}

}  // namespace kestrin
