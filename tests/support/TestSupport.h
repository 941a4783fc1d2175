#pragma once

#include <QString>
#include <QStringList>

namespace kinoloom::test {

// Folder of the checked-in test helpers (fake tools, LUTs, scripts).
QString supportDir();

// Writes `bytes` to `path`, creating parent folders; fails the calling test on error.
bool writeFile(const QString &path, const QByteArray &bytes);

QByteArray readFile(const QString &path);

// The names in `folder`, hidden ones too, in order.
QStringList entries(const QString &folder);

// An FFmpeg command written as one line, none of its words holding a space.
QStringList words(const char *command);

// A folder name that breaks every unescaped use in a filter graph or a shell.
inline const QString awkwardName = QStringLiteral("Dad's trip: day 1, [a]; b");

// Renames the file or folder at `path` to `name`, in bytes as the file system keeps them, which
// need not be UTF-8 (Latin-1 "é" is 0xE9, as in archives from older systems). Returns the path Qt
// reads for it, each byte it cannot decode as U+FFFD: what a folder listing, a file panel or a
// dropped URL hands over. Empty when the rename fails.
QString renameToBytes(const QString &path, const QByteArray &name);
// Removes `folder` and all it holds by the bytes of their names: QTemporaryDir removes by the names
// Qt reads, so a name that is not UTF-8 (renameToBytes) stays behind, and so does its folder.
void removeByBytes(const QString &folder);

// A low-space message with the system temporary disk's free amount blanked: other processes write
// to that disk between the session's reading and the test's, so the amount may differ by a few MB.
QString withSteadyTemporaryDisk(const QString &message);

} // namespace kinoloom::test
