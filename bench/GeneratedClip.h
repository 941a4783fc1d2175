#pragma once

// What the render benchmarks' generated clips start from: FFmpeg's test pictures and a tone, read
// as two lavfi inputs; the benchmark adds its camera's encoder and the file to write.

#include <QString>
#include <QStringList>

namespace kinoloom::bench {

inline QStringList generatedClipInputs(const QString &picture, const QString &sound)
{
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-y"),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            picture,
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            sound};
}

} // namespace kinoloom::bench
