#include "engine/pipeline/chunks/ChunkArguments.h"

#include "engine/media/FFmpegText.h"
#include "engine/pipeline/Pipeline.h"

#include <QFileInfo>

namespace kinoloom::ChunkArguments {

namespace {

// The QuickTime family's muxer times each track in its own unit, which it takes from the stream:
// the frame rate itself keeps every frame's time exact.
bool isQuickTime(const QString &path)
{
    static const QStringList suffixes{QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
                                      QStringLiteral("3gp"), QStringLiteral("3g2")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

} // namespace

Encoder split(const QStringList &videoArguments)
{
    static const QStringList containerOptions{QStringLiteral("-tag:v"), QStringLiteral("-movflags")};
    Encoder encoder;
    for (qsizetype i = 0; i < videoArguments.size(); ++i) {
        if (containerOptions.contains(videoArguments.at(i)) && i + 1 < videoArguments.size()) {
            encoder.container << videoArguments.at(i) << videoArguments.at(i + 1);
            ++i;
        } else {
            encoder.picture << videoArguments.at(i);
        }
    }
    return encoder;
}

QStringList withFixedThreads(QStringList picture)
{
    const QString threads = QString::number(encoderThreads);
    const qsizetype at = picture.indexOf(QStringLiteral("-threads"));
    if (at >= 0 && at + 1 < picture.size())
        picture[at + 1] = threads;
    else
        picture << QStringLiteral("-threads") << threads;
    return picture;
}

QStringList fromSegments(const QStringList &inputs, const QString &graph, const QString &sound,
                         const QStringList &encoder, double length, const QString &output)
{
    QStringList args = inputs;
    args << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[v]");
    if (sound != noSound)
        args << QStringLiteral("-map") << (sound.isEmpty() ? QStringLiteral("0:a:0") : sound);
    args << QStringLiteral("-t") << ffmpegNumber(length) << encoder;
    // The segments' sound is lossless already: taken as it is, it stays exactly theirs.
    if (sound.isEmpty())
        args << QStringLiteral("-c:a") << QStringLiteral("copy");
    else if (sound != noSound)
        args << Pipeline::losslessAudioArguments();
    args << output;
    return args;
}

QStringList mixSound(const QStringList &inputs, const QStringList &musicInput, const QString &soundGraph,
                     const QStringList &audio, double total, const QString &output)
{
    QStringList args = inputs;
    args << musicInput << QStringLiteral("-filter_complex") << soundGraph;
    args << QStringLiteral("-map") << QStringLiteral("[a]") << audio << QStringLiteral("-t") << ffmpegNumber(total);
    args << output;
    return args;
}

QStringList join(const QString &list, const QString &sound, const QStringList &container, int fps, double total,
                 const QString &output)
{
    QStringList args = Pipeline::concatInput(list);
    args << QStringLiteral("-i") << sound;
    args << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-c:v") << QStringLiteral("copy");
    // Each chunk's frames are timed in its own file, in Matroska's milliseconds, and placed by the
    // list's lengths. A QuickTime track in units of the film's frames takes every time to its
    // frame; Matroska, in milliseconds again, gets each time taken to its frame first, so that
    // the rounding is the one a film encoded in one run has.
    if (isQuickTime(output)) {
        args << QStringLiteral("-video_track_timescale") << ffmpegInteger(fps);
    } else {
        const QString frame = QStringLiteral("(TB*%1)").arg(ffmpegInteger(fps));
        const QString snapped = QStringLiteral("round(round(%2*%1)/%1)").arg(frame);
        args << QStringLiteral("-bsf:v")
             << QStringLiteral("setts=pts=%1:dts=%2")
                    .arg(snapped.arg(QStringLiteral("PTS")), snapped.arg(QStringLiteral("DTS")));
    }
    args << QStringLiteral("-map") << QStringLiteral("1:a") << QStringLiteral("-c:a") << QStringLiteral("copy")
         << QStringLiteral("-t") << ffmpegNumber(total);
    args << container << output;
    return args;
}

int movieClock(const QString &output, int fps)
{
    return isQuickTime(output) ? fps : 1000;
}

} // namespace kinoloom::ChunkArguments
