#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/scene_model.h"
#include "core/povray/povray_text.h"
#include "core/text/progress_sink.h"
#include "core/textures/folder_index.h"

namespace kestrin {

// Where the check looks, in this order: the file Browse... chose; the folders of the OBJ and of
// the MTL; the texture folders the user gave; the Runtime/textures folder of every Poser content
// folder (a folder holding Runtime) from the OBJ's folder up; the output folder last, so an older
// copy there never hides the image it was copied from. The materials are taken as they are when
// the export starts (the export releases the model, so pass a copy or check first).
struct TextureCheckRequest {
    std::span<const MaterialRecord> materials;
    std::string objFile;              // the loaded OBJ file
    std::string materialLibraryFile;  // SceneModel::MaterialLibraryFile; empty when there was none
    std::string outputFolder;         // where the scene and include files are; POV-Ray runs here
    // The scene file's name as POV-Ray gets it and the names in the #include lines: POV-Ray 3.7
    // cannot open a file name with bytes above 127, so those get a warning too.
    std::vector<std::string> povrayFileNames;
    // Kept across the exports of a run, so each folder is read once; without one, once per check.
    FolderIndex* folderIndex = nullptr;
    // The textures are copied next to the scene: the material include names them without folders.
    bool copyTextures = false;
    // The material include tests each map with file_exists: a missing one no longer stops POV-Ray.
    bool guardedMaps = false;
    // The default output's naming: a found image is named where it was found, and one POV-Ray
    // cannot decode is converted (NameOfFoundImage); false keeps the stored names.
    bool namesAsFound = false;
    // The material include cuts each map_d mask out (the newer output): POV-Ray opens those images too.
    bool masks = false;
    // Searched with every folder below them (a content folder: its Runtime/textures), as a Poser
    // content folder is: --texture-path and the Output Files page's "Texture folders".
    std::vector<std::string> textureFolders{};
};

// One name POV-Ray will open for an image: the base name the material include writes, with the
// extension POV-Ray tries for the image type.
struct PovrayImageName {
    std::string name;      // as POV-Ray opens it: relative to the output folder unless it is absolute
    std::string path;      // the file it is, the output folder joined in
    bool present = false;  // a file of that name is there now
    // When not present: the folder, absolute, in which POV-Ray finds the image under this name
    // when it is given that folder as a library path (+L), as the render and the preview do; empty
    // when the image is missing or lies where no such folder serves (another letter case, another
    // folder part).
    std::string libraryFolder = {};
};

struct TextureCheckImage {
    std::string storedName;   // as the material holds it, in the spelling met first
    std::string typeKeyword;  // the image type keyword the material include writes before it
    bool used = false;        // some material writes its map, so POV-Ray opens it
    std::string foundPath;    // where the file was found; empty when it is missing
    bool chosen = false;      // found where Browse... took it: the user's own choice
    // Usually one; two when materials spell the name in different letter case, since POV-Ray's
    // file system tells them apart while the texture reminder does not.
    std::vector<PovrayImageName> povrayNames;
    std::vector<std::string> warnings;  // also why a switched-on map is left out of the material include
    // With namesAsFound: what the material include writes for the map instead of the stored name's
    // base name and type keyword (empty: those), and why POV-Ray cannot decode the file ("BMP with
    // a version-5 header"; empty when it can), and whether the converter can mend that.
    std::string mapBaseName = {};
    std::string mapType = {};
    std::string unreadable = {};
    bool convertible = false;
    bool judged = false;  // the header has been read

