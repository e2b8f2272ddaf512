// Files picked by mistake: an archive, a picture, a Poser scene or binary data given as the model
// (or as the scene) is refused with an error naming the file and saying what it is; text that
// merely looks odd still loads.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/import/foreign_file.h"
#include "core/import/poser_camera_reader.h"
#include "core/import/poser_light_reader.h"
#include "core/text/kestrin_error.h"
#include "obj_test_helpers.h"
#include "support/expect_error.h"

namespace kestrin::test {
namespace {

using namespace std::string_literals;

std::string LittleEndian(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Bytes of a simple generator, the same on every run: compressed or encrypted data looks like this.
std::string RandomBytes(std::size_t count) {
    std::string bytes;
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string Utf16LittleEndian(std::string_view text) {
    std::string bytes;
    for (const char c : text) bytes += std::string{c, '\0'};
    return bytes;
}

const std::string kPoserStart = "{\n\nversion\n\t{\n\tnumber 4.01\n\t}\n\ncamera MAIN_CAMERA\n\t{\n\t}\n}\n";
const std::string kBitmap = "BM" + LittleEndian(70) + LittleEndian(0) + LittleEndian(54) + LittleEndian(40) +
                            LittleEndian(1) + LittleEndian(1) + std::string(28, '\0');

// The identification of a 64-bit little-endian ELF file; the type field follows at byte 16.
const std::string kElfStart =
    "\x7f"
    "ELF\x02\x01\x01"s +
    std::string(9, '\0');

std::string NulTable() {
    std::string text = "\0\x01\0\x02\0\0j\n\0f\0\nP\n"s;
    for (int i = 0; i < 80; ++i) text += "application/x-entry-" + std::to_string(i) + " text/plain\n";
    return text + "v 1 2 3\n";
}
const std::string kNulTable = NulTable();

struct Foreign {
    const char* name;
    std::string bytes;
    std::string_view what;
};

const Foreign kForeignFiles[] = {
    // A compressed file is read unpacked, and what it holds is judged.
    {"gzip-compressed PNG", Gzip("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0"s),
     "gzip-compressed; unpacked, it is a PNG image"},
    {"gzip-compressed twice", Gzip(Gzip("v 0 0 0\n")), "gzip-compressed; unpacked, it is gzip-compressed"},
    {"gzip-compressed binary", Gzip(RandomBytes(4096)), "gzip-compressed; unpacked, it is binary data"},
    {"zip", "PK\x03\x04\x14\0\0\0\x08\0"s + RandomBytes(200), "a ZIP archive"},
    {"empty zip", "PK\x05\x06"s + std::string(18, '\0'), "a ZIP archive"},
    {"xz",
     "\xfd"
     "7zXZ\0\0\x04"s +
         RandomBytes(100),
     "xz-compressed"},
    {"bzip2", "BZh91AY&SY" + RandomBytes(100), "bzip2-compressed"},
    {"PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0f 9 9 9\n"s, "a PNG image"},
    {"JPEG", "\xff\xd8\xff\xe0\0\x10JFIF\0\x01"s + RandomBytes(100), "a JPEG image"},
    {"BMP", kBitmap, "a BMP image"},
    {"TIFF, Intel order", "II*\0\x08\0\0\0"s + RandomBytes(50), "a TIFF image"},
    {"TIFF, Motorola order", "MM\0*\0\0\0\x08"s + RandomBytes(50), "a TIFF image"},
    {"GIF", "GIF89a\x01\0\x01\0\x80\0\0"s, "a GIF image"},
    {"UTF-16 with its mark", "\xff\xfe"s + Utf16LittleEndian("v 0 0 0\nv 1 0 0\n"), "UTF-16 text"},
    {"UTF-16 without a mark", Utf16LittleEndian("v 0 0 0\nv 1 0 0\nf 1 2 1\n"), "UTF-16 text"},
    {"random bytes", RandomBytes(4096), "binary data"},
    {"NUL-heavy binary with text in it", std::string(3000, '\0') + "name " + std::string(3000, '\0') + "\x01\x02",
     "binary data"},
    {"a single NUL", "\0"s, "binary data"},
    {"ELF executable", kElfStart + "\x02\0"s + std::string(48, '\0'), "an ELF executable, not"},
    {"ELF shared object with OBJ-like lines in it", kElfStart + "\x03\0\n\nf 1 2 3\nv 0 0 0\n"s + RandomBytes(300),
     "an ELF executable or shared library"},
    {"ELF object file, big-endian",
     "\x7f"
     "ELF\x02\x02\x01"s +
         std::string(9, '\0') + "\0\x01"s,
     "an ELF object file"},
    {"gzip-compressed ELF", Gzip(kElfStart + "\x03\0"s + RandomBytes(5000)),
     "gzip-compressed; unpacked, it is an ELF executable or shared library"},
    // A table of names, as a cache file holds: mostly text, with an OBJ-like line by chance far down.
    {"NULs in the first line, text after, a chance OBJ line far down", kNulTable, "binary data with no"},
};

void ExpectRefused(const std::string& path, std::string_view what, const std::function<void()>& read) {
    const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { read(); });
    EXPECT_EQ(error.File(), path);
    const std::string text = error.what();
    EXPECT_EQ(text.rfind(path + ": the file is ", 0), 0u) << text;
    EXPECT_NE(text.find(what), std::string::npos) << text;
}

TEST(NotAModel, ForeignFilesAreRefusedSayingWhatTheyAre) {
    std::vector<Foreign> models(std::begin(kForeignFiles), std::end(kForeignFiles));
    models.push_back({"Poser scene", kPoserStart, "a Poser scene file, not a Wavefront OBJ model"});
    models.push_back(
        {"Poser scene with CR LF and a mark", "\xEF\xBB\xBF{\r\n\r\nVersion\r\n{\r\n", "a Poser scene file"});
    for (const Foreign& c : models) {
        SCOPED_TRACE(c.name);
        LoadedObj loaded;
        ExpectRefused(loaded.dir.File("model.obj"), c.what, [&] { LoadInline(loaded, c.bytes); });
        EXPECT_TRUE(loaded.model.VertexList.empty());
        EXPECT_TRUE(loaded.model.MaterialList.empty());
    }
    for (const Foreign& c : kForeignFiles) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("scene.pz3");
        WriteFile(path, c.bytes);
        ExpectRefused(path, c.what, [&] { ImportPoserCamera(path); });
        ExpectRefused(path, c.what, [&] { ImportPoserLights(path); });
    }
}

// Text that starts like one of the formats above, or holds stray codes among OBJ lines, is read.
TEST(NotAModel, OddTextStillLoads) {
    struct Case {
        const char* name;
        std::string obj;
        std::size_t vertices;
    };
    // clang-format off
    const Case cases[] = {
        {"letters of a signature", "BM is no keyword\nPK\nGIF\nv 0 0 0\n", 1},
        {"a BMP's letters and zeros without its header", "BM" + std::string(16, '\0') + "\nv 0 0 0\n", 1},
        {"a { line that starts no Poser file", "{\nv 0 0 0\n}\n", 1},
        {"bytes above 127", "# \xc4pfel \xe9t\xe9\ng \xd6pfel\nv 0 0 0\n", 1},
        {"binary bytes among OBJ lines", "\x01\x02\x03\x04\x05\x06\nv 0 0 0\n\x07\x08\n", 1},
        {"NULs padding an OBJ file", "v 0 0 0\nv 1 1 1\n" + std::string(500, '\0'), 2},
        {"a mark and nothing", "\xEF\xBB\xBF", 0},
        {"NULs in the first line, OBJ lines right after", "\0\xff\xfe\x01\n\x02\x03\nv 0 0 0\n"s, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedObj loaded;
        LoadInline(loaded, c.obj);
        EXPECT_EQ(loaded.model.VertexList.size(), c.vertices);
    }

    // A model given as the scene is text, read for a camera it does not have.
    TempDir dir;
    const std::string path = dir.File("model.pz3");
    WriteFile(path, "v 0 0 0\nf 1 1 1\n");
    EXPECT_FALSE(ImportPoserCamera(path).HasBlock);
    EXPECT_TRUE(ImportPoserLights(path).empty());
}

// The programs and libraries of this very system, plain and packed.
TEST(NotAModel, ProgramsAndLibrariesAreRefusedAsSuch) {
    TempDir dir;
    for (const char* program : {"/bin/ls", "/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib/x86_64-linux-gnu/libc.so.6"}) {
        std::ifstream file(program, std::ios::binary);
        if (!file) continue;
        SCOPED_TRACE(program);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        SceneModel model;
        MemoryLog log;
        ExpectRefused(program, "an ELF executable or shared library", [&] { LoadObjFile(program, model, log); });
        const std::string packed = dir.File("program.obz");
        WriteFile(packed, Gzip(bytes));
        ExpectRefused(packed, "gzip-compressed; unpacked, it is an ELF", [&] { LoadObjFile(packed, model, log); });
    }
}

bool HasNoGeometryWarning(const MemoryLog& log) {
    for (const std::string& text : log.Texts()) {
        if (text.find("no geometry") != std::string::npos) return true;
    }
    return false;
}

TEST(NotAModel, NoVertexAndNoFaceLoadsWithAWarning) {
    struct Case {
        const char* name;
        std::string obj;
        bool warned;
    };
    // clang-format off
    const Case cases[] = {
        {"empty file", "", true},
        {"blank lines and comments", "\n\r\n  \n# nothing\n", true},
        {"only materials", "mtllib none.mtl\nusemtl skin\ng body\n", true},
        {"normals but no vertex", "vn 0 0 1\nvt 0 0\n", true},
        {"one vertex", "v 0 0 0\n", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedObj loaded;
        LoadInline(loaded, c.obj);
        EXPECT_EQ(HasNoGeometryWarning(loaded.log), c.warned) << testing::PrintToString(loaded.log.Texts());
    }
    LoadedObj loaded;
    LoadInline(loaded, "");
    bool named = false;
    for (const std::string& text : loaded.log.Texts()) named = named || text.find(loaded.objPath) != std::string::npos;
    EXPECT_TRUE(named);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The address space of the process, in bytes, from /proc; 0 when unknown.
std::uint64_t AddressSpaceBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages)) return 0;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Loads in a child whose address space is held to 64 MB more than it uses: the face of ten million
// corners needs 120 MB. The child's exit code tells what the load did.
TEST(NotAModel, OutOfMemoryNamesTheFileAndItsSize) {
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
    LoadedObj loaded;
    loaded.objPath = loaded.dir.File("huge.obj");
    std::string face = "v 0 0 0\nf";
    face.reserve(20'000'010);
    for (int i = 0; i < 10'000'000; ++i) face += " 1";
    face += "\n";
    WriteFile(loaded.objPath, face);
    const std::uint64_t used = AddressSpaceBytes();
    if (used == 0) GTEST_SKIP() << "no /proc/self/statm to measure the address space";
    std::string().swap(face);

    enum Outcome { kRefused = 0, kWrongText = 1, kBadAlloc = 2, kLoaded = 3, kOther = 4 };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{used + (64u << 20), used + (64u << 20)};
        ::setrlimit(RLIMIT_AS, &limit);
        int outcome = kLoaded;
        try {
            LoadObjFile(loaded.objPath, loaded.model, loaded.log);
        } catch (const KestrinError& error) {
            const std::string expected = "not enough memory to read " + loaded.objPath + " (20 MB)";
            outcome = std::string(error.what()).find(expected) != std::string::npos && error.Kind() == ErrorKind::Read
                          ? kRefused
                          : kWrongText;
        } catch (const std::bad_alloc&) {
            outcome = kBadAlloc;
        } catch (...) {
            outcome = kOther;
        }
        ::_exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kRefused);
}

}  // namespace
}  // namespace kestrin::test
