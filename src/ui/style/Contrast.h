#pragma once

#include <QColor>

namespace kinoloom {

// How far apart two colours read, as the Web Content Accessibility Guidelines measure it: from 1
// (the same) to 21 (black on white). Text wants at least minimumTextContrast against what lies
// behind it.
inline constexpr double minimumTextContrast = 4.5;

// The relative luminance of an sRGB colour, 0 (black) to 1 (white); alpha is not read.
double relativeLuminance(const QColor &colour);
double contrastRatio(const QColor &first, const QColor &second);

// `colour` mixed toward white where it is lighter than `background`, else toward black, by the
// least that reads at `ratio` against it (within a step of 1/64 of the way); unchanged where it
// does already. White or black where nothing between does.
QColor readableOn(const QColor &colour, const QColor &background, double ratio);

} // namespace kinoloom