    bool Found() const { return !foundPath.empty(); }
    // POV-Ray will find every name it opens.
    bool Ready() const;
};

struct TextureCheckResult {
    std::vector<TextureCheckImage> images;  // in the texture reminder's order, distinct ignoring case
    std::vector<std::string> warnings;      // about povrayFileNames
    // Lines for the log: a library cut at its bounds where an image was not found.
    std::vector<std::string> notes;
    bool guardedMaps = false;  // the request's: a missing image renders the colour
    // Where a copy may take an image from, links resolved: the folders of the OBJ and the MTL, the
    // texture folders the user gave, the libraries searched and the output folder. A file found there that is a link
    // to elsewhere is not copied: a stranger's folder must not publish a private file.
    std::vector<std::string> copyFolders;
};

TextureCheckResult CheckTextures(const TextureCheckRequest& request);

// The library folders of the names not present, each once, in the check's order, those that
// POV-Ray cannot be given left out (PovrayTakesLibraryPath).
std::vector<std::string> ImageLibraryFolders(const TextureCheckResult& result);

// The files the check found that POV-Ray or a copy reads: each found image and each name POV-Ray
// opens that is there, once each. No output may replace one.
std::vector<std::string> ImagesRead(const TextureCheckResult& result);

// Info: an image found where POV-Ray reads it, or found and not used. Warning: what needs the user
// (an image missing or to be copied where POV-Ray looks, a map left out, a library searched in part).
enum class CheckLineKind { Info, Warning };

struct TextureCheckLine {
    CheckLineKind kind;
    std::string text;
    friend bool operator==(const TextureCheckLine&, const TextureCheckLine&) = default;
};

// The lines the log shows after the texture reminder.
std::vector<TextureCheckLine> TextureCheckLines(const TextureCheckResult& result);
// The log's colour for a line of that kind: the summary's green, or the reminder's red.
LogColor CheckLineColor(CheckLineKind kind);
// Appends those lines, each in its colour; nothing when there is nothing to tell (false).
bool AppendTextureCheck(ProgressSink& log, const TextureCheckResult& result);

// ---- copying the found images next to the POV-Ray files

enum class OverwriteAnswer { Yes, No, All };

// Asked before a different file of the same name is replaced. The window asks with a box; the
// command line answers from its --force flag.
class OverwriteQuestion {
public:
    virtual ~OverwriteQuestion() = default;
    virtual OverwriteAnswer AskOverwrite(const std::string& target, const std::string& source) = 0;
};

// Answers every question the same way.
class FixedOverwriteAnswer : public OverwriteQuestion {
public:
    explicit FixedOverwriteAnswer(bool overwrite) : overwrite_(overwrite) {}
    OverwriteAnswer AskOverwrite(const std::string&, const std::string&) override {
        return overwrite_ ? OverwriteAnswer::Yes : OverwriteAnswer::No;
    }

private:
    bool overwrite_;
};

enum class CopyAction {
    Copied,     // the target did not exist
    Replaced,   // a different file was there and the answer was yes
    Identical,  // the same bytes were there already; left alone
    Kept,       // a different file was there and the answer was no
    SameFile,   // the image was found under the very name POV-Ray opens
    NotCopied,  // missing, or POV-Ray reads it from an absolute path of its own
    Refused,    // a link out of the folders a copy may read, or no image: problem says which
    Failed,     // the copy could not be made (a full disk, a folder that cannot be written)
    Converted,  // POV-Ray cannot decode the image: a PNG of it was written; problem says why
};

struct TextureCopy {
    std::string source;  // empty when the image is missing
    std::string target;
    CopyAction action = CopyAction::NotCopied;
    std::string problem = {};  // Refused and Failed: the warning, naming the files and the reason
};

// The names the copies put in place (or found there already) are present now.
void MarkCopied(TextureCheckResult& result, const std::vector<TextureCopy>& copies);

// A warning for each different image left in the copy's way, naming both files: POV-Ray renders
// the one beside the scene, not the one found.
std::vector<std::string> KeptImageWarnings(const std::vector<TextureCopy>& copies);
// Those, and a warning for each copy refused or failed.
std::vector<Warning> CopyWarnings(const std::vector<TextureCopy>& copies);

// Copies every found image to each name POV-Ray will open in the output folder, through a
// temporary file renamed over the target; a name with a folder part is not copied, and no folder is
// made. Copied only: a file whose content is an image POV-Ray reads (ImageFormatOf), reached
// without a link out of the result's copyFolders (unless Browse... chose it). The copy is readable
// by no one the source is not (its mode is the source's, within the umask). A copy refused or
// failed is told in its TextureCopy, and the others go on.
std::vector<TextureCopy> CopyTextures(const TextureCheckResult& result, OverwriteQuestion& question);

std::vector<std::string> TextureCopyLines(const std::vector<TextureCopy>& copies);
void AppendTextureCopies(ProgressSink& log, const std::vector<TextureCopy>& copies);

// ---- the rules the check follows, for tests and for the window

// The file names POV-Ray 3.7 tries for an image map, in its order: for each extension of the type
// (lower case, then upper case), the base name with it, and finally the base name alone.
std::vector<std::string> PovrayImageCandidates(std::string_view baseName, std::string_view typeKeyword);

}  // namespace kestrin
