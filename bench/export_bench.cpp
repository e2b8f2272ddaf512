// The whole conversion (load, then the four files) of a generated figure, beside a floor: the plainest
// single-thread loop that parses the same numbers with from_chars and writes as many bytes with
// to_chars. ConversionThreads takes the same conversion at one thread and at all cores, in the mesh
// form (the floor's) and in the command line's default mesh2 form. The
// 2,000,000-face rows are registered only when the filter asks for them
// (kestrin_bench --benchmark_filter=2M), since each writes over a gigabyte.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/export/derived_switches.h"
#include "core/export/export_driver.h"
#include "core/import/obj_reader.h"
#include "core/text/numbers.h"
#include "figure_generator.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

using bench::BenchFolder;

// Input and outputs share one folder, so removing it clears up everything a benchmark made.
OutputFileNames NamesIn(const BenchFolder& folder) {
    OutputFileNames names;
    names.obj = folder.File("figure.obj");
    names.pov = folder.File("figure.pov");
    names.geometryInclude = folder.File("figure.inc");
    names.materialInclude = folder.File("figure_mat.inc");
    names.udo = folder.File("figure.udo");
    return names;
}

// The OBJ is left out, since only written bytes count. A file that is missing adds nothing instead
// of throwing.
std::uint64_t OutputBytes(const OutputFileNames& names) {
    std::uint64_t bytes = 0;
    for (const std::string* file : {&names.pov, &names.geometryInclude, &names.materialInclude, &names.udo}) {
        std::error_code error;
        const auto size = fs::file_size(*file, error);
        if (!error) bytes += size;
    }
    return bytes;
}

LightTable OneLight() {
    LightTable lights;
    lights.AddLight();
    return lights;
}

// Growth of the resident set at its peak during one conversion, in a forked child so that memory
// this process freed earlier cannot hide it; 0 when it cannot be measured.
std::uint64_t ConversionPeakGrowth(const OutputFileNames& names, const ExportOptions& options = {},
                                   const ExportSettings& settings = {}) {
    return bench::MeasureInFreshProcess([&] {
               SceneModel model;
               MemoryLog log;
               ObjReadOptions read;
               // Reading takes the same thread count as the export, so the peak belongs to the
               // setting being timed.
               read.threads = options.threads;
               LoadObjFile(names.obj, model, log, read);
               WriteOutputFiles(names, model, settings, OneLight(), log, options);
               return std::uint64_t{0};
           })
        .peakGrowth;
}

// The figure of state.range(0) faces in a fresh folder; false (the benchmark skipped) when there is none.
bool PrepareFigure(benchmark::State& state, const BenchFolder& folder, OutputFileNames& names,
                   tools::FigureStats& stats) {
    if (!folder.Ok()) {
        state.SkipWithError("cannot create a temporary folder");
        return false;
    }
    // The names come first because the figure is written to names.obj.
    names = NamesIn(folder);
    stats = tools::WriteFigure(names.obj, static_cast<std::uint64_t>(state.range(0)));
    return true;
}

void BM_Conversion(benchmark::State& state) {
    BenchFolder folder;
    OutputFileNames names;
    tools::FigureStats stats;
    if (!PrepareFigure(state, folder, names, stats)) return;
    // Measured once, outside the timed loop and before this process has converted anything itself.
    const std::uint64_t peakGrowth = ConversionPeakGrowth(names);
    const LightTable lights = OneLight();
    for (auto _ : state) {
        SceneModel model;
        MemoryLog log;
        LoadObjFile(names.obj, model, log);
        WriteOutputFiles(names, model, ExportSettings{}, lights, log);
    }
    // Megabytes of 1e6 bytes here. The ratio below divides bytes by bytes: a growth of 50 MB for
    // an OBJ of 20 MB gives 2.5.
    const double objBytes = static_cast<double>(stats.objBytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stats.objBytes));
    state.counters["obj_MB"] = objBytes / 1e6;
    state.counters["out_MB"] = static_cast<double>(OutputBytes(names)) / 1e6;
    // 0 when the resident set cannot be measured here.
    state.counters["peak_growth_per_obj"] = static_cast<double>(peakGrowth) / objBytes;
}

