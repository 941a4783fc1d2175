/*
 * File-system helpers that turn failures into FileError: reading, creating folders, atomic writes,
 * renames and copies through a temporary. A guard removes a completed job's folder when it is
 * destroyed. Each failure carries the system's reason text, from Qt's errorString, std::error_code
 * or strerror.
 */
#include "model/FileOperations.h"

#include "model/FileError.h"
#include "model/MessageValue.h"
#include "model/Removal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace kinoloom {

// A negative maximum reads the whole file; otherwise at most maximum bytes are read, and a shorter
// file is returned as it is.
QByteArray readFileBytes(const QString &path, qint64 maximum)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("read"), path, file.errorString());
    const QByteArray bytes = maximum < 0 ? file.readAll() : file.read(maximum);
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("read"), path, file.errorString());
    return bytes;
}

// An existing folder is accepted.
void createFolder(const QString &path)
{
    std::error_code error;
    const std::filesystem::path folder(QFile::encodeName(path).toStdString());
    std::filesystem::create_directories(folder, error);
    if (error)
        throw FileError(QStringLiteral("create the folder"), path, QString::fromStdString(error.message()));
    // create_directories reports no error when a file of that name is already there.
    if (!std::filesystem::is_directory(folder, error))
        throw FileError(QStringLiteral("create the folder"), path, QStringLiteral("a file of that name exists"));
}

// A target outside base is made by createFolder, without the per-level check. Inside base, for
// example base /w and path /w/a/b, mkdir runs on /w/a and then /w/a/b. A level that already exists
// passes only if stat, following links, finds a folder.
void createFolderWithin(const QString &base, const QString &path)
{
    const QString top = QDir::cleanPath(QFileInfo(base).absoluteFilePath());
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString action = QStringLiteral("create the folder");
    const auto isFolder = [](const QString &folder) {
        struct stat attributes = {};
        return ::stat(QFile::encodeName(folder).constData(), &attributes) == 0 && S_ISDIR(attributes.st_mode);
    };
    if (target != top && !target.startsWith(top + QLatin1Char('/'))) {
        createFolder(path);
        return;
    }
    if (!isFolder(top))
        throw FileError(action, path,
                        QStringLiteral("the folder it belongs in, “%1”, is no longer there").arg(messageValue(top)));
    // One level at a time: should `base` go meanwhile, the next level fails instead of making it.
    QString folder = top;
    // When target equals top, the split gives one empty name, so the only pass finds top itself
    // already there.
    for (const QString &name : target.mid(top.size() + 1).split(QLatin1Char('/'))) {
        folder += QLatin1Char('/') + name;
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0)
            continue;
        const int error = errno;
        if (error != EEXIST)
            throw FileError(action, path, systemReason(error));
        if (!isFolder(folder))
            throw FileError(action, path, QStringLiteral("a file of that name exists"));
    }
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes through QSaveFile, so the file at path is replaced only by a successful commit. On a
// short write, the error text is taken before cancelWriting and then thrown.
void writeFileAtomically(const QString &path, const QByteArray &bytes, const QString &action)
{
    QSaveFile file(path);
    // Unbuffered: Qt 6.4's QSaveFile commits even when the flush of its buffer at commit fails,
    // so a small text cut short by a full disk would replace the whole file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError(action, path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileError(action, path, reason);
    }
    if (!file.commit())
        throw FileError(action, path, file.errorString());
}

// std::rename replaces an existing target; the error names the destination and uses systemReason()
// without an error number.
void renameFile(const QString &from, const QString &to, const QString &action)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw FileError(action, to, systemReason());
}

// Copies to destination + ".partial" and renames that over destination, so destination never holds
// a partial copy. An old .partial is overwritten. On failure the temporary is removed and the
// error names the source.
void copyFileThroughTemporary(const QString &source, const QString &destination)
{
    const std::filesystem::path temporary(QFile::encodeName(destination + QStringLiteral(".partial")).toStdString());
    std::error_code error;
    std::filesystem::copy_file(QFile::encodeName(source).toStdString(), temporary,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (!error)
        std::filesystem::rename(temporary, QFile::encodeName(destination).toStdString(), error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw FileError(QStringLiteral("copy"), source, QString::fromStdString(error.message()));
    }
}

JobFolderGuard::JobFolderGuard(QString folder)
    : m_folder(std::move(folder))
{
}

// Removes the folder only when m_completed is set, so an unfinished job's folder stays. A
// FileError from removal is swallowed, keeping the destructor from throwing.
JobFolderGuard::~JobFolderGuard()
{
    if (!m_completed)
        return;
    try {
        removeEntry(m_folder);
    } catch (const FileError &) {
        // What is left of a completed job is of no use to anyone; it goes with the cache.
    }
}

} // namespace kinoloom
