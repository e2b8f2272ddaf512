#include "core/export/output_names.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin {
namespace {

// The file name's letters beyond ASCII are spelled in ASCII; the folder, which POV-Ray is never
// given, stays as it is.
TEST(OutputNamesTest, DerivedNamesArePlainAsciiAndSaySo) {
    struct Case {
        const char* obj;
        const char* stem;  // of the four names
        bool noted;
    };
    // clang-format off
    const Case cases[] = {
        {"/home/u/man.obj", "/home/u/man", false},
        {"/home/j\xC3\xBCrgen/M\xC3\xBCller.obj", "/home/j\xC3\xBCrgen/Mueller", true},
        {"/m/Mod\xC3\xA8le 2.obz", "/m/Modele 2", true},
        {"/m/\xE6\x97\xA5\xE6\x9C\xAC.obj.gz", "/m/__", true},
        {"x\\\xC3\xA9t\xC3\xA9.obj", "x\\ete", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obj);
        const OutputFileNames names = DeriveOutputNames(c.obj);
        const std::string stem = c.stem;
        EXPECT_EQ(names.pov, stem + ".pov");
        EXPECT_EQ(names.geometryInclude, stem + ".inc");
        EXPECT_EQ(names.materialInclude, stem + "_mat.inc");
        EXPECT_EQ(names.udo, stem + ".udo");
        const std::string note = PlainAsciiNote(c.obj);
        EXPECT_EQ(note.empty(), !c.noted) << note;
        if (c.noted) {
            const std::string named = stem.substr(stem.rfind('/') + 1);
            EXPECT_EQ(note.rfind(std::string(c.obj) + ": the output files and the object are named " + named, 0), 0u)
                << note;
        }
    }
}

// The scene by its file name, the includes by the names the scene's include lines give them.
TEST(OutputNamesTest, TheFirstNamePovrayCannotOpenIsFound) {
    struct Case {
        const char* pov;
        const char* inc;
        const char* mat;
        const char* udo;
        const char* unopenable;  // its role; empty for none
    };
    // clang-format off
    const Case cases[] = {
        {"/m/a.pov", "/m/a.inc", "/m/a_mat.inc", "/m/a.udo", ""},
        {"/m\xC3\xBC/a.pov", "/m\xC3\xBC/a.inc", "/m\xC3\xBC/a_mat.inc", "/m/\xC3\xBC.udo", ""},  // folders, Moray's file
        {"/m/\xC3\xBC.pov", "/m/a.inc", "/m/a_mat.inc", "/m/a.udo", "scene file"},
        {"/m/a.pov", "/m/b/\xC3\xBC.inc", "/m/a_mat.inc", "/m/a.udo", "geometry include file"},
        {"/m/a.pov", "/m/a.inc", "/\xC3\xBC/a_mat.inc", "/m/a.udo", "material include file"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unopenable);
        const OutputFileNames names{"/m/a.obj", c.pov, c.inc, c.mat, c.udo};
        const OutputFileRole* role = UnopenableOutput(names);
        EXPECT_EQ(role == nullptr ? std::string_view() : role->role, c.unopenable);
    }
}

}  // namespace
}  // namespace kestrin