// The conversion read and formatted on range(1) threads (0: all cores); one thread is the path every
// small model takes. range(2): 2 for the command line's default form (a run a union of mesh2 blocks),
// 1 for a mesh2 per run, 0 for a mesh of triangles per run (the library's start value, and the
// floor's form).
void BM_ConversionThreads(benchmark::State& state) {
    BenchFolder folder;
    OutputFileNames names;
    tools::FigureStats stats;
    if (!PrepareFigure(state, folder, names, stats)) return;
    ExportOptions options;
    options.threads = static_cast<unsigned>(state.range(1));
    ObjReadOptions read;
    read.threads = options.threads;
    ExportSettings settings;
    settings.Mesh2 = state.range(2) != 0;
    // A block size of 0 leaves the run undivided; it is also what the plain mesh rows pass, where
    // Mesh2 is off.
    settings.Mesh2BlockTriangles = state.range(2) == 2 ? kDefaultMesh2BlockTriangles : 0;
    // The child gets the same options and settings as the timed loop, so the peak and the time
    // describe one configuration.
    const std::uint64_t peakGrowth = ConversionPeakGrowth(names, options, settings);
    const LightTable lights = OneLight();
    for (auto _ : state) {
        SceneModel model;
        MemoryLog log;
        LoadObjFile(names.obj, model, log, read);
        WriteOutputFiles(names, model, settings, lights, log, options);
    }
    const double objBytes = static_cast<double>(stats.objBytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stats.objBytes));
    state.counters["out_MB"] = static_cast<double>(OutputBytes(names)) / 1e6;
    // Shows what 0 threads stood for on this machine. hardware_concurrency may itself return 0
    // when the count is unknown.
    state.counters["threads_used"] = options.threads == 0 ? std::thread::hardware_concurrency() : options.threads;
    state.counters["peak_growth_per_obj"] = static_cast<double>(peakGrowth) / objBytes;
}

// --- The floor -------------------------------------------------------------------------------------

class PlainWriter {
public:
    // A buffered file writer with one buffer of 1 MiB that never grows. If the file cannot be
    // opened, fd_ is negative and the writer still formats and counts but writes nothing.
    explicit PlainWriter(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)), buffer_(std::size_t{1} << 20) {}
    // The last part of the buffer reaches the file only here.
    ~PlainWriter() {
        Flush();
        if (fd_ >= 0) ::close(fd_);
    }
    PlainWriter(const PlainWriter&) = delete;
    PlainWriter& operator=(const PlainWriter&) = delete;

    void Text(std::string_view text) {
        // Flush empties the buffer but does not enlarge it, so one text must be no longer than the
        // buffer. The callers pass short pieces.
        if (used_ + text.size() > buffer_.size()) Flush();
        std::memcpy(buffer_.data() + used_, text.data(), text.size());
        used_ += text.size();
    }
    // Six decimals with trailing zeros dropped, like the files' number pattern.
    void Number(float value) {
        // 64 characters hold any float in this form: a sign, at most 39 digits, the point and six
        // decimals make 47.
        if (used_ + 64 > buffer_.size()) Flush();
        char* begin = buffer_.data() + used_;
        char* end = std::to_chars(begin, begin + 64, value, std::chars_format::fixed, 6).ptr;
        while (end[-1] == '0') --end;
        // 1.500000 becomes 1.5, and 2.000000 loses its zeros and then the point to become 2. The
        // loop above stops at the point, so the zeros of 100 are kept.
        if (end[-1] == '.') --end;
        used_ = static_cast<std::size_t>(end - buffer_.data());
    }
    void Integer(std::int64_t value) {
        // A 64-bit integer takes at most 20 characters with its sign.
        if (used_ + 24 > buffer_.size()) Flush();
        used_ = static_cast<std::size_t>(std::to_chars(buffer_.data() + used_, buffer_.data() + used_ + 24, value).ptr -
                                         buffer_.data());
    }
    // Counts what still waits in the buffer, so the number is right before the final flush.
    std::uint64_t Bytes() const { return total_ + used_; }

