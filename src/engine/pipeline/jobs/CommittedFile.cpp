/*
 * Names a committed file's partial and key files, commits a finished partial under its key, and
 * checks whether a committed file matches a wanted key.
 */
#include "engine/pipeline/jobs/CommittedFile.h"

#include "engine/pipeline/jobs/CompleteFile.h"
#include "model/FileError.h"
#include "model/FileOperations.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kinoloom::committedFile {

namespace {

QString withoutExtension(const QString &file)
{
    // Only ".mkv" is dropped: "a.mkv" gives "a", but "a.mov" stays whole, giving
    // "a.mov.partial.mkv".
    return file.endsWith(QStringLiteral(".mkv")) ? file.chopped(4) : file;
}

} // namespace

QString partialOf(const QString &file)
{
    return withoutExtension(file) + QStringLiteral(".partial.mkv");
}

QString keyOf(const QString &file)
{
    return withoutExtension(file) + QStringLiteral(".key");
}

void commit(const QString &file, const QString &key)
{
    // A missing file is fine; removing first keeps an older file from sitting beside the new key.
    if (::unlink(QFile::encodeName(file).constData()) != 0 && errno != ENOENT)
        throw FileError(QStringLiteral("remove"), file, systemReason());
    writeFileAtomically(keyOf(file), key.toLatin1() + '\n');
    renameFile(partialOf(file), file, QStringLiteral("save"));
}

bool holds(const QString &file, const QString &key, qint64 minimumBytes)
{
    struct stat attributes = {};
    // Size must be strictly above minimumBytes, so a minimum of 0 still rejects an empty file.
    if (::stat(QFile::encodeName(file).constData(), &attributes) != 0 || !S_ISREG(attributes.st_mode)
        || qint64(attributes.st_size) <= minimumBytes) {
        return false;
    }
    QFile keyFile(keyOf(file));
    if (!keyFile.open(QIODevice::ReadOnly))
        return false;
    // A key is a few dozen characters; anything longer is not one of ours.
    if (QString::fromLatin1(keyFile.read(1024)).trimmed() != key)
        return false;
    // Matching size and key can still hide a file cut short.
    return completeMatroska(file);
}

} // namespace kinoloom::committedFile
