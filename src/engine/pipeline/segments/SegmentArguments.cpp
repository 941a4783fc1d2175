#include "engine/pipeline/segments/SegmentArguments.h"

#include "engine/media/ColourCoding.h"
#include "engine/media/FFmpegText.h"
#include "engine/media/PictureConversion.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/assembly/FrameRate.h"
#include "engine/pipeline/segments/GradePlan.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kinoloom::SegmentArguments {

std::optional<ClipGrade> effectiveGrade(const MediaAsset &clip, const ProcessingSettings &settings)
{
    if (clip.role == ClipRole::outro)
        return std::nullopt;
    if (settings.gradeToAll())
        return ClipGrade::fromSettings(settings);
    return clip.grade.value_or(ClipGrade());
}

bool appliesLook(const std::optional<ClipGrade> &grade, bool stylish)
{
    return stylish && grade && !grade->stylishLUT.isEmpty() && grade->lutStrength > 0;
}

QString lookFileName(const QString &lutPath)
{
    return QStringLiteral("look.") + QFileInfo(lutPath).suffix();
}

double startTime(const MediaAsset &clip, const ProcessingSettings &settings, double probedDuration, double duration,
                 bool tail)
{
    if (!tail)
        return clip.editRange(settings).start;
    const SecondsRange selection = clip.selectedSourceRange();
    return std::max(selection.start, std::min(selection.end, probedDuration) - duration);
}

void Input::placeSound(const ProbeResult &probe)
{
    soundByTimestamps = !still && probe.soundApartFromPicture();
    readFromStart = !still && !probe.seeksSafely();
    pictureStart = soundByTimestamps || readFromStart ? probe.pictureStart : 0;
    soundOffset = soundByTimestamps ? probe.soundOffset : 0;
    fileStart = still ? 0 : probe.fileStart;
}

int zoomedDimension(double cropScale, int size)
{
    const int whole = static_cast<int>(cropScale * size);
    const int even = 2 * (whole / 2);
    return even < 2 ? 2 : even;
}

QSize coverSize(int width, int height, QSize shown)
{
    // FFmpeg's av_rescale: a × b ÷ c, rounded to the nearest.
    const auto rescaled = [](qint64 a, qint64 b, qint64 c) { return c > 0 ? (a * b + c / 2) / c : a; };
    return QSize(int(std::max<qint64>(width, rescaled(height, shown.width(), shown.height()))),
                 int(std::max<qint64>(height, rescaled(width, shown.height(), shown.width()))));
}

QString pixelFormatFor(bool fitsIn8Bits)
{
    return fitsIn8Bits ? eightBitPixelFormat : deepPixelFormat;
}

GradePlan gradePlan(const ClipGrade &grade, const QString &lookPath, const SourcePicture &source)
{
    GradePlan plan = GradePlan::of(grade, lookPath);
    plan.returnMatrix = GradePlan::scalerMatrix(source.colourSpace);
    plan.colourSpace = source.colourSpace;
    plan.legacy = source.legacy;
    return plan;
}

QString gradeFilter(const ClipGrade &grade, const QString &lookPath, const SourcePicture &source)
{
    const GradePlan plan = gradePlan(grade, lookPath, source);
    QString chain = plan.filterChain();
    // The scaler's return leaves the picture untagged, and whatever reads it next (the film's
    // title step, the R'G'B' of an 8-bit segment) would take it for BT.601.
    if (plan.leavesYCbCr() && plan.returnMatrix)
        chain += QStringLiteral(",setparams=colorspace=") + source.colourSpace;
    return chain;
}

SourcePicture sourcePicture(const ProbeResult &probe, double end, int fps)
{
    SourcePicture picture;
    picture.conversion = PictureConversion::filters(probe);
    picture.colourSpace = PictureConversion::colourSpaceAfter(probe);
    if (!probe.squarePixels() && probe.width > 0 && probe.height > 0)
        picture.anamorphic = QSize(probe.width, probe.height);
    static const QStringList planarVideo{QStringLiteral("yuv420p"), QStringLiteral("yuv422p"),
                                         QStringLiteral("yuv444p")};
    picture.eightBitVideo = planarVideo.contains(probe.pixelFormat) && !ColourCoding::ofSource(probe).fullRange
        && !probe.isHDR();
    // A clip imported before its length was the picture's may ask for more than the picture
    // declares: that part stays a held picture, as it always was.
    if (probe.duration > 0)
        picture.heldFrames += int(std::min<qint64>(FrameRate(fps).framesIn(end - probe.duration), 1000000));
    return picture;
}

