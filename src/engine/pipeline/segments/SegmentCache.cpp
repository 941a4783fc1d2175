/*
 * Finds, keeps and names rendered segment files. A segment is looked up first in the render cache
 * under its key, then, when allowed, in the folders of interrupted render jobs. A newly rendered
 * segment is hard-linked into the cache, or copied there when disk space and the cache budget
 * allow. A cache hit must be larger than a bound set by the segment's pixel format and must be a
 * complete Matroska file; anything else at the cache path is deleted so that the segment is
 * rendered again. Job folders hold segment-<index>.mkv files, whose partial and key companions are
 * named by committedFile.
 */
#include "engine/pipeline/Pipeline.h"

#include "engine/pipeline/jobs/CommittedFile.h"
#include "engine/pipeline/jobs/CompleteFile.h"
#include "engine/pipeline/jobs/RenderCache.h"
#include "engine/pipeline/segments/SegmentArguments.h"
#include "model/FileError.h"
#include "model/FileOperations.h"
#include "model/MessageValue.h"
#include "model/Removal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace kinoloom {

namespace {

// A cache file or a left-over segment this small is taken for a broken one. An 8-bit segment
// holds the same pictures in about half the bytes of a 16-bit one, so its bound is half as high;
// one in the film's 4:2:0 in about half of that again.
constexpr qint64 usableSize = 1'000'000;
// A usable file must be larger than this: 1,000,000 bytes for a 16-bit segment or an unknown
// format (nullopt), 500,000 for bgr0 and 250,000 for yuv420p.
qint64 usableBytes(const std::optional<QString> &pixelFormat)
{
    if (pixelFormat == SegmentArguments::filmPixelFormat)
        return usableSize / 4;
    return pixelFormat == SegmentArguments::eightBitPixelFormat ? usableSize / 2 : usableSize;
}
// 2 GiB that must stay free on the cache's volume once a copied file is kept.
constexpr qint64 freeSpaceMargin = 2'147'483'648;

// Converts to the local file-system encoding so that the POSIX calls below get the bytes the file
// system stores.
QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(nativePath(path).toStdString());
}

// Succeeds only where both paths are on one volume and the destination does not exist yet; a hard
// link takes no extra space.
bool hardLink(const QString &source, const QString &destination)
{
    return ::link(nativePath(source).constData(), nativePath(destination).constData()) == 0;
}

// stat follows a symbolic link, so this is the size of its target; nullopt when the path cannot be
// stat'ed, as for a missing file.
std::optional<qint64> fileSize(const QString &path)
{
    struct stat attributes = {};
    if (::stat(nativePath(path).constData(), &attributes) != 0)
        return std::nullopt;
    return qint64(attributes.st_size);
}

// Bytes free to an unprivileged process: the blocks available to such processes times the fragment
// size; nullopt when statvfs fails.
std::optional<qint64> freeSpace(const QString &folder)
{
    struct statvfs volume = {};
    if (::statvfs(nativePath(folder).constData(), &volume) != 0)
        return std::nullopt;
    return qint64(volume.f_bavail) * qint64(volume.f_frsize);
}

// The index is zero-based and shown one-based: action "Reusing cached", index 2 and name N give
// "Reusing cached clip 3 · " followed by N as messageValue renders it.
QString clipCaption(const char *action, int index, const QString &name)
{
    return QStringLiteral("%1 clip %2 · %3").arg(QLatin1String(action)).arg(index + 1).arg(messageValue(name));
}

// Reports completion only when a progress callback was given.
void notify(const std::function<void(double)> &progress)
{
    if (progress)
        progress(1);
}

} // namespace

// The key alone tells cached segments apart: <cacheRoot>/Segments/<key>.mkv.
QString Pipeline::segmentCacheFile(const QString &cacheRoot, const QString &key)
{
    return QDir(cacheRoot).filePath(QStringLiteral("Segments/") + key + QStringLiteral(".mkv"));
}