private:
    void Flush() {
        // After a failed or short write the file is closed and later flushes skip the write. The
        // total goes on counting, so Bytes() is the number of bytes formatted.
        if (fd_ >= 0 && used_ > 0 && ::write(fd_, buffer_.data(), used_) != static_cast<ssize_t>(used_)) {
            ::close(fd_);
            fd_ = -1;
        }
        total_ += used_;
        used_ = 0;
    }
    int fd_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::uint64_t total_ = 0;
};

// Flat lists without a record per face. Indices keep the OBJ file's numbering from 1, and a face's
// first corner is found by adding up the sizes of the faces before it.
struct PlainModel {
    std::vector<float> positions, normals, texCoords;
    std::vector<std::int32_t> corners;  // v, vt, vn per corner
    std::vector<std::uint32_t> faceSizes;
};

// skip is the length of the keyword with its space. from_chars does not pass over leading spaces,
// hence the inner loop. A number that does not parse is stored as 0, and a line that ends early
// adds fewer than count values.
void ParseFloats(std::string_view line, std::size_t skip, int count, std::vector<float>& into) {
    const char* p = line.data() + skip;
    const char* end = line.data() + line.size();
    for (int i = 0; i < count && p < end; ++i) {
        while (p < end && *p == ' ') ++p;
        float value = 0;
        p = std::from_chars(p, end, value).ptr;
        into.push_back(value);
    }
}

// Adds three entries per corner even where a part is absent, so corner c always starts at entry c
// * 3. "1/2/3" adds 1, 2, 3; "1//3" adds 1, 0, 3, because from_chars finds no digits and leaves
// the 0.
void ParseFace(std::string_view line, PlainModel& model) {
    const char* p = line.data() + 2;
    const char* end = line.data() + line.size();
    std::uint32_t size = 0;
    while (p < end) {
        while (p < end && *p == ' ') ++p;
        // Without this, spaces at the end of the line would count as one more corner of zeros.
        if (p >= end) break;
        for (int part = 0; part < 3; ++part) {
            std::int32_t index = 0;
            p = std::from_chars(p, end, index).ptr;
            model.corners.push_back(index);
            if (p < end && *p == '/') ++p;
        }
        ++size;
    }
    model.faceSizes.push_back(size);
}

// Reads the file in chunks of 1 MiB and hands on one line at a time. Lines lying within a chunk
// are parsed in place; only one cut by a chunk's end is copied, into carry. A file that cannot be
// opened gives an empty model.
PlainModel PlainParse(const std::string& path) {
    PlainModel model;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return model;
    std::vector<char> chunk(std::size_t{1} << 20);
    std::string carry;
    auto line = [&](std::string_view text) {
        // The space belongs to the test: it keeps "v " apart from "vn " and "vt ". Other lines are
        // ignored.
        if (text.starts_with("v ")) ParseFloats(text, 2, 3, model.positions);
        else if (text.starts_with("vn ")) ParseFloats(text, 3, 3, model.normals);
        else if (text.starts_with("vt ")) ParseFloats(text, 3, 2, model.texCoords);
        else if (text.starts_with("f ")) ParseFace(text, model);
    };
    ssize_t got = 0;
    while ((got = ::read(fd, chunk.data(), chunk.size())) > 0) {
        std::string_view data(chunk.data(), static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end = data.find('\n'); end != std::string_view::npos; end = data.find('\n', start)) {
            std::string_view text = data.substr(start, end - start);
            // If one chunk ends in "v 1.0 2" and the next begins with ".0 3.0", the halves are
            // joined before parsing. text then points into carry, so carry may be cleared only
            // after the line is parsed.
            if (!carry.empty()) {
                carry.append(text);
                text = carry;
            }
            // Done after the joining, so a carriage return that ended the previous chunk is
            // dropped as well.
            if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
            line(text);
            carry.clear();
            start = end + 1;
        }
        carry.append(data.substr(start));
    }
    // The last line, when the file does not end in a newline.
    if (!carry.empty()) line(carry);
    ::close(fd);
    return model;
}

