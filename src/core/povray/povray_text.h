#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

// Every name from the model's files reaches a POV-Ray file through these functions. What POV-Ray 3.7
// does with the text, found by running it:
// - A string literal ends at the first `"` that no `\` pairs with; a `\` always pairs with the
//   character after it, so a name ending in `\` swallows the closing quote.
// - A literal standing alone as a file name (#include, image_map, bump_map) is opened as written,
//   only `\"` becoming `"`: `"a\\b"` opens a\\b. Inside concat() the escapes are read (`\\`, `\"`,
//   `\'`, `\a \b \f \n \r \t \v`, `\uXXXX`), and any other escape stops the parse.
// - A literal holds at most 255 characters as written ("String too long").
// - A byte above 127 becomes a blank, in a literal and in a \u escape alike, so POV-Ray 3.7 opens no
//   such name; a NUL cuts the string. Other control bytes, `#`, `//`, `/*` and braces are plain text
//   inside a literal.
// - A // comment ends at LF or at CR, and at nothing else.

// A file name as a POV-Ray string that opens exactly that file: the plain literal where one does
// (every ordinary name), else concat() of escaped literals of at most 255 characters each.
std::string PovFileNameString(std::string_view fileName);

// The name an #include line gives includeFile, for POV-Ray run in the scene file's folder: POV-Ray 3.7
// opens every include from the folder it runs in (then its library paths), an include that another
// include names too, never from the including file's folder. The file name alone when the include
// lies beside the scene, else the path from the scene's folder (symbolic links resolved, as ".."
// is by the system), else the absolute path.
std::string IncludeFileName(std::string_view sceneFile, std::string_view includeFile);

// A name as it follows an option letter on POV-Ray's command line ("+I", "+O", "+L"); nothing when
// no spelling holds it. POV-Ray 3.7 reads each argument as option text, whatever the shell did: a
// blank, tab, ";", "=", "#", "'", "[", a double quote or a control character in a bare name fails
// ("Failed to parse command-line option"). Within double quotes every one of them is taken as it
// stands (a trailing "\" too), and so is a double quote within single quotes; a name with both
// quote marks has no spelling, and none is tried, since an early quote would end the name and
// make the rest options. Found by running it.
std::optional<std::string> PovrayOptionName(std::string_view name);

// POV-Ray can be given folder as a library path (+L): not empty, no byte above 127 or NUL (POV-Ray
// 3.7 opens nothing by such a name), and a spelling its command line holds.
bool PovrayTakesLibraryPath(std::string_view folder);

// Text for the rest of a // comment line: CR and LF become blanks.
void AppendPovCommentText(std::string& out, std::string_view text);

// POV-Ray 3.7 can open a file of this name: no byte above 127 and no NUL in it.
bool PovrayCanOpenName(std::string_view fileName);

// The image type keywords POV-Ray 3.7 here can read.
bool PovrayReadsImageType(std::string_view typeKeyword);

// Whether the material include keeps the folders of the stored image names. Copied images lie beside
// the scene under their own names, so with copying every folder part is dropped.
enum class ImageFolders { Keep, Drop };

// The name the material include writes for a stored image file name: the last extension dropped,
// then everything up to the last "\" or ":" (a forward slash stays; on this system it is a folder),
// and with ImageFolders::Drop up to the last "/" too.
std::string_view PovrayImageBaseName(std::string_view storedName, ImageFolders folders = ImageFolders::Keep);

// Why the material include leaves a map out although it is switched on.
enum class ImageMapProblem {
    None,            // written
    NoName,          // nothing left of the name but "", "." or "..": no file to open
    UnreadableType,  // a type keyword POV-Ray 3.7 reads no image by
    UnopenableName,  // a name POV-Ray 3.7 cannot open
};

// The one rule the material include and the texture check share: what keeps a switched-on map out.
// An empty type keyword is written as none, and POV-Ray guesses the type.
ImageMapProblem PovrayImageMapProblem(std::string_view storedName, std::string_view typeKeyword,
                                      ImageFolders folders = ImageFolders::Keep);

}  // namespace kestrin
