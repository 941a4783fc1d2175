/*
 * Writes the concat lists that the final assembly reads, and sets up its inputs and AssemblyGraph.
 * The inputs go in a fixed order that the graph's input numbers follow: the hooks when there is an
 * opening, then the joined clips, then the music or a silent source, then the title card drawn at
 * this frame size.
 */
#include "engine/pipeline/RenderSteps.h"

#include "engine/media/ColourCoding.h"
#include "engine/media/FFmpegText.h"
#include "engine/pipeline/Pipeline.h"
#include "model/FileOperations.h"

#include <QDir>
#include <QFileInfo>

namespace kinoloom {

QString Pipeline::concatList(const QStringList &segments, const QString &directory, const QString &name)
{
    QStringList lines;
    for (const QString &segment : segments) {
        QString escaped = segment;
        // Each quote closes the quoted name, adds an escaped quote and reopens the name: it's.mkv
        // becomes file 'it'\''s.mkv'.
        escaped.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
        lines.append(QStringLiteral("file '") + escaped + QLatin1Char('\''));
    }
    const QString path = QDir(directory).filePath(name + QStringLiteral(".txt"));
    writeFileAtomically(path, lines.join(QLatin1Char('\n')).toUtf8());
    return path;
}

QStringList Pipeline::concatInput(const QString &list)
{
    // -safe 0 lets the list name absolute paths and any file names.
    return {QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"),
            QStringLiteral("0"),  QStringLiteral("-i"),     list};
}

Assembly openingAndTitles(const RenderPlan &plan, const RenderedSegments &segments, const QString &job, bool legacy)
{
    const ProcessingSettings &settings = plan.settings;
    const RenderOutput output = plan.output;
    const AssemblyTimeline &timeline = plan.timeline;
    Assembly assembly;
    QStringList &inputs = assembly.inputs;

    if (plan.hookOpening())
        inputs += Pipeline::concatInput(Pipeline::concatList(segments.hooks, job, QStringLiteral("hooks")));
    inputs += Pipeline::concatInput(Pipeline::concatList(segments.clips, job, QStringLiteral("base")));
    // The music comes after the one or two concat inputs, and the titles are the input after the
    // music.
    const int musicInput = plan.hookOpening() ? 2 : 1;
    if (!settings.music.isEmpty()) {
        // The music loops without end, and the graph trims it to the audio length, so short music
        // still covers the film.
        inputs += {QStringLiteral("-stream_loop"), QStringLiteral("-1"), QStringLiteral("-i"),
                   QFileInfo(settings.music).absoluteFilePath()};
    } else {
        // A silent 48 kHz stereo source keeps the graph's music input in place when there is no
        // music.
        inputs += {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=48000")};
    }
    const QString titles = QDir(job).filePath(QStringLiteral("titles.png"));
    Pipeline::drawTitles(settings, titles, plan.frame.width(), plan.frame.height(), plan.isShort());
    // The legacy input repeats the picture itself, so the graph is told not to loop it again.
    inputs += legacy ? loopedPictureInput(titles, settings.fps, QStringLiteral("png"))
                     : pictureInput(titles, settings.fps, QStringLiteral("png"));

    AssemblyGraph &graph = assembly.graph;
    graph.hookOpening = plan.hookOpening();
    graph.crossfade = timeline.crossfade;
    graph.offset = timeline.offset;
    graph.musicInput = musicInput;
    graph.titlesInput = musicInput + 1;
    graph.width = plan.frame.width();
    graph.height = plan.frame.height();
    graph.titlesRepeatedInGraph = !legacy;
    // Every 16-bit segment is kept in BT.709 (SegmentArguments::convertsToBT709), but those of the
    // engine as it was before; 8-bit segments are R'G'B', which these options leave alone.
    if (!legacy)
        graph.pictureInput = ColourCoding{QStringLiteral("bt709"), false}.scalerInput();
    graph.audioLength = timeline.audioLength;
    graph.fade = timeline.fade;
    graph.fadeOutStart = timeline.fadeOutStart;
    graph.fadeTitles = output != RenderOutput::vertical;
    // first() requires plan.clips to hold at least one clip.
    graph.fadeInSource = output == RenderOutput::film && plan.clips.first().role == ClipRole::intro;
    // A vertical output keeps only the music; otherwise an audioPercent of 80 gives a volume of
    // 0.8.
    graph.volume = output == RenderOutput::vertical ? 0.0 : settings.audioPercent / 100.0;
    return assembly;
}

} // namespace kinoloom