// index counts from 1 and must be at least 1. Index 2 with size 3 reads entries 3, 4 and 5.
void WriteVector(PlainWriter& out, const std::vector<float>& list, std::int32_t index, int size) {
    out.Text("<");
    for (int k = 0; k < size; ++k) {
        if (k > 0) out.Text(",");
        out.Number(
            list[static_cast<std::size_t>(index - 1) * static_cast<std::size_t>(size) + static_cast<std::size_t>(k)]);
    }
    out.Text(">");
}

// The triangle lines of the geometry include and the vertex and edge lines of the UDO file, each
// number formatted at each use.
std::uint64_t PlainWrite(const PlainModel& model, const std::string& folder) {
    PlainWriter mesh(folder + "/floor.inc");
    std::size_t first = 0;
    for (std::uint32_t size : model.faceSizes) {
        // Splits the face into a fan around its first corner: four corners give 0 1 2 and 0 2 3.
        // Written as j + 1 < size, the test also holds for faces of fewer than three corners,
        // which give no triangle; size - 1 would wrap at 0.
        for (std::uint32_t j = 1; j + 1 < size; ++j) {
            mesh.Text("smooth_triangle {");
            // c numbers corners across the whole model. Corner 5 has its position index at entry
            // 15, its texture index at 16 and its normal index at 17.
            for (std::size_t c : {first, first + j, first + j + 1}) {
                WriteVector(mesh, model.positions, model.corners[c * 3], 3);
                mesh.Text(",");
                WriteVector(mesh, model.normals, model.corners[c * 3 + 2], 3);
                mesh.Text(",");
            }
            mesh.Text("uv_vectors");
            for (std::size_t c : {first, first + j, first + j + 1})
                WriteVector(mesh, model.texCoords, model.corners[c * 3 + 1], 2);
            mesh.Text("}\r\n");
        }
        first += size;
    }
    PlainWriter udo(folder + "/floor.udo");
    for (std::size_t v = 0; v < model.positions.size(); v += 3) {
        for (std::size_t k = 0; k < 3; ++k) {
            udo.Number(model.positions[v + k]);
            udo.Text(" ");
        }
        udo.Text("\r\n");
    }
    first = 0;
    // One line per edge, with indices counted from 0. The remainder leads the last corner back to
    // the first: a triangle on vertices 5, 6, 7 gives 4 5, 5 6 and 6 4. An edge shared by two
    // faces is written once for each.
    for (std::uint32_t size : model.faceSizes) {
        for (std::uint32_t i = 0; i < size; ++i) {
            udo.Integer(model.corners[(first + i) * 3] - 1);
            udo.Text(" ");
            udo.Integer(model.corners[(first + (i + 1) % size) * 3] - 1);
            udo.Text("\r\n");
        }
        first += size;
    }
    // Taken while both writers still hold unwritten bytes. Their destructors write these as the
    // function returns, still inside the caller's timed iteration.
    return mesh.Bytes() + udo.Bytes();
}

// Runs on the same generated figure as the conversion, with parsing and writing both in the timed
// loop, so the two rows can be compared directly.
void BM_Floor(benchmark::State& state) {
    BenchFolder folder;
    OutputFileNames names;
    tools::FigureStats stats;
    if (!PrepareFigure(state, folder, names, stats)) return;
    // An empty name gives the folder's path with a slash at its end; the second slash PlainWrite
    // adds does no harm in a path.
    const std::string outFolder = folder.File("");
    std::uint64_t written = 0;
    for (auto _ : state) {
        const PlainModel model = PlainParse(names.obj);
        written = PlainWrite(model, outFolder);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stats.objBytes));
    state.counters["obj_MB"] = static_cast<double>(stats.objBytes) / 1e6;
    state.counters["out_MB"] = static_cast<double>(written) / 1e6;
}

// --- Runs ------------------------------------------------------------------------------------------

