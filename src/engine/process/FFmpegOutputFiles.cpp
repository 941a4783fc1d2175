/*
 * Collects the absolute paths on an FFmpeg command line that do not directly follow "-i", each
 * once, in order of first appearance.
 */
#include "engine/process/FFmpegOutputFiles.h"

namespace kinoloom {

QStringList ffmpegOutputFiles(const QStringList &arguments)
{
    QStringList written;
    for (qsizetype n = 0; n < arguments.size(); ++n) {
        const QString &argument = arguments.at(n);
        // For ["-i", "/a.mov", "/b.mp4"] only "/b.mp4" is kept.
        const bool input = n > 0 && arguments.at(n - 1) == QLatin1String("-i");
        if (argument.startsWith(QLatin1Char('/')) && !input && !written.contains(argument))
            written.append(argument);
    }
    return written;
}

} // namespace kinoloom
