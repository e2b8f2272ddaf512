/*
 * Gathers what an export should warn about: faces that leave nothing in the picture and images
 * POV-Ray will not find or cannot read. Faces are counted in blocks, each block filling its own
 * tally, and the tallies are summed once the run is over; the overload without workers takes the
 * same path with a single thread. For textures, each image passes through one chain of tests that
 * picks its kind of warning, and the texts that belong to the whole result follow after the
 * images.
 */
#include "core/export/export_warnings.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/export/face_fan.h"
#include "core/parallel/ordered_blocks.h"
#include "core/povray/povray_text.h"
#include "core/text/numbers.h"
#include "core/textures/found_image_name.h"

namespace kestrin {
namespace {

// What the render and the preview, which give POV-Ray the image's folder, make of it.
std::string LibraryNote(const PovrayImageName& name) {
    // Without a library folder the note is empty, so a caller can append it without testing first.
    if (name.libraryFolder.empty()) return {};
    if (PovrayTakesLibraryPath(name.libraryFolder)) {
        return "; --render and Preview give POV-Ray the folder " + name.libraryFolder +
               " (+L), so their pictures have it; for POV-Ray run by hand, copy it beside the scene with "
               "--copy-textures (Copy the textures in the window)";
    }
    // A folder lands here although its name may be one POV-Ray can open, so the reason is chosen
    // by a second test on that name.
    return "; its folder " + name.libraryFolder + " cannot be given to POV-Ray" +
           (PovrayCanOpenName(name.libraryFolder) ? " (its name holds both quote marks)"
                                                  : " (its name holds characters above code 127)") +
           ", so --render and Preview lack it too";
}

}  // namespace

namespace {

// Takes the half-open range firstFace to endFace and writes to nothing but its own result, which
// lets several blocks run over one view at the same time.
DroppedFaces CountDroppedFaces(const ExportView& view, std::size_t firstFace, std::size_t endFace) {
    DroppedFaces dropped;
    const std::vector<Vec3f>& positions = view.Positions();
    const std::vector<FaceRecord>& faces = view.Faces();
    for (std::size_t f = firstFace; f < endFace; ++f) {
        const FaceRecord& face = faces[f];
        if (face.CornerCount < 3) {
            ++dropped.fewCorners;
            continue;
        }
        // A face the writer refuses is its error to tell.
        if (!view.CornersInRange(face)) continue;
        const std::span<const Corner> corners = view.CornersOf(face);
        // Every index must be proved before the lambda below subtracts one and reads positions
        // without a check. A face with a bad index is counted in neither tally.
        bool inRange = true;
        for (const Corner& corner : corners) {
            inRange = inRange && corner.Vertex >= 1 && static_cast<std::size_t>(corner.Vertex) <= positions.size();
        }
        if (!inRange) continue;
        // Area is judged on the numbers as the text will hold them, so a sliver whose corners
        // round to the same decimals counts as having none.
        const auto written = [&](std::size_t c) {
            return WrittenPosition(positions[static_cast<std::size_t>(corners[c].Vertex) - 1]);
        };
        if (!FanHasArea(corners.size(), written)) ++dropped.noArea;
    }
    return dropped;
}

}  // namespace

DroppedFaces CountDroppedFaces(const ExportView& view, OrderedBlocks& blocks) {
    constexpr std::size_t kFacesPerBlock = std::size_t{1} << 15;
    const std::size_t faceCount = view.Faces().size();
    // Rounded up so that a partial block is counted: 32768 faces make one block, 32769 make two,
    // the second holding a single face, and no faces make none.
    const std::size_t blockCount = (faceCount + kFacesPerBlock - 1) / kFacesPerBlock;
    // Sized in full before the run, since the workers write to it by index. Each block touches its
    // own slot alone, so no lock is needed.
    std::vector<DroppedFaces> counts(blockCount);
    blocks.Run(
        blockCount,
        [&](unsigned, std::size_t b, std::string&) {
            // The minimum cuts the last block off at the end of the face list.
            counts[b] = CountDroppedFaces(view, b * kFacesPerBlock, std::min(faceCount, (b + 1) * kFacesPerBlock));
        },
        [](std::size_t, std::string_view) {});
    DroppedFaces dropped;
    for (const DroppedFaces& count : counts) {
        dropped.fewCorners += count.fewCorners;
        dropped.noArea += count.noArea;
    }
    return dropped;
}

DroppedFaces CountDroppedFaces(const ExportView& view) {
    OrderedBlocks oneThread(1);
    return CountDroppedFaces(view, oneThread);
}

namespace {

// "maps/wood.png" gives "maps"; a bare file name gives an empty string.
std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// What a missing map does to the picture, said so that it reads for one image or for several.
struct MissingEffect {
    std::string own;      // after the warning's own text
    std::string summary;  // after a summary of several
};

// An image POV-Ray will not find beside the scene under one of its names.
Warning UnplacedImage(const TextureCheckImage& image, const PovrayImageName& name, const MissingEffect& effect) {
    // With no file found there is no folder to report, so the name POV-Ray will ask for serves as
    // both the text and the image.
    if (!image.Found()) {
        return {WarningKind::MissingImage, "missing image " + name.path + effect.own, name.path, {}, effect.summary};
    }
    std::string text =
        "image " + image.storedName + " is in " + image.foundPath + ", but POV-Ray looks for " + name.path;
    // Here the missing effect is left out of the warning: the render and the preview receive the
    // folder, so their pictures do have the image.
    if (!name.libraryFolder.empty() && PovrayTakesLibraryPath(name.libraryFolder)) {
        return {WarningKind::ImageInLibrary, text + LibraryNote(name), image.storedName, name.libraryFolder};
    }
    // The reason goes ahead of the effect in the summary, as in "POV-Ray looks for it under
    // another name; a missing map stops POV-Ray".
    const std::string why = name.libraryFolder.empty() ? "POV-Ray looks for it under another name"
                            : PovrayCanOpenName(name.libraryFolder)
                                ? "the folder's name holds both quote marks"
                                : "the folder's name holds characters above code 127";
    return {WarningKind::MissingImage, text + effect.own + LibraryNote(name), image.storedName,
            FolderOf(image.foundPath), why + "; " + effect.summary};
}

}  // namespace

std::vector<Warning> TextureCheckWarnings(const TextureCheckResult& result) {
    std::vector<Warning> warnings;
    // Chosen once, because guardedMaps holds for the whole result and not for one image.
    const MissingEffect effect =
        result.guardedMaps
            ? MissingEffect{" (the material is rendered in its colour)", "drawn in the material's colour"}
            : MissingEffect{" (POV-Ray will stop at it)", "a missing map stops POV-Ray"};
    for (const TextureCheckImage& image : result.images) {
        // The order of these tests matters: an image not in use reports its own warnings alone,
        // whether or not its file was found.
        if (!image.used) {
            // A switched-on map left out: its warnings say why.
            for (const std::string& text : image.warnings) {
                warnings.push_back({WarningKind::MapLeftOut, text, image.storedName});
            }
        } else if (!image.Found() && !image.Ready()) {
            // One warning for the image as a whole, where the branches below give one for each
            // name that is not present.
            warnings.push_back({WarningKind::MissingImage,
                                "missing image " + image.storedName + effect.own,
                                image.storedName,
                                {},
                                effect.summary});
        } else if (!image.unreadable.empty()) {
            // An unreadable image whose names are all present adds nothing.
            for (const PovrayImageName& name : image.povrayNames) {
                if (!name.present) {
                    const WarningKind kind = image.convertible ? WarningKind::ImageConverted : WarningKind::MapLeftOut;
                    warnings.push_back({kind, UnreadableImageText(image, name), image.storedName});
                }
            }
        } else {
            for (const PovrayImageName& name : image.povrayNames) {
                if (!name.present) warnings.push_back(UnplacedImage(image, name, effect));
            }
        }
    }
    for (const std::string& text : result.warnings) warnings.push_back({WarningKind::UnopenableName, text});
    // Made only where an image was not found: the library may hold it beyond the walk's bounds.
    for (const std::string& text : result.notes) warnings.push_back({WarningKind::LibraryCut, text});
    return warnings;
}

}  // namespace kestrin
