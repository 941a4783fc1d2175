#pragma once

#include <QString>

namespace kinoloom {

// `text` as it is shown where it has one line: a stage, a tile, a row, a sentence that names a
// file. A file name may hold any character but "/" and NUL, and one with a line break or a tab
// would otherwise break the line, or hide in it. Each control character becomes one visible
// character in its place, so positions in the text stay where they were: a line break (line
// feed, carriage return, U+0085, U+2028, U+2029) "↵", a tab a space, any other C0 control or
// DEL its picture ("␀", "␛", "␡") and any other C1 control "�". Text without control characters
// comes back unchanged, so applying it twice changes nothing more.
QString oneLine(const QString &text);

} // namespace kinoloom
