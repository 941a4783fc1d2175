/*
 * Finds and names the encoded chunks of an output: one cache file per chunk key in the cache
 * root's Chunks folder, and numbered chunk files in a render job folder. findChunk hands back a
 * cached chunk only when it is a complete Matroska file, deletes anything else under that name,
 * and may then fall back to an interrupted job's chunk. The job helpers derive the partial and key
 * file names from chunk-N.mkv through committedFile, and commitJobChunk hands the finished chunk
 * and its key to committedFile::commit.
 */
#include "engine/pipeline/Pipeline.h"

#include "engine/pipeline/jobs/CommittedFile.h"
#include "engine/pipeline/jobs/CompleteFile.h"
#include "model/FileError.h"
#include "model/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace kinoloom {

QString Pipeline::chunkCacheFile(const QString &cacheRoot, const QString &key)
{
    // For a key K this gives <cacheRoot>/Chunks/K.mkv, one file for each distinct chunk identity.
    return QDir(cacheRoot).filePath(QStringLiteral("Chunks/") + key + QStringLiteral(".mkv"));
}

std::optional<QString> Pipeline::findChunk(const QString &key, const QString &cacheRoot, int index,
                                           const std::optional<QString> &destination) const
{
    createFolderWithin(cacheRoot, QDir(cacheRoot).filePath(QStringLiteral("Chunks")));
    const QString cacheFile = chunkCacheFile(cacheRoot, key);
    // A chunk may be small (a still, a few frames), so no size says it is whole: only a Matroska
    // file whose end FFmpeg wrote is. Anything else under its name is deleted and made again.
    const QFileInfo cached(cacheFile);
    if (cached.isFile() && cached.size() > 0 && completeMatroska(cacheFile)) {
        usedCacheFile(cacheFile);
        return cacheFile;
    }
    // A dangling symbolic link reports that it does not exist, yet it still holds the name, so it
    // is removed too; unlink removes the link itself, never its target.
    if (cached.exists() || cached.isSymLink()) {
        if (::unlink(QFile::encodeName(cacheFile).constData()) != 0)
            throw FileError(QStringLiteral("remove"), cacheFile, systemReason());
    }
    // Without reuse of interrupted jobs, a miss here is final.
    if (!reuseInterruptedJobCache)
        return std::nullopt;
    const QString root = QDir::cleanPath(cacheRoot + QStringLiteral("/../..")); // <root>/Cache/Render
    // Looked for under the name makeChunk writes in a job folder, chunk-<index>.mkv, and matched
    // against the same key.
    return interruptedJobFile(QStringLiteral("chunk-%1.mkv").arg(index), root, destination, key, 0);
}

QString Pipeline::jobChunkFile(const QString &directory, int index)
{
    return QDir(directory).filePath(QStringLiteral("chunk-%1.mkv").arg(index));
}

QString Pipeline::jobChunkPartialFile(const QString &directory, int index)
{
    return committedFile::partialOf(jobChunkFile(directory, index));
}

QString Pipeline::jobChunkKeyFile(const QString &directory, int index)
{
    return committedFile::keyOf(jobChunkFile(directory, index));
}

void Pipeline::commitJobChunk(const QString &directory, int index, const QString &key)
{
    committedFile::commit(jobChunkFile(directory, index), key);
}

} // namespace kinoloom
