/*
 * Tells when a path names nothing because Qt could not turn one of its names back into the file's
 * bytes, and words that as a refusal. requireHeld walks the absolute path one component at a time
 * with lstat. At the first missing component, it scans the parent folder's raw listing for a name
 * that decodes to that component but does not round-trip.
 */
#include "engine/media/FileNameBytes.h"

#include "model/MessageValue.h"
#include "model/StudioError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

namespace kinoloom::FileNameBytes {

namespace {

bool exists(const QString &path)
{
    struct stat status;
    // lstat does not follow links, so a dangling symbolic link still counts as present.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Whether `folder` lists a name that Qt does not hold and reads as `name`.
bool listsUnheldName(const QString &folder, const QString &name)
{
    DIR *directory = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened reports no match, so requireHeld then returns without
    // throwing.
    if (!directory)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(directory)) {
        const QByteArray bytes(entry->d_name);
        // Only names that fail the round trip count. A held name that decoded equal would be the
        // component itself, which lstat already found.
        if (!held(bytes) && QFile::decodeName(bytes) == name) {
            found = true;
            break;
        }
    }
    ::closedir(directory);
    return found;
}

} // namespace

bool held(const QByteArray &bytes)
{
    // Decodes and re-encodes the bytes. The result is equal only when no byte was lost along the
    // way.
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

QString unheldNameMessage(const QString &name, const QString &folder, bool isFolder)
{
    return QStringLiteral("“%1” in “%2” cannot be opened: the %3 name is not UTF-8 text, as names copied from older "
                          "systems often are, so its characters cannot be read. Rename the %3, for example in the "
                          "file manager, then try again.")
        .arg(messageValue(name), messageValue(folder), isFolder ? QStringLiteral("folder") : QStringLiteral("file"));
}

void requireHeld(const QString &path)
{
    // Qt reads every byte it does not hold as U+FFFD, so only such a path can have come from one.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A path without U+FFFD, or one that exists, needs no walk.
    if (!absolute.contains(QChar(QChar::ReplacementCharacter)) || exists(absolute))
        return;
    const QStringList components = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder = QStringLiteral("/");
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString &name = components.at(i);
        // The walk starts at "/" and extends the folder one existing component at a time.
        const QString next = QDir(folder).filePath(name);
        if (exists(next)) {
            folder = next;
            continue;
        }
        if (listsUnheldName(folder, name))
            throw StudioError(unheldNameMessage(name, folder, i + 1 < components.size()));
        // A missing component that no unheld name explains ends the walk quietly: the file is
        // simply absent.
        return;
    }
}

} // namespace kinoloom::FileNameBytes
