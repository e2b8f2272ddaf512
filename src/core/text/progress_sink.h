#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrin {

struct LogColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const LogColor&, const LogColor&) = default;
};

inline constexpr LogColor kProgressBlue{0, 0, 255};
inline constexpr LogColor kInstructionRed{255, 0, 0};
inline constexpr LogColor kSummaryGreen{0, 128, 0};

inline constexpr std::string_view kSeparatorLine = "---------------------------------------- ";
inline constexpr std::string_view kBlankLine = " ";
// A log line that starts so is a warning: written in red, and shown by the command line without -v.
inline constexpr std::string_view kWarningPrefix = "Warning: ";

// A problem that will stop or spoil the render: told without -v, and --strict fails the model on it.
enum class WarningKind {
    NoMaterialFile,      // no MTL library, or the one named is not found
    MaterialLineUnused,  // an MTL line the material cannot use as written
    MissingImage,        // a texture or bump map POV-Ray will not find
    ImageInLibrary,      // an image found where the render and the preview give POV-Ray its folder:
                         // their pictures have it, a POV-Ray run by hand does not
    MapLeftOut,          // an image POV-Ray cannot read or open; the material goes without it
    ImageConverted,      // an image POV-Ray cannot decode, which the render and the preview convert to a
                         // PNG: their pictures have it, a POV-Ray run by hand before a copy does not
    KeptImage,           // a different image beside the scene was kept, not replaced by the one found
    ImageNotCopied,      // a copy refused (a link out, no image) or failed (a full disk)
    LibraryCut,          // a texture library searched only in part, and an image is still missing
    UnopenableName,      // an output name POV-Ray cannot open
    DroppedFaces,        // faces with fewer than three corners or without area
    DroppedIndices,      // face corners naming texture vertices or normals the file does not have
    LightsLeftOut,       // lights beyond the 100 a scene holds
    EmptyModel,          // nothing to render
    SettingUnused,       // a setting the user gave that found nothing to change (a material no model has)
    ClipNumbering,       // an animation's frame numbers with a gap, a frame given twice, frames without one
    ClipFrameUnlike,     // a frame of an animation with other groups or another vertex count than its first
};

struct Warning {
    WarningKind kind;
    std::string text;       // the whole story, as the log tells it
    std::string subject{};  // the image it is about, for a summary that lists them
    std::string folder{};   // where that image was found, for a summary by folder
    std::string effect{};   // what it does to the picture, for a summary of several
    friend bool operator==(const Warning&, const Warning&) = default;
};

// Where the core reports progress: the window's log, the command line, or a test's memory.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void Clear() = 0;
    virtual void SetColor(LogColor color) = 0;
    virtual void AppendLine(std::string_view line) = 0;
    // True when some line already in the log equals text, ignoring ASCII letter case.
    virtual bool HasLineIgnoringCase(std::string_view text) const = 0;
    // For each of texts, whether some line already in the log equals it, ignoring ASCII letter case.
    // The default asks HasLineIgnoringCase for each; a sink that keeps its lines answers in one pass
    // over them, so a hundred thousand image names cost no more than the log's length.
    virtual std::vector<bool> HasLinesIgnoringCase(std::span<const std::string_view> texts) const;
    // The long operations let the window breathe here; a batch run does nothing.
    virtual void ProcessPendingMessages() = 0;

    // Kept beside the log lines that tell the same problems, from the load through the export.
    void Warn(WarningKind kind, std::string text) { warnings_.push_back({kind, std::move(text)}); }
    void Warn(Warning warning) { warnings_.push_back(std::move(warning)); }
    const std::vector<Warning>& Warnings() const { return warnings_; }
    void ClearWarnings() { warnings_.clear(); }
    // Forgets those after the first count: an export that failed is told again when it is run again.
    void KeepWarnings(std::size_t count) {
        if (count < warnings_.size()) warnings_.resize(count);
    }

private:
    std::vector<Warning> warnings_;
};

struct LoggedLine {
    std::string text;
    LogColor color;
    friend bool operator==(const LoggedLine&, const LoggedLine&) = default;
};

// Keeps every line with its colour; the command line prints it, tests compare it.
class MemoryLog : public ProgressSink {
public:
    void Clear() override;
    void SetColor(LogColor color) override { color_ = color; }
    void AppendLine(std::string_view line) override;
    bool HasLineIgnoringCase(std::string_view text) const override;
    std::vector<bool> HasLinesIgnoringCase(std::span<const std::string_view> texts) const override;
    void ProcessPendingMessages() override { ++pendingMessageCalls_; }

    const std::vector<LoggedLine>& Lines() const { return lines_; }
    std::vector<std::string> Texts() const;
    LogColor Color() const { return color_; }
    int PendingMessageCalls() const { return pendingMessageCalls_; }

private:
    std::vector<LoggedLine> lines_;
    LogColor color_{};
    int pendingMessageCalls_ = 0;
};

// HasLinesIgnoringCase over a sink's kept lines: one pass over texts, one over lines.
std::vector<bool> LinesAmong(std::span<const LoggedLine> lines, std::span<const std::string_view> texts);

}  // namespace kestrin
