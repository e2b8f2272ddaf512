#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/export/output_names.h"

namespace kestrin::test {

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// text as one gzip member, as gzip and Poser write it (level 0 stores it uncompressed).
std::string Gzip(std::string_view text, int level = 6);

// Every file below folder, by its path relative to it, with its bytes: compare two to see that a
// folder is as it was.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder);

// The same, with every symbolic link as "-> " and its text, no link followed: to see that nothing a
// link leads to was written through it.
std::map<std::string, std::string> FolderEntries(const std::filesystem::path& folder);

// A PNG file's signature and then text: bytes the texture copy takes for an image.
inline std::string ImageBytes(std::string_view text) { return std::string("\x89PNG\r\n\x1a\n") + std::string(text); }

// The names an export of model writes into folder, as "Load..." proposes them for folder/model.obj
// (model.pov, model.inc, model_mat.inc, model.udo); obj names the OBJ file when it lies elsewhere.
OutputFileNames OutputNamesIn(const std::filesystem::path& folder, std::string_view model, std::string_view obj = {});

// Expected output written with "\n" line ends, turned into the files' CR LF.
std::string Crlf(std::string_view text);

// The lines of a written file; a last line without its CR LF is marked "<no CR LF>".
std::vector<std::string> CrlfLines(const std::string& file);

std::string TestDataPath(std::string_view relative);   // tests/data/...
std::string RealWorldPath(std::string_view relative);  // shared real-world corpus
std::string CorpusPath(std::string_view relative);     // tests/data/corpus: the team's small corpus

// The shared real-world corpus lies beside the checkout, not in it: a clone alone has none.
bool RealWorldAvailable();
#define KESTRIN_REQUIRE_REALWORLD()                                                 \
    if (!::kestrin::test::RealWorldAvailable()) {                                   \
        GTEST_SKIP() << "the shared real-world corpus is not beside the checkout: " \
                     << ::kestrin::test::RealWorldPath("");                         \
    }

}  // namespace kestrin::test
