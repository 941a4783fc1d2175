/*
 * Caches the first line of `ffmpeg -version` under the identity of the ffmpeg found on PATH. The
 * map and the mutex that guards it are shared by every call in every thread.
 */
#include "engine/media/FFmpegVersion.h"

#include "engine/media/ProbeMemo.h"
#include "engine/process/ProcessRunner.h"

#include <QHash>
#include <QStandardPaths>

#include <mutex>

namespace kinoloom {

QString ffmpegVersion(ProcessRunner &runner)
{
    static std::mutex lock;
    static QHash<QByteArray, QString> versions;
    const QByteArray identity = ProbeMemo::identity(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
    // An empty identity skips the cache on both lookup and store, so FFmpeg is asked again on
    // every call.
    if (!identity.isEmpty()) {
        const std::lock_guard guard(lock);
        const auto found = versions.constFind(identity);
        if (found != versions.constEnd())
            return *found;
    }
    // The lock is released during the run, so two threads may both run FFmpeg, and the later
    // insert replaces the earlier.
    const QString output = runner.runFFmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-version")});
    const QString version = output.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!identity.isEmpty()) {
        const std::lock_guard guard(lock);
        versions.insert(identity, version);
    }
    return version;
}

} // namespace kinoloom
