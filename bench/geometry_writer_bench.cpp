/*
 * Times two writers, the geometry include and the UDO file, on a synthetic grid held in memory, so
 * loading plays no part in the figures. The model and the identifiers derived from it are built
 * once before the timed loop. Each iteration then opens the same temporary path, writes, finishes
 * and commits, so file handling is timed along with formatting. The byte count of the last
 * iteration gives the throughput, which holds because each iteration writes the same model.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/export/export_identifiers.h"
#include "core/export/geometry_writer.h"
#include "core/export/udo_writer.h"
#include "core/text/output_file.h"

namespace kestrin {
namespace {

// A square grid of quads with a texture vertex and a normal per vertex, split into runs the way a
// figure switches materials: the geometry and UDO writers' share of a large export.
SceneModel GridModel(std::int64_t faceCount, int runCount) {
    // Rounding up gives the smallest square that holds all faces: 200000 faces give a side of 448,
    // so 449 x 449 = 201601 vertices, and the last rows of quads stay partly or wholly unused.
    const auto side = static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(faceCount))));
    SceneModel model;
    model.CreateModelLists();
    for (std::int32_t y = 0; y <= side; ++y) {
        for (std::int32_t x = 0; x <= side; ++x) {
            const float fx = static_cast<float>(x) * 0.013717f - 1.234567f;
            const float fy = static_cast<float>(y) * 0.011317f + 0.5f;
            model.VertexList.push_back({fx, fy, std::sin(fx) * 0.25f});
            model.NormalList.push_back({0.123456f, 0.654321f, -0.745356f});
            model.TexCoordList.push_back(
                {static_cast<float>(x) / static_cast<float>(side), static_cast<float>(y) / static_cast<float>(side)});
        }
    }
    for (int r = 0; r < runCount; ++r) {
        MaterialRecord material;
        material.Name = "material_" + std::to_string(r);
        model.MaterialList.push_back(material);
        model.GroupList.push_back(
            {"figure_material_" + std::to_string(r) + "_" + std::to_string(r + 1), material.Name});
    }
    for (std::int64_t f = 0; f < faceCount; ++f) {
        const auto x = static_cast<std::int32_t>(f % side);
        const auto y = static_cast<std::int32_t>(f / side);
        // Indices count from 1 and a row holds side + 1 vertices. With side 448, face 0 has v = 1
        // and the corners 1, 2, 451, 450, which go round the quad.
        const std::int32_t v = y * (side + 1) + x + 1;
        FaceRecord face;
        // Must be taken before the corners are pushed, since it is the index of the first of them.
        face.FirstCorner = model.Corners.size();
        face.CornerCount = 4;
        // Multiplying before dividing spreads the faces evenly and never lowers the group, so each
        // run is contiguous. With 120 runs of 200000 faces, face 1666 falls in group 0, face 1667
        // in group 1 and the last face in group 119.
        face.Group = static_cast<std::uint32_t>(f * runCount / faceCount);
        face.HasTexCoords = 1;
        face.HasNormals = 1;
        for (std::int32_t corner : {v, v + 1, v + side + 2, v + side + 1})
            model.Corners.push_back({corner, corner, corner});
        model.FaceList.push_back(face);
        model.CornerTotal += 4;
    }
    return model;
}

std::string BenchPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

void BM_WriteGeometryInclude(benchmark::State& state) {
    const SceneModel model = GridModel(state.range(0), static_cast<int>(state.range(1)));
    const ExportIdentifiers names = MakeExportIdentifiers(model, "figure.obj");
    const ExportSettings settings;
    const std::string path = BenchPath("kestrin-bench-figure.inc");
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        MemoryLog log;
        OutputFile out(path);
        WriteGeometryInclude(out, model, settings, "figure_mat.inc", names, log);
        out.Finish();
        bytes = out.BytesWritten();
        out.Commit();
    }
    std::filesystem::remove(path);
    // Scales one file's size by the iterations, as the loop keeps only the latest count.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
// Faces, runs: the second and third rows show what more runs cost.
BENCHMARK(BM_WriteGeometryInclude)->Args({200000, 120})->Args({200000, 1000})->Unit(benchmark::kMillisecond);

void BM_WriteUdoFile(benchmark::State& state) {
    // The run count is fixed here, so the face count is the only argument.
    const SceneModel model = GridModel(state.range(0), 120);
    const ExportIdentifiers names = MakeExportIdentifiers(model, "figure.obj");
    const ExportSettings settings;
    const std::string path = BenchPath("kestrin-bench-figure.udo");
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        OutputFile out(path);
        WriteUdoFile(out, model, settings, "figure.inc", names);
        out.Finish();
        bytes = out.BytesWritten();
        out.Commit();
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WriteUdoFile)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrin
