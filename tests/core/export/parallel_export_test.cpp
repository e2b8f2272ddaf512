// The files of a conversion are the same bytes whatever number of threads formats them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/export/export_driver.h"
#include "core/import/obj_reader.h"
#include "core/text/kestrin_error.h"
#include "figure_generator.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

OutputFileNames NamesIn(const fs::path& folder, const std::string& obj) {
    return test::OutputNamesIn(folder, "man", obj);
}

struct Converted {
    std::map<std::string, std::string> files;  // by file name
    std::vector<std::string> log;              // colour and text of each line
    std::string error;
};

// Into the same emptied folder each time, so the paths in the messages and the log are the same.
Converted Convert(SceneModel model, const std::string& obj, const ExportSettings& settings, unsigned threads,
                  const fs::path& folder, const ExportOptions& base = {}) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    const OutputFileNames names = NamesIn(folder, obj);
    LightTable lights;
    lights.AddLight();
    ExportOptions options = base;
    options.threads = threads;
    options.threadsFromFaces = 0;  // even the smallest model goes through the workers
    MemoryLog log;
    Converted result;
    try {
        WriteOutputFiles(names, model, settings, lights, log, options);
    } catch (const KestrinError& error) {
        result.error = error.what();
    }
    for (const LoggedLine& line : log.Lines()) {
        result.log.push_back(std::to_string(line.color.red) + "," + std::to_string(line.color.green) + "," +
                             std::to_string(line.color.blue) + " " + line.text);
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        result.files[entry.path().filename().string()] = test::ReadFile(entry.path().string());
    }
    return result;
}

struct Model {
    std::string label;
    std::string obj;
    SceneModel loaded;
};

// The generated figure: 120 runs of about 250 faces, each in a block of its own.
// The same faces in two runs: many blocks per run, long mesh2 lists.
// Every other face without normals, for computed normals and runs that mix smooth and flat faces.
// Faces dealt to 60 runs in turn, so each run's entries lie spread over the model.
// A larger figure in one run, too long for one worker to write whole: as it is, with runs that mix
// smooth and flat faces, and with texture seams.
// The bundled figure and the corpus's polygons.
class ParallelExport : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new test::TempDir;
        const std::string figure = folder_->File("figure.obj");
        tools::WriteFigure(figure, 30000);
        models_ = new std::vector<Model>;
        models_->push_back({"figure", figure, Load(figure)});

        Model twoRuns{"figure in two runs", figure, Load(figure)};
        twoRuns.loaded.GroupList.resize(2);
        for (std::size_t f = 0; f < twoRuns.loaded.FaceList.size(); ++f) {
            twoRuns.loaded.FaceList[f].Group = f < 9000 ? 0 : 1;
        }
        models_->push_back(twoRuns);

        Model someFlat{"figure, half without normals", figure, Load(figure)};
        for (std::size_t f = 0; f < someFlat.loaded.FaceList.size(); f += 2) {
            FaceRecord& face = someFlat.loaded.FaceList[f];
            face.HasNormals = 0;
            for (std::size_t c = face.FirstCorner; c < face.FirstCorner + face.CornerCount; ++c) {
                someFlat.loaded.Corners[c].Normal = 0;
            }
        }
        models_->push_back(someFlat);

        Model dealt{"figure dealt to 60 runs", figure, models_->front().loaded};
        dealt.loaded.GroupList.resize(60);
        for (std::size_t g = 0; g < dealt.loaded.GroupList.size(); ++g) {
            dealt.loaded.GroupList[g] = {"dealt_" + std::to_string(g),
                                         dealt.loaded.MaterialList[g % dealt.loaded.MaterialList.size()].Name};
        }
        for (std::size_t f = 0; f < dealt.loaded.FaceList.size(); ++f) {
            dealt.loaded.FaceList[f].Group = static_cast<std::uint32_t>(f % 60);
        }
        models_->push_back(dealt);

        const std::string large = folder_->File("large.obj");
        tools::WriteFigure(large, 40000);
        Model oneRun{"larger figure in one run", large, Load(large)};
        oneRun.loaded.GroupList.resize(1);
        for (FaceRecord& face : oneRun.loaded.FaceList) face.Group = 0;
        models_->push_back(oneRun);

        Model oneRunMixed{"larger figure in one run, every third face without normals", large, oneRun.loaded};
        for (std::size_t f = 0; f < oneRunMixed.loaded.FaceList.size(); f += 3) {
            oneRunMixed.loaded.FaceList[f].HasNormals = 0;
        }
        models_->push_back(oneRunMixed);

        // A corner here and there with a texture vertex of its own: the mesh2 lists the run's corners.
        Model oneRunSeams{"larger figure in one run, with texture seams", large, oneRun.loaded};
        for (std::size_t f = 0; f < oneRunSeams.loaded.FaceList.size(); f += 50) {
            Corner& corner = oneRunSeams.loaded.Corners[oneRunSeams.loaded.FaceList[f].FirstCorner];
            corner.TexCoord = corner.TexCoord % static_cast<std::int32_t>(oneRunSeams.loaded.TexCoordList.size()) + 1;
        }
        models_->push_back(oneRunSeams);

        for (const std::string& obj :
             {std::string(KESTRIN_SAMPLES) + "/figure.obj", std::string(KESTRIN_TEST_DATA) + "/corpus/ngon/ngon.obj"}) {
            models_->push_back({fs::path(obj).filename().string(), obj, Load(obj)});
        }
    }
    static void TearDownTestSuite() {
        delete models_;
        delete folder_;
    }

    static fs::path Out() { return folder_->Path() / "out"; }

    static SceneModel Load(const std::string& obj) {
        SceneModel model;
        MemoryLog log;
        LoadObjFile(obj, model, log);
        return model;
    }

    static test::TempDir* folder_;
    static std::vector<Model>* models_;
};