std::optional<QString> Pipeline::findSegment(const QString &key, const QString &cacheRoot, int index,
                                             const QString &name, const std::optional<QString> &destination,
                                             const std::function<void(double)> &progress) const
{
    // Without a pixel format the highest bound, 1,000,000 bytes, applies, and progress goes to
    // this pipeline's own run.
    return findSegment(key, cacheRoot, index, name, destination, progress, std::nullopt, own());
}

std::optional<QString> Pipeline::findSegment(const QString &key, const QString &cacheRoot, int index,
                                             const QString &name, const std::optional<QString> &destination,
                                             const std::function<void(double)> &progress,
                                             const std::optional<QString> &pixelFormat, const RunContext &run) const
{
    const QString folder = QDir(cacheRoot).filePath(QStringLiteral("Segments"));
    createFolderWithin(cacheRoot, folder);

    const QString cacheFile = segmentCacheFile(cacheRoot, key);
    // A file cut short (a full disk, a crash of the machine) can still be large: only a complete
    // Matroska file is a hit. A damaged one is deleted and rendered again.
    const std::optional<qint64> size = fileSize(cacheFile);
    if (size && *size > usableBytes(pixelFormat) && completeMatroska(cacheFile)) {
        // Marked as used in the render cache and, where cacheUses is set, recorded there too.
        usedCacheFile(cacheFile);
        run.update(clipCaption("Reusing cached", index, name), 1.0);
        notify(progress);
        return cacheFile;
    }
    const QFileInfo leftover(cacheFile);
    // A dangling link does not exist for QFileInfo, hence the isSymLink test; unlink removes the
    // link itself, not its target, and a failed removal throws.
    if (leftover.exists() || leftover.isSymLink()) {
        if (::unlink(nativePath(cacheFile).constData()) != 0)
            throw FileError(QStringLiteral("remove"), cacheFile, systemReason());
    }

    if (reuseInterruptedJobCache) {
        // Interrupted jobs are searched from two folders above the segment cache.
        const QString root = QDir::cleanPath(cacheRoot + QStringLiteral("/../..")); // <root>/Cache/Render
        // The size bound follows the pixel format here too, so a small 4:2:0 segment in a job
        // folder is not refused.
        if (const std::optional<QString> segment = interruptedJobSegment(index, root, destination, key, pixelFormat)) {
            run.update(clipCaption("Reusing interrupted", index, name), 1.0);
            notify(progress);
            return segment;
        }
    }
    // Nothing found: the caller renders the segment, and the cache path is free for it.
    return std::nullopt;
}

std::optional<QString> Pipeline::interruptedJobSegment(int index, const QString &root,
                                                       const std::optional<QString> &destination, const QString &key,
                                                       const std::optional<QString> &pixelFormat) const
{
    // Only the file name matters, segment-<index>.mkv, which is looked for in each job folder;
    // root merely gives jobSegmentFile a folder to name.
    return interruptedJobFile(QFileInfo(jobSegmentFile(root, index)).fileName(), root, destination, key,
                              usableBytes(pixelFormat));
}

std::optional<QString> Pipeline::interruptedJobFile(const QString &name, const QString &root,
                                                    const std::optional<QString> &destination, const QString &key,
                                                    qint64 minimumBytes)
{
    try {
        QList<QFileInfo> folders;
        // Only folders the program made: what a link leads to is never taken up (nor removed
        // with the folder once a completed render is done with it).
        for (const QString &base : renderJobBases(root, destination)) {
            // A base that is missing, a plain file or a link is skipped.
            if (entryKind(base) == EntryKind::folder)
                folders += QDir(base).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        }
        // Newest first; a folder without a readable date counts as the oldest.
        std::stable_sort(folders.begin(), folders.end(), [](const QFileInfo &a, const QFileInfo &b) {
            const QDateTime left = a.lastModified();
            const QDateTime right = b.lastModified();
            // An invalid date sorts after every valid one and two invalid dates compare equal,
            // which stable_sort keeps in listing order: dates {invalid, 10:00, 12:00} sort as
            // 12:00, 10:00, invalid.
            if (!right.isValid())
                return left.isValid();
            return left.isValid() && left > right;
        });

        for (const QFileInfo &folder : folders) {
            const QString file = QDir(folder.absoluteFilePath()).filePath(name);
            // The newest folder whose file committedFile accepts for this key and size wins; older
            // folders are not looked at.
            if (committedFile::holds(file, key, minimumBytes))
                return file;
        }
    } catch (...) {
        // Reuse is an optimisation: any problem means rendering the file again.
    }
    return std::nullopt;
}