bool convertsToBT709(const SourcePicture &source)
{
    return source.pixelFormat == deepPixelFormat && !source.legacy
        && ColourCoding{source.colourSpace}.scalerMatrix() != QStringLiteral("bt709");
}

bool convertsOnce(const SourcePicture &source, const std::optional<ClipGrade> &grade, const QString &lookPath)
{
    const bool eightBits = source.pixelFormat == eightBitPixelFormat || source.pixelFormat == filmPixelFormat;
    return eightBits && source.eightBitVideo && !source.legacy && !source.delivered.isValid()
        && (!grade || gradePlan(*grade, lookPath, source).takesEightBits());
}

QString videoFilter(const MediaAsset &clip, const ProcessingSettings &settings, int width, int height, double duration,
                    const std::optional<ClipGrade> &grade, const QString &lookPath, const SourcePicture &source,
                    qint64 firstFrame)
{
    const double cropScale = clip.cropScale();
    const QString fps = ffmpegInteger(settings.fps);
    // Fields are woven back together, and HDR brought to SDR, before anything scales the picture.
    QString chain = source.conversion.isEmpty() ? QString() : source.conversion + QLatin1Char(',');
    const int coverWidth = zoomedDimension(cropScale, width);
    const int coverHeight = zoomedDimension(cropScale, height);
    // FFmpeg keeps the shape of the stored pixels: anamorphic footage is scaled to the size that
    // covers the frame in the shape it is shown in, which makes its pixels square.
    QString framing = QStringLiteral("scale=%1:%2:force_original_aspect_ratio=increase")
                          .arg(ffmpegInteger(coverWidth), ffmpegInteger(coverHeight));
    if (source.anamorphic.isValid()) {
        const QSize cover = coverSize(coverWidth, coverHeight, source.anamorphic);
        framing = QStringLiteral("scale=%1:%2").arg(ffmpegInteger(cover.width()), ffmpegInteger(cover.height()));
    }
    framing += QStringLiteral(",crop=%1:%2,setsar=1").arg(ffmpegInteger(width), ffmpegInteger(height));
    QString timing = QStringLiteral("fps=%1,settb=AVTB,setpts=PTS-STARTPTS").arg(fps);
    if (!clip.isImage) {
        // A movie can end up to a frame before the frame-snapped length asked of it; holding its
        // last picture keeps the segment exactly as long as its sound. A file cut short ends far
        // earlier: its segment stays short, so that the render can tell (see heldFrames).
        timing += QStringLiteral(",tpad=stop_mode=clone:stop=") + ffmpegInteger(source.heldFrames);
    }
    if (clip.isImage) {
        chain += framing;
        if (settings.stillZoom) {
            // The segment's own frame count: the zoom ends on its last frame, not a frame early
            // where seconds × rate falls a hair short of the whole number.
            const qint64 n = std::max<qint64>(FrameRate(settings.fps).framesIn(duration), 1);
            const QString frame = firstFrame > 0 ? QStringLiteral("(on+%1)").arg(ffmpegInteger(firstFrame))
                                                 : QStringLiteral("on");
            chain += QStringLiteral(",zoompan=z='min(1+0.1*%1/%2,1.1)':d=1:s=%3x%4:fps=%5")
                         .arg(frame, ffmpegInteger(n), ffmpegInteger(width), ffmpegInteger(height), fps);
        }
        chain += QLatin1Char(',') + timing;
    } else if (firstFrame > 0) {
        // A later piece picks its frames out before they are scaled up, which would otherwise be
        // done for every frame ahead of it. Scaling and cropping take each frame alone, and the
        // timing only picks, holds and retimes frames, so either order gives the same pictures.
        chain += timing + QStringLiteral(",trim=start_frame=%1,setpts=PTS-STARTPTS,").arg(ffmpegInteger(firstFrame))
            + framing;
    } else {
        chain += framing + QLatin1Char(',') + timing;
    }
    // The 16-bit picture is limited-range Y'CbCr in the matrix of its source, whatever the range
    // of the source was; so is an 8-bit one taken as it comes.
    const ColourCoding picture{source.colourSpace.isEmpty() ? QStringLiteral("smpte170m") : source.colourSpace, false};
    const bool filmPixels = source.pixelFormat == filmPixelFormat;
    if (convertsOnce(source, grade, lookPath)) {
        const std::optional<GradePlan> plan = grade ? std::optional(gradePlan(*grade, lookPath, source))
                                                    : std::optional<GradePlan>();
        if (plan)
            chain += plan->eightBitChain(picture.scalerInput());
        // The look's picture is R'G'B' already; any other is taken to 4:4:4 at its own 8 bits
        // first: the scaler's shortcut from 4:2:0 straight to packed R'G'B' interpolates the
        // chroma coarsely, and its picture is visibly another (some 35 dB from the 16-bit one's,
        // where this road keeps above 60).
        if (!plan || !plan->look)
            chain += QStringLiteral(",format=yuv444p,scale=flags=lanczos:%1").arg(picture.scalerInput());
        chain += QStringLiteral(",format=") + eightBitPixelFormat;
        if (filmPixels)
            chain += QLatin1Char(',') + source.filmPixels;
        return chain;
    }
    chain += QStringLiteral(",format=") + deepPixelFormat;
    if (grade)
        chain += gradeFilter(*grade, lookPath, source);
    // The conversion the film's title step makes of a 16-bit segment, with the same scaler
    // settings, so that the R'G'B' picture is the one it made. Where it scaled the picture up to
    // the film's frame in the same step, so does the segment: an 8-bit picture scaled up would
    // round differently.
    if (source.pixelFormat == eightBitPixelFormat || filmPixels) {
        if (source.delivered.isValid() && source.delivered != QSize(width, height)) {
            chain += QStringLiteral(",scale=%1:%2:flags=lanczos:%3,setsar=1,format=")
                         .arg(ffmpegInteger(source.delivered.width()), ffmpegInteger(source.delivered.height()),
                              picture.scalerInput())
                + eightBitPixelFormat;
        } else {
            chain += QStringLiteral(",scale=flags=lanczos:%1,format=").arg(picture.scalerInput()) + eightBitPixelFormat;
        }
        if (filmPixels)
            chain += QLatin1Char(',') + source.filmPixels;
    } else if (convertsToBT709(source)) {
        chain += QStringLiteral(",scale=%1:out_color_matrix=bt709:out_range=tv,format=%2,"
                                "setparams=colorspace=bt709:range=tv")
                     .arg(picture.scalerInput(), deepPixelFormat);
    }
    return chain;
}

