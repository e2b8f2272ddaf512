#include "gui/theme_colors.h"

#include <algorithm>
#include <cmath>

namespace kestrin {
namespace {

// What text needs to read against its background.
constexpr double kReadableContrast = 4.5;
// Luminance where black and white contrast equally with a background: below it text is lightened.
constexpr double kEvenLuminance = 0.179;
constexpr double kLightnessStep = 0.02;

double Linear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

}  // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
    const double a = Luminance(first);
    const double b = Luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background) {
    if (ContrastRatio(wanted, background) >= kReadableContrast) return wanted;
    const QColor hsl = wanted.toHsl();
    const double step = Luminance(background) < kEvenLuminance ? kLightnessStep : -kLightnessStep;
    // White on a dark background and black on a light one both reach the contrast, so this ends.
    for (double lightness = hsl.lightnessF();; lightness += step) {
        const QColor candidate =
            QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), static_cast<float>(std::clamp(lightness, 0.0, 1.0)));
        if (ContrastRatio(candidate, background) >= kReadableContrast || lightness <= 0.0 || lightness >= 1.0)
            return candidate.toRgb();
    }
}

QColor LogForeground(const LogColor& color, const QPalette& palette) {
    const QColor background = palette.color(QPalette::Base);
    if (color.red == color.green && color.green == color.blue) return palette.color(QPalette::Text);
    return ReadableOn(QColor(color.red, color.green, color.blue), background);
}

}  // namespace kestrin
