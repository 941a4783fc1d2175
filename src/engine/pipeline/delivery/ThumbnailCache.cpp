#include "engine/pipeline/delivery/ThumbnailCache.h"

#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/assembly/FrameRate.h"
#include "engine/pipeline/jobs/CompleteFile.h"
#include "model/FileOperations.h"
#include "model/Fingerprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace kinoloom::thumbnailCache {

QString file(const QString &cacheRoot, const QString &key)
{
    return QDir(cacheRoot).filePath(QStringLiteral("Thumbnails/") + key + QStringLiteral(".jpg"));
}

std::optional<QString> key(const JoinedChunks &joined, int fps, double seconds, const QStringList &command)
{
    if (fps <= 0 || joined.chunks.size() != joined.keys.size())
        return std::nullopt;
    // The seek lands on the picture at or after the moment: near a chunk's end that may be the
    // next chunk's first, so every chunk within a frame of the moment counts.
    const double frame = FrameRate(fps).secondsOf(1);
    QStringList reached;
    for (qsizetype c = 0; c < joined.chunks.size(); ++c) {
        const FilmChunk &chunk = joined.chunks.at(c);
        const double start = chunk.start(fps);
        if (seconds >= start - frame && seconds < start + chunk.length(fps) + frame)
            reached.append(joined.keys.at(c));
    }
    if (reached.isEmpty())
        return std::nullopt;
    // Every picture kept is decoded from its chunk. Pictures that a chunk's run took from its
    // encoder were kept under keys without the last line; they are not the chunk's pictures, and
    // are never taken for them.
    return Fingerprint::data((reached.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + command.join(QLatin1Char('\n'))
                              + QStringLiteral("\ndecoded from the chunk"))
                                 .toUtf8());
}

bool take(const QString &cacheRoot, const QString &key, const QString &destination)
{
    const QString cached = file(cacheRoot, key);
    if (!QFileInfo(cached).isFile())
        return false;
    if (!completeJpeg(cached)) {
        QFile::remove(cached);
        return false;
    }
    copyFileThroughTemporary(cached, destination);
    return true;
}

bool offer(const QString &cacheRoot, const QString &key, const QString &thumbnail, qint64 budget)
{
    const QString cached = file(cacheRoot, key);
    try {
        createFolderWithin(cacheRoot, QFileInfo(cached).absolutePath());
        if (!Pipeline::canKeepCacheFile(thumbnail, cacheRoot, budget))
            return false;
        copyFileThroughTemporary(thumbnail, cached);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace kinoloom::thumbnailCache