test::TempDir* ParallelExport::folder_ = nullptr;
std::vector<Model>* ParallelExport::models_ = nullptr;

TEST_F(ParallelExport, FilesAndLogAreTheSameAtAnyThreadCount) {
    struct Form {
        const char* label;
        bool mesh2;
        bool smooth;
        bool computeNormals;
        bool listed = false;
        unsigned blockTriangles = 0;
    };
    // clang-format off
    const Form forms[] = {
        {"mesh", false, true, false},
        {"mesh2", true, true, false},
        {"listed mesh2", true, true, false, true},
        {"flat", false, false, false},
        {"flat mesh2", true, false, false},
        {"computed normals", false, true, true},
        {"computed normals, mesh2", true, true, true},
        {"mesh2 blocks", true, true, false, false, 1000},
        {"computed normals, mesh2 blocks", true, true, true, false, 1000},
    };
    // clang-format on
    for (const Model& model : *models_) {
        for (const Form& form : forms) {
            ExportSettings settings;
            settings.Mesh2 = form.mesh2;
            settings.SmoothTriangles = form.smooth;
            settings.ComputeNormals = form.computeNormals;
            settings.Mesh2AsListed = form.listed;
            settings.Mesh2BlockTriangles = form.blockTriangles;
            const Converted one = Convert(model.loaded, model.obj, settings, 1, Out());
            ASSERT_EQ(one.error, "") << model.label << ", " << form.label;
            ASSERT_EQ(one.files.size(), 4u);
            for (const unsigned threads : {2u, 3u, 8u}) {
                const Converted many = Convert(model.loaded, model.obj, settings, threads, Out());
                const std::string where = model.label + ", " + form.label + ", " + std::to_string(threads) + " threads";
                EXPECT_EQ(many.error, "") << where;
                EXPECT_EQ(many.log, one.log) << where;
                ASSERT_EQ(many.files.size(), one.files.size()) << where;
                for (const auto& [name, text] : one.files) {
                    EXPECT_TRUE(many.files.at(name) == text) << where << ": " << name << " differs";
                }
            }
        }
    }
}

// A bad index far into the model fails in a worker: the message and the log are those of one
// thread, and nothing is left in the folder. So for a full disk under the workers' blocks.
TEST_F(ParallelExport, AFailureUnderTheWorkersLeavesNothingBehind) {
    const Model& figure = models_->front();
    SceneModel badIndex = figure.loaded;
    badIndex.Corners[badIndex.FaceList[25000].FirstCorner + 1].Vertex = 999999;
    SceneModel badIndexOneRun = models_->at(4).loaded;
    badIndexOneRun.Corners[badIndexOneRun.FaceList[35000].FirstCorner + 2].Vertex = 999999;
    SceneModel badNormal = figure.loaded;
    badNormal.Corners[badNormal.FaceList[29999].FirstCorner].Normal = -3;

    ExportOptions fullGeometry;
    fullGeometry.failingOutput = OutputKind::GeometryInclude;
    fullGeometry.failAfterBytes = 3'000'000;
    ExportOptions fullUdo;
    fullUdo.failingOutput = OutputKind::Udo;
    fullUdo.failAfterBytes = 500'000;

    struct Case {
        const char* label;
        const SceneModel* model;
        bool mesh2;
        ExportOptions options;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"bad vertex index", &badIndex, false, {}, "vertex index 999999 names no entry"},
        {"bad vertex index, mesh2", &badIndex, true, {}, "vertex index 999999 names no entry"},
        {"bad vertex index, mesh2 in one run", &badIndexOneRun, true, {}, "vertex index 999999 names no entry"},
        {"bad normal index", &badNormal, false, {}, "normal index -3 names no entry"},
        {"full disk in the geometry include", &figure.loaded, false, fullGeometry, "Cannot write file"},
        {"full disk in the UDO file", &figure.loaded, false, fullUdo, "Cannot write file"},
    };
    // clang-format on
    for (const Case& c : cases) {
        ExportSettings settings;
        settings.Mesh2 = c.mesh2;
        const Converted one = Convert(*c.model, figure.obj, settings, 1, Out(), c.options);
        ASSERT_NE(one.error.find(c.message), std::string::npos) << c.label << ": " << one.error;
        for (const unsigned threads : {2u, 8u}) {
            const Converted many = Convert(*c.model, figure.obj, settings, threads, Out(), c.options);
            EXPECT_EQ(many.error, one.error) << c.label;
            // A full disk strikes where a write happens to pass the limit, and the workers' blocks
            // are written at other moments than one thread's buffer: the log may end earlier or later.
            if (c.options.failingOutput == std::nullopt) {
                EXPECT_EQ(many.log, one.log) << c.label;
            }
            std::set<std::string> left;
            for (const auto& [name, text] : many.files) left.insert(name);
            EXPECT_TRUE(left.empty()) << c.label << ": " << left.size() << " files left, " << *left.begin();
        }
    }
}

}  // namespace
}  // namespace kestrin
