/*
 * Loads the later frames of a clip on worker threads, first to check and measure them, then to
 * write their geometry includes. Read and Write each hand OnLaterFrames a step for one frame,
 * which loads that frame's model, puts the job's materials in and completes the plan under the
 * frame's own names. Each step stores its result in the slot of its own index, so the result lists
 * need no lock. No model is kept between the passes: Write loads each frame again.
 */
#include "form/frame_workers.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>

#include "core/animation/clip_frames.h"
#include "core/import/obj_reader.h"
#include "core/parallel/ordered_blocks.h"
#include "core/scene/framing.h"
#include "core/text/progress_sink.h"

namespace kestrin {

namespace fs = std::filesystem;

// Only the geometry include differs from frame to frame; its folder and stem come from the clip's
// scene, not from the clip's own include.
OutputFileNames FrameNames(const OutputFileNames& clip, std::size_t place) {
    OutputFileNames names = clip;
    const fs::path pov(clip.pov);
    names.geometryInclude = (pov.parent_path() / FrameIncludeName(pov.stem().string(), place)).string();
    return names;
}

std::string ClipIniPath(const OutputFileNames& clip) {
    const fs::path pov(clip.pov);
    return (pov.parent_path() / (pov.stem().string() + ".ini")).string();
}

FrameWorkers::FrameWorkers(Job job) : job_(std::move(job)) {
    // Raising the count to 2 before subtracting keeps an empty job from wrapping around. With 5
    // frames and 16 hardware threads, later is 4, so 4 workers run with 4 threads each; with 30
    // frames, 16 workers get 1 each.
    const std::size_t later = std::max<std::size_t>(job_.frames.size(), 2) - 1;
    workers_ = static_cast<unsigned>(std::min<std::size_t>(OrderedBlocks::HardwareThreads(), later));
    // A large frame is read and written in parts by the cores the other frames leave.
    threadsPerFrame_ = std::max(1u, OrderedBlocks::HardwareThreads() / std::max(1u, workers_));
}

SceneModel FrameWorkers::Load(std::size_t index) const {
    SceneModel model;
    // The frame's own load story is the first frame's again; the clip's log tells its progress.
    MemoryLog unheard;
    ObjReadOptions options;
    options.threads = threadsPerFrame_;
    LoadObjFile(job_.frames[index], model, unheard, options);
    return model;
}

ExportOptions FrameWorkers::FrameOptions() const {
    ExportOptions options;
    options.geometryIncludeOnly = true;
    options.objectNameFrom = job_.frames.front();
    options.threads = threadsPerFrame_;
    options.folderIndex = job_.folderIndex;
    return options;
}

void FrameWorkers::OnLaterFrames(const std::function<void(std::size_t index)>& step, const FrameDone& done) {
    if (job_.frames.size() < 2) return;
    OrderedBlocks blocks(workers_);
    // Blocks count from 0, so block 0 is frames[1], told to done as place 2; a clip of 5 frames
    // runs blocks 0 to 3.
    blocks.Run(
        job_.frames.size() - 1, [&step](unsigned, std::size_t block, std::string&) { step(block + 1); },
        [&done](std::size_t block, std::string_view) { done(block + 2); });
}

std::vector<FrameWorkers::Reading> FrameWorkers::Read(const ExportPlan& plan, const FrameShape& first,
                                                      const std::vector<bool>& compareInclude, const FrameDone& done) {
    std::vector<Reading> readings(job_.frames.size());
    OnLaterFrames(
        [&](std::size_t index) {
            Reading& reading = readings[index];
            SceneModel model = Load(index);
            // Compared before the material list is replaced below, so the shape still comes from
            // what the frame's own file brought.
            reading.differences = CompareFrame(first, job_.frames.front(), ShapeOf(model), job_.frames[index]);
            model.MaterialList = job_.materials;
            reading.bounds = TransformedBounds(model, plan.Transform, job_.frames[index]);
            const OutputFileNames names = FrameNames(job_.clip, index + 1);
            // Refused now, before any file of the clip is written.
            const PlannedExport planned = CompleteExportPlan(plan, names, model, job_.folderIndex);
            // A list shorter than the clip is allowed: frames beyond its end are not compared.
            if (index < compareInclude.size() && compareInclude[index]) {
                // The include does not depend on the camera or the lights the clip gets later.
                reading.includeWouldChange =
                    !OutputsThatWouldChange(names, model, planned, LightTable{}, FrameOptions()).empty();
            }
        },
        done);
    return readings;
}

std::size_t FrameWorkers::Write(const ExportPlan& plan, const LightTable& lights, const FrameDone& done) {
    // Chars rather than a vector of bool, whose packed bits would make workers setting
    // neighbouring entries race on the same memory.
    std::vector<char> unchanged(job_.frames.size(), 0);
    OnLaterFrames(
        [&](std::size_t index) {
            SceneModel model = Load(index);
            model.MaterialList = job_.materials;
            const OutputFileNames names = FrameNames(job_.clip, index + 1);
            ExportOptions options = FrameOptions();
            // Unchanged frames keep their time, so the pictures rendered from them stay current.
            options.keepSameBytes = true;
            options.staleSweep = &staleSweep_;
            MemoryLog unheard;
            const ExportOutcome outcome = WritePlannedExport(
                names, model, CompleteExportPlan(plan, names, model, job_.folderIndex), lights, unheard, options);
            unchanged[index] = outcome.unchanged.empty() ? 0 : 1;
        },
        done);
    return static_cast<std::size_t>(std::count(unchanged.begin(), unchanged.end(), 1));
}

}  // namespace kestrin