// The loaded figure with its faces split into runCount runs of equal length, each with a name of
// its own and the materials taken in turn.
SceneModel WithRuns(const SceneModel& loaded, std::uint32_t runCount) {
    SceneModel model = loaded;
    model.GroupList.clear();
    for (std::uint32_t r = 0; r < runCount; ++r) {
        // The remainder hands out the materials in turn: with three of them, runs 0 to 4 take 0,
        // 1, 2, 0, 1. The loaded figure must have at least one material.
        const MaterialRecord& material = loaded.MaterialList[r % loaded.MaterialList.size()];
        model.GroupList.push_back({"figure_" + material.Name + "_" + std::to_string(r + 1), material.Name});
    }
    const std::uint64_t faces = model.FaceList.size();
    // Group numbers only rise along the face list, so each run is one unbroken stretch. Ten faces
    // in three runs give 4, 3 and 3 faces. The product is taken in 64 bits, which leaves room for
    // large figures.
    for (std::uint64_t f = 0; f < faces; ++f)
        model.FaceList[f].Group = static_cast<std::uint32_t>(f * runCount / faces);
    return model;
}

void BM_ExportRuns(benchmark::State& state) {
    BenchFolder folder;
    OutputFileNames names;
    tools::FigureStats stats;
    if (!PrepareFigure(state, folder, names, stats)) return;
    // Loaded once outside the loop, since this benchmark times the export alone.
    SceneModel loaded;
    MemoryLog loadLog;
    LoadObjFile(names.obj, loaded, loadLog);
    const SceneModel withRuns = WithRuns(loaded, static_cast<std::uint32_t>(state.range(1)));
    const LightTable lights = OneLight();
    for (auto _ : state) {
        // Each export gets a fresh copy, so nothing it may change in the model reaches the next
        // iteration. The timer is stopped because copying a figure of this size would blur the
        // difference between run counts.
        state.PauseTiming();
        SceneModel model = withRuns;
        MemoryLog log;
        state.ResumeTiming();
        WriteOutputFiles(names, model, ExportSettings{}, lights, log);
    }
    state.counters["out_MB"] = static_cast<double>(OutputBytes(names)) / 1e6;
}

BENCHMARK(BM_Conversion)->Name("Conversion")->ArgName("faces")->Arg(200000)->Unit(benchmark::kMillisecond);
// The product gives six rows: one thread and all cores, each in the three forms.
BENCHMARK(BM_ConversionThreads)
    ->Name("ConversionThreads")
    ->ArgNames({"faces", "threads", "mesh2"})
    ->ArgsProduct({{200000}, {1, 0}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Name("ConversionFloor")->ArgName("faces")->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportRuns)
    ->Name("ExportRuns")
    ->ArgNames({"faces", "runs"})
    ->Args({200000, 120})
    ->Args({200000, 1000})
    ->Unit(benchmark::kMillisecond);

// True when the command line's --benchmark_filter mentions "2M".
bool FilterAsksForTwoMillion() {
    // The kernel lists the arguments here, each ended by a zero byte, which is why getline splits
    // at '\0'. This makes them readable before main has received argv. If the file cannot be
    // opened, the answer is false.
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    while (std::getline(cmdline, argument, '\0')) {
        // Only the form with the equals sign counts, and "2M" may stand anywhere in the filter.
        if (argument.starts_with("--benchmark_filter=") && argument.find("2M") != std::string::npos) return true;
    }
    return false;
}

// The initialiser runs before main, so the rows are registered by the time the benchmarks are
// started; the constant exists only to trigger it. The names end in 2M so that a filter of 2M
// selects them.
const bool kTwoMillionRegistered = [] {
    if (!FilterAsksForTwoMillion()) return false;
    benchmark::RegisterBenchmark("Conversion2M", BM_Conversion)
        ->Arg(2000000)
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ConversionThreads2M", BM_ConversionThreads)
        ->ArgNames({"faces", "threads", "mesh2"})
        ->ArgsProduct({{2000000}, {1, 0}, {0, 1, 2}})
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ConversionFloor2M", BM_Floor)
        ->Arg(2000000)
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ExportRuns2M", BM_ExportRuns)
        ->Args({2000000, 120})
        ->Args({2000000, 1000})
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace kestrin
