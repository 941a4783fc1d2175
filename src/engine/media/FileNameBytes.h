#pragma once

#include <QByteArray>
#include <QString>

namespace kinoloom::FileNameBytes {

// Qt holds a path as text and turns it back into bytes as UTF-8, whatever the locale (Qt 6 on
// Linux; measured with LANG unset, C, C.UTF-8, en_US.UTF-8 and en_US.ISO-8859-1 alike). A name
// whose bytes are not UTF-8, as names copied from older systems often are (Latin-1 "é" is the
// byte 0xE9), comes out of a folder listing, a file panel or a dropped URL with U+FFFD in their
// place, and that text names no file: such a file cannot be probed, copied or rendered.
// Kinoloom refuses it, naming the name as the problem, rather than storing a path that opens
// nothing.

// Whether Qt holds the file-system name `bytes` exactly, so that the path made from it opens
// the file again.
bool held(const QByteArray &bytes);

// The sentence for a file (or, with `isFolder`, a folder) called `name` in `folder` whose name
// Qt does not hold: what is wrong and what to do.
QString unheldNameMessage(const QString &name, const QString &folder, bool isFolder);

// Throws StudioError with that sentence when nothing is at `path` because one of its
// components came from a name Qt does not hold (the folder it stands in lists a name that Qt
// reads as that component); returns otherwise, also when the file is just not there.
void requireHeld(const QString &path);

} // namespace kinoloom::FileNameBytes
