/*
 * Picks the warning orange by whether the palette's window colour is dark or light.
 */
#include "ui/inspector/Tones.h"

namespace kinoloom {

namespace {

bool isDark(const QPalette &palette)
{
    // Lightness runs 0–255; below 128 counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

QColor warningColour(const QPalette &palette)
{
    return isDark(palette) ? QColor(255, 159, 10) : QColor(196, 98, 0);
}

} // namespace kinoloom