namespace {

// Stereo silence at 48 kHz, for a segment whose source has no sound of its own.
QStringList silenceInput()
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=48000")};
}

bool ownSound(const Input &input)
{
    return !input.still && input.sourceHasAudio;
}

// A source read in its own clock: one whose sound is placed by its timestamps, and one read from
// its start.
bool placed(const Input &input)
{
    return (ownSound(input) && input.soundByTimestamps) || (!input.still && input.readFromStart);
}

// A run that reads a source's sound by its timestamps, or a source from its start, reads every
// input in its own clock ("-copyts"), and each chain takes the clock back to the segment's start:
// the time the seek went to, or would have gone to. Left to itself, FFmpeg starts the clock at
// the input's earliest stream in use, and for MPEG-TS only at those the run reads, so a run of the
// sound alone would start with the sound and lose its offset.
QStringList clock(const QList<Input> &inputs)
{
    return std::any_of(inputs.cbegin(), inputs.cend(), placed) ? QStringList{QStringLiteral("-copyts")} : QStringList();
}

// The segment's start in the clock of a placed source's file.
QString origin(const Input &input)
{
    return ffmpegNumber(input.fileStart + input.seek());
}

// The picture chain of `input`: in a placed source's own clock, taken back to the segment's start.
// In a run that reads another source so (`ownClock`), every movie's is: FFmpeg no longer takes
// them back itself.
QString pictureChain(const Input &input, const QString &videoFilter, bool ownClock = false)
{
    if (!placed(input) && !(ownClock && !input.still))
        return videoFilter;
    // Read from its start, the pictures before the segment's start are dropped here, as a seek
    // drops them.
    const QString before = !input.still && input.readFromStart ? QStringLiteral("trim=start=0,") : QString();
    return QStringLiteral("setpts=PTS-%1/TB,").arg(origin(input)) + before + videoFilter;
}

