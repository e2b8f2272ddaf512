#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/render/bounded_output.h"
#include "core/render/povray_runner.h"
#include "core/render/povray_spawn.h"
#include "core/render/private_folder.h"
#include "core/text/stop_request.h"

namespace kestrin {

// What POV-Ray last said about its progress.
struct RenderProgress {
    enum class Phase { NotStarted, Starting, Parsing, Rendering, Finished };
    Phase phase = Phase::NotStarted;
    std::uint64_t parsedTokens = 0;    // "Parsing 12K tokens"
    std::uint64_t renderedPixels = 0;  // "Rendered 1024 of 76800 pixels (1%)"
    std::uint64_t totalPixels = 0;
    // 0 to 1 over the rendering; parsing counts as 0, since its length is not known beforehand.
    double Fraction() const;
};

// Folds one stretch of POV-Ray's output (a line ended by CR or LF) into progress; false when the
// line is no progress report.
bool ReadProgressLine(std::string_view line, RenderProgress& progress);

// One POV-Ray render in the background, for the window's preview: Start, then Poll from a timer
// until Finished. POV-Ray writes the picture to a temporary file beside the requested one, which
// replaces it only when the render succeeded, so a cancelled or failed render leaves an earlier
// picture as it was. Destroying the object while POV-Ray runs stops it, and so does the end of the
// thread that started it, or of the program (killed included).
//
// Each render has a folder of its own in the temporary folder (kestrin-render-PID-XXXXXX): POV-Ray
// keeps its picture buffer there (POV_TEMP_DIR; hundreds of MB for a large picture, left behind
// when POV-Ray is killed), reads the INI file named there when it has none other (POVINI: never the
// povray.ini of the folder it runs in), writes the picture, and so its state file, through a link of
// a plain name there, and gets a scene whose name its command line cannot take the same way. The
// folder goes when the render ends.
class PovrayProcess {
public:
    PovrayProcess() = default;
    ~PovrayProcess();
    PovrayProcess(const PovrayProcess&) = delete;
    PovrayProcess& operator=(const PovrayProcess&) = delete;

    // Stops any render still running, then starts one of request.sceneFile in request.folder at the
    // request's size, writing the PNG request.imageFile there. False when POV-Ray could not be run;
    // ErrorText() says why and Finished() is true.
    bool Start(const std::string& povrayExecutable, const RenderRequest& request);

    // Reads what POV-Ray has printed since the last call without waiting; when POV-Ray has ended,
    // reaps it and puts the picture in place. True when the output or the state changed.
    bool Poll();

    // Blocks until POV-Ray ends, for the command line and for tests. Once stop asks, POV-Ray is
    // cancelled and the wait ends.
    void Wait(const StopRequest* stop = nullptr);
    // The same, telling onProgress each time POV-Ray reports progress and at least every second
    // (so a shown time keeps going while POV-Ray parses a large model in silence).
    using ProgressObserver = std::function<void(const RenderProgress&)>;
    void Wait(const StopRequest* stop, const ProgressObserver& onProgress);

    // Stops POV-Ray and reaps it: SIGTERM, so it removes its image buffer, and SIGKILL after
    // kStopGrace. The render counts as failed and leaves no file behind.
    void Cancel();
    static constexpr int kStopGraceMilliseconds = 2000;

    bool Running() const { return pid_ > 0; }
    pid_t ProcessId() const { return pid_; }  // -1 when none runs
    bool Finished() const { return started_ && pid_ <= 0; }
    bool Succeeded() const { return succeeded_; }
    bool Cancelled() const { return cancelled_; }
    // The render succeeded, but a file that appeared under the picture's name was kept (no replacing).
    bool PictureInTheWay() const { return pictureInTheWay_; }
    int ExitCode() const { return exitCode_; }
    const RenderProgress& Progress() const { return progress_; }
    // Standard output and error together, its head and tail when it was long (BoundedOutput).
    std::string Output() const { return output_.Text(); }
    // POV-Ray's error with the file and line it names; empty when the render succeeded.
    const PovrayError& Error() const { return error_; }
    std::string ErrorText() const { return error_.Summary(); }
    // The picture's full path (folder and imageFile).
    const std::string& ImagePath() const { return imagePath_; }

private:
    void ReadAvailable();
    void ScanProgress(std::string_view bytes);
    bool Prepare(const std::string& povrayExecutable, const RenderRequest& request, PovraySpawn& spawn);
    std::string IniFile(const std::string& povrayExecutable);
    std::string SafeName(const std::string& name, const std::string& target, const char* linkName);
    std::string Link(const std::string& target, const char* linkName);
    void Reaped(int status);
    void CloseOutput();
    void RemoveTemporary();
    bool AwaitExit(int milliseconds);

    pid_t pid_ = -1;
    int outputFd_ = -1;
    bool started_ = false;
    bool succeeded_ = false;
    bool cancelled_ = false;
    int exitCode_ = -1;
    BoundedOutput output_;
    std::string pendingLine_;  // the start of a line not yet ended, for the progress
    RenderProgress progress_;
    PovrayError error_;
    std::string imagePath_;
    std::string temporaryPath_;    // the picture POV-Ray writes
    std::string reservationPath_;  // the locked temporary name the picture is derived from
    int reservationFd_ = -1;
    bool replaceImage_ = true;
    bool pictureInTheWay_ = false;
    std::unique_ptr<PrivateFolder> runFolder_;
    std::string sceneLink_;  // given to POV-Ray in place of the scene, which its messages then name
    std::string sceneFile_;
};

}  // namespace kestrin
