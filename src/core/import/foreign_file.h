#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/text_file.h"

namespace kestrin {

// What a reader takes: the OBJ reader a model, the camera and light readers a Poser scene.
enum class ExpectedText { kObjModel, kPoserScene };

// How many bytes from the start of a file RefuseForeignFile looks at: of a compressed one, those
// judged before the rest is unpacked.
inline constexpr std::size_t kForeignHeadSize = kJudgedHeadSize;

// What the first bytes of a file show it to be when it is surely not the text expected: "a PNG
// image", "gzip-compressed", "a Poser scene file", "binary data with no OBJ line", with what the
// user can do about it; empty when the file may be read. The readers read odd text leniently, so
// only what no exporter writes is named here.
std::string DescribeForeignContent(std::string_view head, ExpectedText expected);

// Throws KestrinError (ErrorKind::Read) naming the file and saying what it is, when its start
// (unpacked, for a compressed file) shows it is no file of the expected kind.
void RefuseForeignFile(const TextFile& file, ExpectedText expected);

// options with the unpacked head of a compressed file judged as RefuseForeignFile judges it, before
// the rest is unpacked: a compressed program or a bomb of zeros is refused at its first bytes.
TextFileOptions JudgingUnpackedHead(TextFileOptions options, const std::string& path, ExpectedText expected);

// The KestrinError for running out of memory while reading path: "not enough memory to read
// FILE (N MB)", N the file's size.
[[noreturn]] void ThrowOutOfMemory(const std::string& path);

}  // namespace kestrin
