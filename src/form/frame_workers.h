#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/animation/clip_shape.h"
#include "core/export/export_driver.h"
#include "core/model/camera_light_model.h"
#include "core/model/scene_model.h"
#include "core/text/stale_temporaries.h"

namespace kestrin {

// The names of the frame at place (1 for the first): the clip's scene, material include and UDO
// file, and the frame's own geometry include beside them.
OutputFileNames FrameNames(const OutputFileNames& clip, std::size_t place);
// NAME.ini beside the clip's scene NAME.pov.
std::string ClipIniPath(const OutputFileNames& clip);

// The frames of a loaded sequence after its first, read and written on worker threads, one frame
// per worker at a time, so a long clip holds a few frames in memory whatever its length. The end of
// each frame is told on the calling thread, in clip order, through done (the window's progress and
// its breathing point); a frame that fails throws there, once the frames before it were told, and
// the frames after it are not begun. The workers touch nothing of the window's.
class FrameWorkers {
public:
    struct Job {
        std::vector<std::string> frames;        // every frame in clip order; the first is loaded already
        OutputFileNames clip;                   // the first frame's four names
        std::vector<MaterialRecord> materials;  // the Materials page's: they hold for every frame
        FolderIndex* folderIndex = nullptr;
    };
    // What reading one later frame told.
    struct Reading {
        std::optional<ModelBounds> bounds;     // after the Geometry page's transform
        std::vector<std::string> differences;  // from the first frame: other groups, another vertex count
        bool includeWouldChange = false;       // its include is there with other bytes (when compared)
    };
    // The frame's place in the clip: 2 .. the frame count.
    using FrameDone = std::function<void(std::size_t place)>;

    explicit FrameWorkers(Job job);

    std::size_t FrameCount() const { return job_.frames.size(); }

    // Reads every later frame: other materials than the first frame's refuse it (KestrinError
    // naming it), and so does whatever its export would refuse. compareInclude[place - 1] asks
    // whether its include, there already, would get other bytes. Indexed by place - 1; the first
    // entry stays empty.
    std::vector<Reading> Read(const ExportPlan& plan, const FrameShape& first, const std::vector<bool>& compareInclude,
                              const FrameDone& done);
    // Writes every later frame's geometry include; returns how many held these bytes already and
    // were left as they were.
    std::size_t Write(const ExportPlan& plan, const LightTable& lights, const FrameDone& done);

private:
    SceneModel Load(std::size_t index) const;
    ExportOptions FrameOptions() const;
    void OnLaterFrames(const std::function<void(std::size_t index)>& step, const FrameDone& done);

    Job job_;
    unsigned workers_ = 1;
    unsigned threadsPerFrame_ = 1;
    StaleTemporarySweep staleSweep_;
};

}  // namespace kestrin
