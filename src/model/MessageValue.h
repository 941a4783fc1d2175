#pragma once

#include <QString>

namespace kinoloom {

// `text` as a sentence quotes it: a file name, a path, a clip's name, a value read from a file.
// Such a value may come from anywhere (a hand-edited or damaged document, a name copied from
// another system) and be of any length or hold line breaks; quoted whole, a 5 MB value made a
// 5 MB message and a line break a message of several lines. The value is put on one line
// (oneLine) and, when longer than `messageValueLength` user-perceived characters, its middle
// gives way to an ellipsis, so that both its start and its end (a file's extension) still show.
// A short value comes back as oneLine gives it.
inline constexpr qsizetype messageValueLength = 80;
QString messageValue(const QString &text);

} // namespace kinoloom
