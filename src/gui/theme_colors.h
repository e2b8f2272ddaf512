#pragma once

#include <QColor>
#include <QPalette>

#include "core/text/progress_sink.h"

namespace kestrin {

// The contrast ratio of two colours by their relative luminance (1 to 21); text reads well from
// 4.5 up.
double ContrastRatio(const QColor& first, const QColor& second);

// The colour with its hue and saturation kept, made lighter or darker until it reads on the
// background; a colour that reads already comes back as it is.
QColor ReadableOn(const QColor& wanted, const QColor& background);

// How a line of the log is painted in this palette: black is the palette's text colour, the
// other colours are kept in hue and made readable on the log's background.
QColor LogForeground(const LogColor& color, const QPalette& palette);

}  // namespace kestrin