// The segment's sound: 48 kHz stereo, padded with silence to exactly `duration` seconds. A placed
// source's sound starts where its timestamps put it against the segment's start: the resampler
// fills the time before a late sound with silence and drops what an early one plays before it,
// so that the sound starts with its picture. Without that, the sound's own first sample would start
// the segment and the cut at `duration` would leave it short by the offset, moving the sound of
// every later clip too. Another source's sound in a run in its own clock starts from its first
// sample, as it does in a run without it.
QStringList soundArguments(const Input &input, double duration, bool ownClock)
{
    QString chain = QStringLiteral("aresample=48000");
    if (ownSound(input) && placed(input))
        chain = QStringLiteral("asetpts=PTS-%1/TB,aresample=48000:async=1:first_pts=0").arg(origin(input));
    else if (ownClock && ownSound(input))
        chain = QStringLiteral("asetpts=PTS-STARTPTS,aresample=48000");
    return {QStringLiteral("-af"), chain + QStringLiteral(",aformat=channel_layouts=stereo,apad"),
            QStringLiteral("-ac"), QStringLiteral("2"),
            QStringLiteral("-t"),  ffmpegNumber(duration)};
}

// The segment's source: a still looped at `fps`, or a movie from the segment's start.
QStringList pictureInput(const Input &input, int fps)
{
    if (input.still)
        return loopedPictureInput(input.source, fps, input.decoder);
    if (input.readFromStart)
        return {QStringLiteral("-i"), input.source};
    return {QStringLiteral("-ss"), ffmpegNumber(input.seek()), QStringLiteral("-i"), input.source};
}

// The filter graph of a run that writes a chunk beside the segment: the segment's chain,
// split into the segment's picture [segment] and the chunk's, which the chunk's graph takes.
QString withChunkGraph(const QString &videoFilter, const ChunkOutput &chunk, bool segmentToo)
{
    return QStringLiteral("[0:V:0]") + videoFilter
        + (segmentToo ? QStringLiteral(",split=2[segment][picture];") : QStringLiteral("[picture];")) + chunk.picture;
}

} // namespace

QStringList arguments(const Input &input, int fps, const QString &videoFilter, double duration, const QString &output,
                      const QString &pixelFormat, const std::optional<ChunkOutput> &chunk)
{
    const bool ownClock = placed(input);
    QStringList args = clock({input}) + pictureInput(input, fps);
    args << silenceInput();
    // "0:V:0" is the first real picture: "0:v:0" may be a cover picture stored ahead of it.
    const QString sound = ownSound(input) ? QStringLiteral("0:a:0") : QStringLiteral("1:a:0");
    if (!chunk) {
        args << QStringLiteral("-vf") << pictureChain(input, videoFilter) << QStringLiteral("-map")
             << QStringLiteral("0:V:0") << QStringLiteral("-map") << sound << soundArguments(input, duration, ownClock);
        args << Pipeline::losslessVideoArguments(pixelFormat) << Pipeline::losslessAudioArguments() << output;
        return args;
    }
    const bool segmentToo = !output.isEmpty();
    args << chunk->titles << QStringLiteral("-filter_complex")
         << withChunkGraph(pictureChain(input, videoFilter), *chunk, segmentToo);
    if (segmentToo) {
        args << QStringLiteral("-map") << QStringLiteral("[segment]") << QStringLiteral("-map") << sound
             << soundArguments(input, duration, ownClock) << Pipeline::losslessVideoArguments(pixelFormat)
             << Pipeline::losslessAudioArguments() << output;
    }
    // The chunk carries the same sound as the segment, so that it plays as that stretch of the film.
    args << QStringLiteral("-map") << QStringLiteral("[v]") << QStringLiteral("-map") << sound
         << soundArguments(input, duration, ownClock) << chunk->encoder << Pipeline::losslessAudioArguments()
         << chunk->path;
    return args;
}

SourcesGraph sourcesGraph(const QList<InGraph> &segments, int fps, int firstInput, bool withSound)
{
    QList<Input> inputs;
    for (const InGraph &segment : segments)
        inputs.append(segment.input);
    SourcesGraph made;
    made.arguments = clock(inputs);
    const bool ownClock = !made.arguments.isEmpty();
    int next = firstInput;
    int silence = -1;
    for (qsizetype k = 0; k < segments.size(); ++k) {
        const InGraph &segment = segments.at(k);
        const QString input = QString::number(next++);
        made.arguments << pictureInput(segment.input, fps);
        QString sound = input + QStringLiteral(":a:0");
        if (withSound && !ownSound(segment.input)) {
            if (silence < 0) {
                made.arguments << silenceInput();
                silence = next++;
            }
            sound = QString::number(silence) + QStringLiteral(":a:0");
        }
        // The length ends the picture and the sound as "-t" ends a segment's own run, and the
        // picture is taken to the pixels the segment is kept in, as its encoder takes it.
        const QString length = ffmpegNumber(segment.duration);
        made.graph += QStringLiteral("[%1:V:0]").arg(input) + pictureChain(segment.input, segment.videoFilter, ownClock)
            + QStringLiteral(",trim=duration=%1,format=%2[p%3];").arg(length, segment.pixelFormat).arg(k);
        if (!withSound)
            continue;
        // -af's chain and "-ac 2" as the segment's run has them.
        const QStringList soundChain = soundArguments(segment.input, segment.duration, ownClock);
        made.graph += QLatin1Char('[') + sound + QLatin1Char(']') + soundChain.at(1)
            + QStringLiteral(",atrim=duration=%1[s%2];").arg(length).arg(k);
    }
    return made;
}

