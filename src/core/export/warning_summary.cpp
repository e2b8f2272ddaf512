#include "core/export/warning_summary.h"

#include <filesystem>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/text/numbers.h"

namespace kestrin {
namespace {

// Two lines of a terminal, with "warning: " before it; the log keeps every word a notice leaves out.
constexpr std::size_t kMostChars = 150;
// The names a notice lists: at most three, in about a third of its room, and always the first.
constexpr std::size_t kNamesListed = 3;
constexpr std::size_t kNamesRoom = 48;
constexpr std::size_t kFolderParts = 3;

struct Group {
    WarningKind kind;
    std::string folder;
    std::vector<const Warning*> members;
};

std::vector<Group> GroupsOf(std::span<const Warning> warnings) {
    std::vector<Group> groups;
    for (const Warning& warning : warnings) {
        Group* group = nullptr;
        for (Group& existing : groups) {
            if (existing.kind == warning.kind && existing.folder == warning.folder) group = &existing;
        }
        if (group == nullptr) group = &groups.emplace_back(Group{warning.kind, warning.folder, {}});
        group->members.push_back(&warning);
    }
    return groups;
}

std::string Count(std::size_t count, std::string_view one, std::string_view many) {
    return IntegerText(static_cast<std::int64_t>(count)) + " " + std::string(count == 1 ? one : many);
}

// The images of a group, each once by its file name, and "skin.png, hair.png, eyes.jpg and 2 more".
struct Names {
    std::size_t count = 0;
    std::string list;
};

Names NamesOf(const Group& group) {
    std::unordered_set<std::string_view> seen;
    std::vector<std::string_view> first;
    for (const Warning* warning : group.members) {
        // Materials hold Windows and Poser paths as often as ours.
        std::string_view name = warning->subject;
        const std::size_t cut = name.find_last_of("/\\:");
        if (cut != std::string_view::npos && cut + 1 < name.size()) name.remove_prefix(cut + 1);
        if (seen.insert(name).second && first.size() < kNamesListed) first.push_back(name);
    }
    Names names{seen.size(), first.empty() ? std::string() : std::string(first.front())};
    std::size_t listed = first.empty() ? 0 : 1;
    for (; listed < first.size() && names.list.size() + 2 + first[listed].size() <= kNamesRoom; ++listed) {
        names.list += ", ";
        names.list += first[listed];
    }
    if (listed < names.count)
        names.list += " and " + IntegerText(static_cast<std::int64_t>(names.count - listed)) + " more";
    return names;
}

// The words for the same step in the command line's and the window's terms.
struct Phrase {
    std::string_view commandLine;
    std::string_view window;
};

std::string_view Say(const Phrase& phrase, Audience audience) {
    return audience == Audience::Window ? phrase.window : phrase.commandLine;
}

constexpr Phrase kCopyThem{"add --copy-textures", "use \"Copy the textures now\""};
constexpr Phrase kRenderUses{"--render and Preview use", "Preview uses"};
constexpr Phrase kInTheLog{"with -v", "in the log"};
constexpr Phrase kGiveFolder{"with --texture-path", "with \"Add texture folder...\""};

// Texts the core tells in both terms at once, and what each audience reads instead.
// clang-format off
constexpr struct {
    std::string_view both;
    Phrase instead;
} kBothTerms[] = {
    {"give its folder with --texture-path (Texture folders on the Output Files page)",
     {"give its folder with --texture-path", "add its folder to the Texture folders on the Output Files page"}},
    {"add the folder it is in to the texture folders: --texture-path, or Texture folders on the Output Files page",
     {"add the folder it is in with --texture-path", "add the folder it is in to the Texture folders"}},
    {"replace it with --force, or Yes in the window",
     {"replace it with --force", "answer Yes when Finish asks to replace it"}},
    {"--render and Preview give POV-Ray", {"--render and Preview give POV-Ray", "Preview gives POV-Ray"}},
    {"so --render and Preview lack it too", {"so --render and Preview lack it too", "so Preview lacks it too"}},
};
// clang-format on

std::string InTermsOf(std::string text, Audience audience) {
    for (const auto& row : kBothTerms) {
        for (std::size_t at = text.find(row.both); at != std::string::npos; at = text.find(row.both, at)) {
            const std::string_view words = Say(row.instead, audience);
            text.replace(at, row.both.size(), words);
            at += words.size();
        }
    }
    return text;
}

std::string EffectOf(const Group& group) { return group.members.front()->effect; }

WarningNotice ImagesInLibrary(const Group& group, Audience audience) {
    const std::size_t count = NamesOf(group).count;
    std::string text = Count(count, "image", "images") + " found in " + ShortFolder(group.folder) + ": " +
                       std::string(Say(kRenderUses, audience)) + (count == 1 ? " it" : " them") +
                       "; for POV-Ray run by hand " + std::string(Say(kCopyThem, audience));
    return {group.kind, std::move(text), count, false, WarningAction::CopyTextures};
}

WarningNotice MissingImages(const Group& group, Audience audience) {
    const Names names = NamesOf(group);
    const std::size_t count = names.count;
    if (!group.folder.empty()) {
        // Found, but where POV-Ray cannot be sent for it.
        return {group.kind,
                Count(count, "image", "images") + " found in " + ShortFolder(group.folder) +
                    ", where POV-Ray cannot read " + (count == 1 ? "it" : "them") + " (" + EffectOf(group) +
                    "): " + std::string(Say(kCopyThem, audience)),
                count, true, WarningAction::CopyTextures};
    }
    return {group.kind,
            Count(count, "image", "images") + " missing: " + names.list + " (" + EffectOf(group) + "); give " +
                (count == 1 ? "its" : "their") + " folder " + std::string(Say(kGiveFolder, audience)),
            count, true, WarningAction::AddTextureFolder};
}

WarningNotice ImagesConverted(const Group& group, Audience audience) {
    const Names names = NamesOf(group);
    const std::size_t count = names.count;
    if (group.members.size() == 1) {
        return {group.kind, InTermsOf(group.members.front()->text, audience), 1, false, WarningAction::CopyTextures};
    }
    return {group.kind,
            Count(count, "image", "images") + " POV-Ray cannot read: " + names.list + "; " +
                std::string(Say(kRenderUses, audience)) + " a PNG of each; for POV-Ray run by hand " +
                std::string(Say(kCopyThem, audience)),
            count, false, WarningAction::CopyTextures};
}

WarningNotice MapsLeftOut(const Group& group, Audience audience) {
    const Names names = NamesOf(group);
    const std::size_t count = names.count;
    if (group.members.size() == 1) return {group.kind, InTermsOf(group.members.front()->text, audience)};
    return {group.kind,
            Count(count, "map", "maps") + " left out, as POV-Ray cannot read or open them: " + names.list +
                " (why: " + std::string(Say(kInTheLog, audience)) + ")",
            count};
}

// A list of places tried, which grows with every spelling of the name, is counted rather than told:
// the log names each. Other texts name one or two files, which a reader needs whole.
std::string WithoutLongList(std::string text, Audience audience) {
    constexpr std::string_view kTried = "; tried ";
    const std::size_t at = text.find(kTried);
    if (text.size() <= kMostChars || at == std::string::npos) return text;
    std::size_t places = 1;
    for (std::size_t comma = text.find(", ", at); comma != std::string::npos; comma = text.find(", ", comma + 2)) {
        ++places;
    }
    text.resize(at + kTried.size());
    return text + Count(places, "place", "places") + " (named " + std::string(Say(kInTheLog, audience)) + ")";
}

// One warning as it is; several of one cause as the first and how many more.
WarningNotice OfOneCause(const Group& group, Audience audience) {
    const std::size_t count = group.members.size();
    std::string text = WithoutLongList(InTermsOf(group.members.front()->text, audience), audience);
    if (count > 1) {
        text += "; and " + IntegerText(static_cast<std::int64_t>(count - 1)) + " more like it, told " +
                std::string(Say(kInTheLog, audience));
    }
    return {group.kind, std::move(text), count, SpoilsTheFiles(group.kind)};
}

}  // namespace

bool SpoilsTheFiles(WarningKind kind) {
    // A clip's frames are written as they were given: what their numbers or shapes say is the
    // export's input, not a fault of its files.
    return kind != WarningKind::ImageInLibrary && kind != WarningKind::ImageConverted &&
           kind != WarningKind::DroppedFaces && kind != WarningKind::ClipNumbering &&
           kind != WarningKind::ClipFrameUnlike;
}

std::vector<WarningNotice> SummarizeWarnings(std::span<const Warning> warnings, Audience audience) {
    std::vector<WarningNotice> notices;
    for (const Group& group : GroupsOf(warnings)) {
        switch (group.kind) {
            case WarningKind::ImageInLibrary: notices.push_back(ImagesInLibrary(group, audience)); break;
            case WarningKind::MissingImage: notices.push_back(MissingImages(group, audience)); break;
            case WarningKind::MapLeftOut: notices.push_back(MapsLeftOut(group, audience)); break;
            case WarningKind::ImageConverted: notices.push_back(ImagesConverted(group, audience)); break;
            // Each dropped-face cause is its own line of counts already.
            case WarningKind::DroppedFaces:
                for (const Warning* warning : group.members) notices.push_back({group.kind, warning->text, 1, false});
                break;
            default: notices.push_back(OfOneCause(group, audience)); break;
        }
    }
    return notices;
}

std::string SpoiledCauses(std::span<const WarningNotice> notices) {
    // clang-format off
    constexpr struct {
        WarningKind kind;
        std::string_view one, many;
    } kCauses[] = {
        {WarningKind::NoMaterialFile,     "material library missing",          "material libraries missing"},
        {WarningKind::MaterialLineUnused, "MTL line not used",                 "MTL lines not used"},
        {WarningKind::MissingImage,       "image missing",                     "images missing"},
        {WarningKind::MapLeftOut,         "map left out",                      "maps left out"},
        {WarningKind::KeptImage,          "different image kept",              "different images kept"},
        {WarningKind::ImageNotCopied,     "image not copied",                  "images not copied"},
        {WarningKind::LibraryCut,         "texture library searched in part",  "texture libraries searched in part"},
        {WarningKind::UnopenableName,     "name POV-Ray cannot open",          "names POV-Ray cannot open"},
        {WarningKind::LightsLeftOut,      "light left out",                    "lights left out"},
        {WarningKind::EmptyModel,         "nothing to render",                 "nothing to render"},
        {WarningKind::SettingUnused,      "setting that changed nothing",      "settings that changed nothing"},
    };
    // clang-format on
    std::string causes;
    for (const auto& cause : kCauses) {
        std::size_t count = 0;
        for (const WarningNotice& notice : notices) {
            if (notice.spoils && notice.kind == cause.kind) count += notice.count;
        }
        if (count == 0) continue;
        if (!causes.empty()) causes += ", ";
        causes += cause.kind == WarningKind::EmptyModel ? std::string(cause.one) : Count(count, cause.one, cause.many);
    }
    return causes;
}

std::string ShortFolder(std::string_view folder) {
    const std::filesystem::path path{std::string(folder)};
    std::vector<std::string> parts;
    for (const auto& part : path) {
        if (!part.empty() && part != "/") parts.push_back(part.string());
    }
    if (parts.size() <= kFolderParts) return std::string(folder);
    std::string shortened = "...";
    for (std::size_t i = parts.size() - kFolderParts; i < parts.size(); ++i) shortened += "/" + parts[i];
    return shortened;
}

}  // namespace kestrin
