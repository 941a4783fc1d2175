#pragma once

#include <QColor>
#include <QPalette>

namespace kinoloom {

// The orange of warnings, readable on the canvas of either appearance.
QColor warningColour(const QPalette &palette);

} // namespace kinoloom
