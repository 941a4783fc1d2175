#pragma once

#include <QIODevice>
#include <QString>

#include <optional>

namespace kinoloom::CubeLUT {

// What keeps FFmpeg's lut3d filter from reading `file` as a LUT in the .cube format, worded as
// the end of a sentence ("it is a 1D LUT (LUT_1D_SIZE), ..."); none when lut3d reads it. Reads
// from the device's position on, as far as lut3d would.
//
// lut3d (FFmpeg 5.1) reads the file line by line, 511 bytes at most at a time, ignores
// everything before a line that starts with "LUT_3D_SIZE", takes the size from the text after
// that word as strtol does (2 to 256), then wants size³ entries of three numbers as scanf's
// "%f %f %f" reads them, between which blank lines, comments, TITLE lines and DOMAIN_MIN /
// DOMAIN_MAX lines of three numbers may stand; whatever follows the last entry is ignored. This
// follows the same rules, so that a LUT refused here is one the render could not use, and the
// other way round; a .cube with a 1D table, which lut3d cannot apply, is named as one.
std::optional<QString> problem(QIODevice &file);

} // namespace kinoloom::CubeLUT