QString Pipeline::jobSegmentFile(const QString &directory, int index)
{
    // The index is used as given, so clip index 0 is segment-0.mkv.
    return QDir(directory).filePath(QStringLiteral("segment-%1.mkv").arg(index));
}

QString Pipeline::jobSegmentPartialFile(const QString &directory, int index)
{
    // The partial and key companions are named by committedFile from the segment's own path, so
    // they sit in the same folder.
    return committedFile::partialOf(jobSegmentFile(directory, index));
}

QString Pipeline::jobSegmentKeyFile(const QString &directory, int index)
{
    return committedFile::keyOf(jobSegmentFile(directory, index));
}

void Pipeline::commitJobSegment(const QString &directory, int index, const QString &key)
{
    // Commits the finished segment under its key, which is what interruptedJobFile later checks it
    // against.
    committedFile::commit(jobSegmentFile(directory, index), key);
}

bool Pipeline::persistSegmentCache(const QString &segment, const QString &cacheFile, const QString &cacheRoot,
                                   qint64 budget)
{
    // A hard link is tried first because it needs neither space nor a budget check; only when it
    // fails (another volume, an existing file) is a copy weighed against both.
    if (hardLink(segment, cacheFile))
        return true;
    if (!canKeepCacheFile(segment, cacheRoot, budget))
        return false;
    // Returns true once the copy through a temporary file has been made.
    copyFileThroughTemporary(segment, cacheFile);
    return true;
}

bool Pipeline::canKeepCacheFile(const QString &file, const QString &cacheRoot, qint64 budget)
{
    const std::optional<qint64> size = fileSize(file);
    // The copy lands in the cache, so the cache's volume must keep its margin.
    const std::optional<qint64> free = freeSpace(cacheRoot);
    // An unknown size or unknown free space means the file is not kept.
    if (!size || !free)
        return false;
    const QString root = QDir::cleanPath(cacheRoot + QStringLiteral("/../..")); // <root>/Cache/Render
    return cacheFileFits(*size, *free, renderCache::usedBytes(root), budget);
}

bool Pipeline::cacheFileFits(qint64 size, qint64 freeBytes, qint64 usedBytes, qint64 budget)
{
    // Both must hold: a 3 GB file with 6 GB free leaves 3 GB, above the 2 GiB margin, and with 10
    // GB already used it needs a budget of at least 13 GB.
    return freeBytes - size >= freeSpaceMargin && size + usedBytes <= budget;
}

void Pipeline::usedCacheFile(const QString &file) const
{
    renderCache::markUsed(file);
    if (cacheUses)
        cacheUses->add(file);
}

void Pipeline::linkOrCopy(const QString &source, const QString &destination)
{
    // Falls back to a copy wherever a hard link is refused, with no space or budget check.
    if (!hardLink(source, destination))
        copyFileThroughTemporary(source, destination);
}

QString Pipeline::copyResource(const QString &source, const QString &name, const QString &folder)
{
    const QString destination = QDir(folder).filePath(name);
    const QFileInfo existing(destination);
    // An existing destination or dangling link is removed first, since copy_file without options
    // fails when the destination exists.
    if ((existing.exists() || existing.isSymLink()) && ::unlink(nativePath(destination).constData()) != 0)
        throw FileError(QStringLiteral("remove"), destination, systemReason());
    std::error_code error;
    std::filesystem::copy_file(fsPath(source), fsPath(destination), error);
    if (error)
        throw FileError(QStringLiteral("copy"), source, QString::fromStdString(error.message()));
    // Returns the name relative to folder, not the full path.
    return name;
}

} // namespace kinoloom
