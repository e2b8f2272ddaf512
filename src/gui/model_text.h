#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace kestrin {

// The model holds 8-bit text: UTF-8 from the keyboard, but material names and paths read from
// old files may be Latin-1. Invalid UTF-8 is shown as Latin-1 rather than as replacement marks.
QString ToQt(std::string_view text);
std::string ToModel(const QString& text);

// Paths go through the file system's own encoding.
QString PathToQt(const std::string& path);
std::string PathToModel(const QString& path);

// Captions of buttons and tabs: a "&" is shown, not taken as a shortcut marker.
QString EscapeMnemonic(QString text);

}  // namespace kestrin
