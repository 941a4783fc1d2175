/*
 * Prepares the inputs and filter graph of the final assembly run. openingAndTitles writes concat
 * lists for the hook and clip segments and adds the music, or silence, and then the drawn title
 * card. Their order gives the input numbers that assemblyGraph assumes: hooks at 0 when there is
 * an opening, the film next, then the music, then the titles. dissolveInput and the scaler options
 * decide how the segments are read within the graph.
 */
#include "engine/pipeline/RenderSteps.h"

#include "engine/media/ColourCoding.h"
#include "engine/media/FFmpegText.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/segments/SegmentArguments.h"
#include "model/FileOperations.h"

#include <QDir>
#include <QFileInfo>

namespace kinoloom {

QString Pipeline::concatList(const QStringList &segments, const QString &directory, const QString &name,
                             const QList<double> &lengths)
{
    QStringList lines;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        QString escaped = segments.at(i);
        // The concat list quotes names in single quotes, so each quote closes, is escaped and
        // reopens: it's becomes it'\''s.
        escaped.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
        lines.append(QStringLiteral("file '") + escaped + QLatin1Char('\''));
        // A list of lengths may be shorter than the segments; a segment past its end gets no
        // duration line.
        if (i < lengths.size())
            lines.append(QStringLiteral("duration ") + ffmpegNumber(lengths.at(i)));
    }
    const QString path = QDir(directory).filePath(name + QStringLiteral(".txt"));
    writeFileAtomically(path, lines.join(QLatin1Char('\n')).toUtf8());
    return path;
}

QStringList Pipeline::concatInput(const QString &list)
{
    // -safe 0 lets the list name absolute paths.
    return {QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"),
            QStringLiteral("0"),  QStringLiteral("-i"),     list};
}

AssemblyGraph assemblyGraph(const RenderPlan &plan)
{
    const ProcessingSettings &settings = plan.settings;
    const RenderOutput output = plan.output;
    const AssemblyTimeline &timeline = plan.timeline;
    AssemblyGraph graph;
    graph.hookOpening = plan.hookOpening();
    graph.crossfade = timeline.crossfade();
    graph.offset = timeline.offset();
    // With an opening, inputs 0 and 1 are hooks and film, so the music moves to 2 and the titles
    // follow it; this must match the order in openingAndTitles.
    graph.musicInput = plan.hookOpening() ? 2 : 1;
    graph.titlesInput = graph.musicInput + 1;
    graph.width = plan.frame.width();
    graph.height = plan.frame.height();
    graph.fps = settings.fps;
    // Every 16-bit segment is kept in BT.709 (SegmentArguments::convertsToBT709); 8-bit segments
    // are R'G'B', which these options leave alone.
    graph.pictureInput = ColourCoding{QStringLiteral("bt709"), false}.scalerInput();
    graph.audioLength = timeline.audioLength;
    graph.fade = timeline.fade;
    graph.fadeOutStart = timeline.fadeOutStart;
    // A Short keeps its card on screen throughout.
    graph.fadeTitles = output != RenderOutput::vertical;
    // Requires at least one clip; only a film that opens with an intro fades in the clips' own
    // sound.
    graph.fadeInSource = output == RenderOutput::film && plan.clips.first().role == ClipRole::intro;
    // A Short mutes the clips' sound; otherwise audioPercent 80 gives a volume of 0.8.
    graph.volume = output == RenderOutput::vertical ? 0.0 : settings.audioPercent / 100.0;
    return graph;
}

QString dissolveInput(const QString &segmentFormat)
{
    // The deeper segments are that picture already.
    if (segmentFormat != SegmentArguments::eightBitPixelFormat)
        return {};
    return QStringLiteral("scale=out_color_matrix=bt709:out_range=tv,format=") + SegmentArguments::deepPixelFormat;
}

QStringList musicInput(const ProcessingSettings &settings)
{
    // The music loops without end and the graph's atrim cuts it to the sound's length; without
    // music, generated 48 kHz stereo silence still fills the music input's number.
    if (!settings.music.isEmpty()) {
        return {QStringLiteral("-stream_loop"), QStringLiteral("-1"), QStringLiteral("-i"),
                QFileInfo(settings.music).absoluteFilePath()};
    }
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=48000")};
}

QString drawTitleCard(const RenderPlan &plan, const QString &job)
{
    const QString titles = QDir(job).filePath(QStringLiteral("titles.png"));
    Pipeline::drawTitles(plan.settings, titles, plan.frame.width(), plan.frame.height(), plan.isShort());
    return titles;
}

Assembly openingAndTitles(const RenderPlan &plan, const RenderedParts &segments, const QString &job)
{
    Assembly assembly;
    QStringList &inputs = assembly.inputs;
    if (plan.hookOpening())
        inputs += Pipeline::concatInput(Pipeline::concatList(segments.hooks, job, QStringLiteral("hooks")));
    inputs += Pipeline::concatInput(Pipeline::concatList(segments.clips, job, QStringLiteral("base")));
    inputs += musicInput(plan.settings);
    const QString titles = drawTitleCard(plan, job);
    // The card is the last input, the number musicInput + 1 that the graph reads.
    inputs += pictureInput(titles, plan.settings.fps, QStringLiteral("png"));
    assembly.graph = assemblyGraph(plan);
    return assembly;
}

} // namespace kinoloom
