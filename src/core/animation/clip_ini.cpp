/*
 * Builds the text of a clip's POV-Ray ini and puts it on disk only when the bytes there differ.
 * WriteClipIni and ClipIniWouldChange both write the text to a temporary first and compare that
 * with the existing file. The first then commits or discards it; the second discards it either way
 * and only reports the result.
 */
#include "core/animation/clip_ini.h"

#include <filesystem>
#include <system_error>

#include "core/text/numbers.h"
#include "core/text/output_file.h"
#include "core/text/same_bytes.h"

namespace kestrin {

namespace {

// The ini's bytes in a temporary beside it, compared with what is there.
bool HoldsAlready(const std::string& ini, const OutputFile& file) {
    // symlink_status does not follow links, so a link under this name counts as different even
    // when its target holds the same bytes. A missing file ends the test before SameBytes is
    // called.
    std::error_code ignored;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(ini, ignored)) &&
           SameBytes(ini, file.TemporaryPath());
}

OutputFile& Formatted(OutputFile& file, const std::string& text) {
    file.Text(text);
    // The comparison reads the temporary through its path, so the text has to be finished first.
    file.Finish();
    return file;
}

}  // namespace

std::string FramePictureName(std::string_view sceneStem, std::size_t place, std::size_t frameCount) {
    std::string digits = CountText(place);
    const std::size_t width = CountText(frameCount).size();
    // Of 24 frames the third is "03", of 9 it is "3".
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return std::string(sceneStem) + digits + ".png";
}

std::string ClipIniText(std::string_view sceneFileName, std::size_t frameCount, int width, int height,
                        RenderQuality quality) {
    std::string text = "; The clip's animation settings: run povray on this file in its folder\n";
    text += "Input_File_Name=\"" + std::string(sceneFileName) + "\"\n";
    text += "Output_File_Type=N\n";
    text += "Initial_Frame=1\n";
    text += "Final_Frame=" + CountText(frameCount) + "\n";
    text += "Width=" + IntegerText(width) + "\n";
    text += "Height=" + IntegerText(height) + "\n";
    text += "Display=Off\n";
    for (const std::string& option : AntialiasOptions(quality)) text += option + "\n";
    return text;
}

void WriteClipIni(const std::string& ini, const std::string& text, bool replace) {
    OutputFile file(ini);
    if (HoldsAlready(ini, Formatted(file, text))) {
        file.Discard();
    } else if (replace) {
        file.Commit();
    } else {
        file.CommitNoReplace();
    }
}

bool ClipIniWouldChange(const std::string& ini, const std::string& text) {
    std::error_code ignored;
    // With nothing under the name there is nothing to replace, so no temporary is made. A dangling
    // link still counts as something there.
    if (!std::filesystem::exists(std::filesystem::symlink_status(ini, ignored))) return false;
    OutputFile file(ini);
    const bool same = HoldsAlready(ini, Formatted(file, text));
    file.Discard();
    return !same;
}

}  // namespace kestrin
