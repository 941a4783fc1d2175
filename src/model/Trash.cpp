/*
 * Moves a path to the trash with QFile::moveToTrash and accepts the move only when the trashed
 * location comes back absolute. A relative location means the item went under "files" in the
 * current directory; the code then moves it back, removes the matching .trashinfo and any "files"
 * or "info" folder the move made, and throws.
 */
#include "model/Trash.h"

#include "model/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace kinoloom {

void moveToTrash(const QString &path)
{
    // Whether "files" and "info" already existed is recorded before the move, so only folders the
    // move itself made are removed afterwards.
    const QDir current = QDir::current();
    const bool hadFiles = QFileInfo::exists(current.filePath(QStringLiteral("files")));
    const bool hadInfo = QFileInfo::exists(current.filePath(QStringLiteral("info")));
    QString trashed;
    if (!QFile::moveToTrash(path, &trashed))
        throw FileError(QStringLiteral("move to the trash"), path, {});
    if (QFileInfo(trashed).isAbsolute())
        return;

    // Not in a trash at all: back where it was, with nothing left behind of the stray move.
    const QString stray = current.absoluteFilePath(trashed);
    // The outcome of moving the item back decides the message: when that fails, the message names
    // where the item now is.
    const bool restored = std::rename(QFile::encodeName(stray).constData(), QFile::encodeName(path).constData()) == 0;
    QFile::remove(
        current.filePath(QStringLiteral("info/") + QFileInfo(trashed).fileName() + QStringLiteral(".trashinfo")));
    // rmdir removes only an empty folder, so a "files" folder that still holds the item after a
    // failed move back stays.
    if (!hadFiles)
        current.rmdir(QStringLiteral("files"));
    if (!hadInfo)
        current.rmdir(QStringLiteral("info"));
    throw FileError(
        QStringLiteral("move to the trash"), path,
        restored ? QStringLiteral("the trash folder could not be set up")
                 : QStringLiteral("the trash folder could not be set up, and the file is now at “%1”").arg(stray));
}

} // namespace kinoloom