QStringList pictureCountArguments(const Input &input, int fps, const QString &videoFilter, qint64 frames)
{
    QStringList args = clock({input}) + pictureInput(input, fps);
    args << QStringLiteral("-vf") << pictureChain(input, videoFilter) << QStringLiteral("-map")
         << QStringLiteral("0:V:0") << QStringLiteral("-an") << QStringLiteral("-frames:v") << ffmpegInteger(frames)
         << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    return args;
}

QList<Piece> pieces(qint64 frames, int fps, int atMost)
{
    const qint64 shortest = std::max<qint64>(1, fps / 2);
    const qint64 count = std::clamp<qint64>(std::min<qint64>(atMost, frames / shortest), 1, std::max(1, atMost));
    QList<Piece> pieces;
    qint64 start = 0;
    for (qint64 k = 0; k < count; ++k) {
        const qint64 end = frames * (k + 1) / count;
        pieces.append({start, end - start});
        start = end;
    }
    return pieces;
}

QStringList pieceArguments(const Input &input, int fps, const QString &videoFilter, qint64 frames,
                           const QString &output, const QString &pixelFormat)
{
    // A piece reads no sound, but seeks and counts its pictures as the run of the whole segment
    // would, in the same clock.
    QStringList args = clock({input}) + pictureInput(input, fps);
    args << QStringLiteral("-vf") << pictureChain(input, videoFilter) << QStringLiteral("-map")
         << QStringLiteral("0:V:0") << QStringLiteral("-an") << QStringLiteral("-frames:v") << ffmpegInteger(frames);
    args << Pipeline::losslessVideoArguments(pixelFormat) << output;
    return args;
}

QStringList joinArguments(const QString &list, const Input &input, int fps, qint64 frames, double duration,
                          const QString &output)
{
    const bool ownClock = placed(input);
    QStringList args = clock({input}) + Pipeline::concatInput(list);
    if (ownSound(input))
        args << pictureInput(input, fps);
    else
        args << silenceInput();
    // The frame count, not only the length, ends the picture: the joined pieces' times are
    // rounded until they are timed again.
    args << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map") << QStringLiteral("1:a:0")
         << soundArguments(input, duration, ownClock) << QStringLiteral("-frames:v") << ffmpegInteger(frames)
         << QStringLiteral("-c:v") << QStringLiteral("copy") << QStringLiteral("-bsf:v")
         << QStringLiteral("setts=ts=round(N/(TB*%1))").arg(ffmpegInteger(fps));
    args << Pipeline::losslessAudioArguments() << output;
    return args;
}

QStringList soundOnlyArguments(const QList<SoundOnly> &segments)
{
    // Only the sound is read: the picture's packets pass the demuxer undecoded. A source is read
    // from where its segment starts, as the segment's run reads it, so that the seek and the
    // trimming of the sound before the start are the same.
    QList<Input> sources;
    for (const SoundOnly &segment : segments)
        sources.append(segment.input);
    const QStringList ownClock = clock(sources);
    QStringList args = ownClock;
    QStringList maps;
    int inputs = 0;
    int silence = -1;
    for (const SoundOnly &segment : segments) {
        if (ownSound(segment.input)) {
            args << pictureInput(segment.input, 0);
            maps.append(QString::number(inputs++) + QStringLiteral(":a:0"));
        } else {
            if (silence < 0) {
                args << silenceInput();
                silence = inputs++;
            }
            maps.append(QString::number(silence) + QStringLiteral(":a:0"));
        }
    }
    for (qsizetype k = 0; k < segments.size(); ++k) {
        args << QStringLiteral("-map") << maps.at(k)
             << soundArguments(segments.at(k).input, segments.at(k).duration, !ownClock.isEmpty())
             << Pipeline::losslessAudioArguments() << segments.at(k).output;
    }
    return args;
}

} // namespace kinoloom::SegmentArguments
