/*
 * Takes in files dropped on the window and keeps the list of recent models. A drop is sorted by
 * its ending: a Poser scene gives its camera and lights to the model already loaded, an OBJ file
 * becomes the new model. Dropped and recent models both pass CanLoad and MayDiscardEdits before
 * LoadModelFile. Changes to the recent list made here, except by SetRecentModels, end in
 * RecentModelsChanged, which updates the button and then calls the handler if one is set.
 */
#include <algorithm>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/text/ascii.h"
#include "core/text/numbers.h"
#include "core/text/text_file.h"
#include "form/tform1.h"

namespace kestrin {
namespace {

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// Compares without regard to ASCII case and ignores the folder. For "a/B.PZ3" and "Poser
// scene|*.pz3;*.pzz", part 0 is skipped as description, part 1 yields "*.pz3", and "b.pz3" ends
// with ".pz3", so it matches.
bool NameMatchesFilter(std::string_view fileName, std::string_view filter) {
    // "Description|*.a;*.b|Description|*.c": the patterns are every second part.
    const std::string name = ToLowerAscii(FileNameWithoutFolder(std::string(fileName)));
    std::size_t start = 0;
    for (int part = 0; start <= filter.size(); ++part) {
        // The last part has no bar after it: find gives npos, min turns that into the filter's
        // size, and start then steps past the size and ends the loop.
        const std::size_t end = std::min(filter.find('|', start), filter.size());
        if (part % 2 == 1) {
            std::string_view patterns = filter.substr(start, end - start);
            while (!patterns.empty()) {
                const std::size_t stop = std::min(patterns.find(';'), patterns.size());
                const std::string pattern = ToLowerAscii(patterns.substr(0, stop));
                if (pattern == "*" || (pattern.rfind("*.", 0) == 0 && EndsWith(name, pattern.substr(1)))) return true;
                // The last pattern has no semicolon to skip, and remove_prefix must not go beyond
                // the view's end.
                patterns.remove_prefix(std::min(stop + 1, patterns.size()));
            }
        }
        start = end + 1;
    }
    return false;
}

bool TForm1::CanLoad() const { return state_ == WorkflowState::Idle || state_ == WorkflowState::Ready; }

void TForm1::DropFiles(const std::vector<std::string>& paths) {
    if (!CanLoad() || paths.empty()) return;
    const UserAction action(*this);
    if (paths.size() > 1) {
        platform_.MessageBox(MessageKind::Information, "Drop one model at a time: the window holds one model.",
                             MessageButtons::Ok);
        return;
    }
    const std::string& path = paths.front();
    if (NameMatchesFilter(path, "Poser scene|*.pz3;*.pzz")) {
        DropPoserScene(path);
        return;
    }
    if (!NameMatchesFilter(path, kObjFileFilter)) {
        platform_.MessageBox(MessageKind::Information, path + " is not a Wavefront OBJ file, which Kestrin loads.",
                             MessageButtons::Ok);
        return;
    }
    // Asked only once the file is known to be an OBJ by name, so a refused drop never puts the
    // question.
    if (!MayDiscardEdits()) return;
    LoadModelFile(path);
}

void TForm1::DropPoserScene(const std::string& scene) {
    if (state_ != WorkflowState::Ready) {
        platform_.MessageBox(MessageKind::Information,
                             scene +
                                 " is a Poser scene: load a model first (Load... or drop its OBJ file), then drop "
                                 "the scene to take its camera and lights.",
                             MessageButtons::Ok);
        return;
    }
    bool camera = false;
    bool lights = false;
    std::string failure;
    {
        BusyCursor busy(platform_);
        try {
            // The camera goes first and its result is kept: if the lights then throw, the camera
            // is still reported. If the camera throws, the lights are not tried.
            camera = ImportCamera(scene);
            lights = ImportLights(scene);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    // What did come in is told before what failed.
    RichEdit1.SetColor(kProgressBlue);
    if (camera) RichEdit1.AppendLine("Camera imported from " + scene);
    if (lights) {
        // ImportLights returns no number, but on success it has replaced the whole table, so the
        // table's count belongs to this scene.
        const int count = Lights.LightCount();
        RichEdit1.AppendLine(IntegerText(count) + (count == 1 ? " light" : " lights") + " imported from " + scene);
    }
    if (!failure.empty()) {
        ShowError(failure);
    } else if (!camera && !lights) {
        platform_.MessageBox(MessageKind::Information, scene + ": no camera and no light that is on, nothing imported.",
                             MessageButtons::Ok);
    }
}

std::vector<std::string> TForm1::RecentModelsToShow() {
    if (recent_.DropMissing()) RecentModelsChanged();
    return recent_.Items();
}

// Calls no handler, unlike the other changes to the list; only the button follows.
void TForm1::SetRecentModels(const std::vector<std::string>& paths) {
    recent_.Assign(paths);
    UpdateRecentButton();
}

void TForm1::OpenRecentModel(const std::string& path) {
    if (!CanLoad()) return;
    if (!FileExists(path)) {
        // Gone since the list was shown.
        if (recent_.Remove(path)) RecentModelsChanged();
        ShowError("Input OBJ file " + path + " does not exist any more; it is taken off the recent models.");
        return;
    }
    if (!MayDiscardEdits()) return;
    LoadModelFile(path);
}

void TForm1::RememberModel(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Stored as an absolute path so that the entry holds when the working directory changes. From
    // "/w", "a/../m.obj" becomes "/w/m.obj"; normalising works on the text alone and follows no
    // links. If no absolute path can be had, the path is kept as given.
    recent_.Add(error ? path : absolute.lexically_normal().string());
    RecentModelsChanged();
}

void TForm1::RecentModelsChanged() {
    UpdateRecentButton();
    if (OnRecentModelsChanged) OnRecentModelsChanged();
}

// Depends on the workflow state as well as the list, so it has to run again when either changes.
void TForm1::UpdateRecentButton() { RecentButton.SetEnabled(CanLoad() && !recent_.Items().empty()); }

}  // namespace kestrin
