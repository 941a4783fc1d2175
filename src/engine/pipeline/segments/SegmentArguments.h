#pragma once

#include "engine/media/ProbeResult.h"
#include "engine/pipeline/segments/GradePlan.h"
#include "model/ClipGrade.h"
#include "model/MediaAsset.h"
#include "model/settings/ProcessingSettings.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace kinoloom::SegmentArguments {

// The grade a clip's segment is rendered with: none for an end clip, the project grade when it
// applies to every clip, otherwise the clip's own grade or the neutral one.
std::optional<ClipGrade> effectiveGrade(const MediaAsset &clip, const ProcessingSettings &settings);

// The creative look is blended only when asked for and when it would change the picture.
bool appliesLook(const std::optional<ClipGrade> &grade, bool stylish);

// Name of the look's copy in the render job folder: "look." and the LUT's extension.
QString lookFileName(const QString &lutPath);

// Where a movie segment starts in its source; `probedDuration` is the source file's length.
double startTime(const MediaAsset &clip, const ProcessingSettings &settings, double probedDuration, double duration,
                 bool tail);

// A frame dimension enlarged by the crop zoom, truncated to an even number of at least 2.
int zoomedDimension(double cropScale, int size);

// The size a picture shown `shown` large is scaled to so that it covers `width` × `height` with
// its shape kept, as FFmpeg's scale with force_original_aspect_ratio=increase works it out.
QSize coverSize(int width, int height, QSize shown);

// The pixel formats a segment is kept in. The film lays its titles over an 8-bit R'G'B' picture,
// so a segment of 8-bit sources is kept as exactly that picture: the film is rounded to 8 bits
// once, where it always was, and comes out the same. Deeper sources keep 16-bit 4:4:4 (as did
// every segment rendered before the 8-bit one existed).
inline const QString eightBitPixelFormat = QStringLiteral("bgr0");
inline const QString deepPixelFormat = QStringLiteral("yuv444p16le");
// Where the film itself is 8-bit 4:2:0, a segment of 8-bit sources that the card and the opening's
// dissolve do not reach is kept as the film's own pixels instead: that 8-bit R'G'B' picture taken
// on to them as the film's step always took it (SourcePicture::filmPixels). Those are the film's
// pictures, which its step then only encodes.
inline const QString filmPixelFormat = QStringLiteral("yuv420p");
QString pixelFormatFor(bool fitsIn8Bits);

// What a segment's chain needs to know of the picture of its source file, and how it is kept.
struct SourcePicture
{
    // Filters that come before all others (PictureConversion::filters); empty for none.
    QString conversion;
    // The matrix of the picture after them, as ffprobe names it (empty: none), which the picture
    // returns to after R'G'B' grade stages.
    QString colourSpace;
    // How many times a movie's last picture may be repeated to fill the length asked of it: it
    // may end up to a frame early, and more where the segment reaches past the end of the
    // picture its file declares. A picture that ends earlier still leaves the segment short.
    int heldFrames = 1;
    // The pixel format the segment keeps the picture in.
    QString pixelFormat = deepPixelFormat;
    // For filmPixelFormat: the filters that take the 8-bit R'G'B' picture to the film's pixels.
    QString filmPixels;
    // Where the film's frame is larger than the segment's, the size an 8-bit segment is taken up
    // to before it is rounded to 8 bits, by the very scale the film's title step made of the
    // deeper picture; empty where the segment stays at its own size.
    QSize delivered;
    // The size the picture is shown at where its pixels are not square (anamorphic footage), whose
    // shape the framing keeps; empty for square pixels, whose stored size has the shape.
    QSize anamorphic;
    // Rendered as before (SegmentForm::legacy, which only the tests set): the look mixed by blend's
    // expression.
    bool legacy = false;
    // The source's picture is planar 8-bit Y'CbCr at limited range, as cameras and phones record
    // it: eq takes it as it comes, without a deeper copy of every frame first.
    bool eightBitVideo = false;
};

// What `probe` (of the file the segment reads) says of its picture, for a segment that ends at
// `end` seconds into that file at `fps` frames a second.
SourcePicture sourcePicture(const ProbeResult &probe, double end, int fps);

// The segments of one output are joined into one stream, which a decoder reads with one matrix:
// a 16-bit segment is kept in BT.709 (tagged so), converted there at its end where its picture is
// coded otherwise. True for such a segment. An 8-bit segment is R'G'B' and has no matrix; one
// rendered as before (legacy) keeps its source's matrix.
bool convertsToBT709(const SourcePicture &source);

// Whether the segment's chain takes `source`'s 8-bit picture through `grade` at the precision the
// grade needs and no deeper: converted once on the way in and once to the 8-bit R'G'B' it is kept
// in. So where the segment is kept at 8 bits, at its own size, and the grade is nothing but eq
// and a look at full strength. The R'G'B' stages of a grade and a mixed look still work on the
// 16-bit picture, whose rounding they were made for.
bool convertsOnce(const SourcePicture &source, const std::optional<ClipGrade> &grade, const QString &lookPath);

// The whole -vf chain of a segment. `lookPath` is the absolute path of the look copy, empty
// when no look is blended. A segment may be made in pieces (pieces): the chain of the piece that
// starts at the segment's frame `firstFrame` begins there, a still's zooming on from there.
QString videoFilter(const MediaAsset &clip, const ProcessingSettings &settings, int width, int height, double duration,
                    const std::optional<ClipGrade> &grade, const QString &lookPath, const SourcePicture &source = {},
                    qint64 firstFrame = 0);

// The grade pieces of the chain, each beginning with a comma; empty for a neutral grade.
QString gradeFilter(const ClipGrade &grade, const QString &lookPath, const SourcePicture &source = {});
// The stages gradeFilter writes, for `grade` on `source`'s picture.
GradePlan gradePlan(const ClipGrade &grade, const QString &lookPath, const SourcePicture &source);

struct Input
{
    QString source; // the prepared file, or the clip's own
    bool still = false;
    QString decoder; // stills only: the picture's codec as probed, empty when unknown
    double start = 0; // movies only: seconds from the first picture
    bool sourceHasAudio = false;
    // A movie whose sound does not start with its first picture, or whose first picture does not
    // start the file (ProbeResult::soundApartFromPicture): its sound is placed by its timestamps,
    // so that it plays against the picture as in a player, silence before a late sound and an
    // early one's lead cut; the seek counts from the first picture (`pictureStart` seconds after
    // the file's start, `fileStart` in its own clock). `soundOffset` is where the sound starts
    // against that picture. False and 0 for every other source, whose arguments stay as they were.
    bool soundByTimestamps = false;
    double pictureStart = 0;
    double soundOffset = 0;
    // Every movie's: a run that reads a placed source reads all its inputs in their own clocks,
    // and takes each back from there.
    double fileStart = 0;
    // A movie that FFmpeg cannot seek in (ProbeResult::seeksSafely) is read from its start instead,
    // in its own clock as a placed source is, and what comes before the segment's start is dropped
    // by the run's filters: `pictureStart` is then where its first picture lies whatever its sound.
    bool readFromStart = false;

    // Sets the five above from the probe of `source`.
    void placeSound(const ProbeResult &probe);
    // Seconds into the file (from its start) where the segment's seek goes.
    double seek() const { return start + pictureStart; }
};

// A second output of a segment's run (made in one run, not in pieces): the segment's chunk of the film,
// composited and encoded from the same filtered frames, so that the source is decoded and
// filtered once for both.
struct ChunkOutput
{
    // The chunk's picture graph: it reads the label [picture] and, where the card shows, the
    // card's input, which comes after the run's own inputs; it ends in [v].
    QString picture;
    // The card's input arguments; empty where it does not show.
    QStringList titles;
    QStringList encoder; // the picture's encoding arguments
    QString path; // what FFmpeg writes
};

// The FFmpeg arguments (without the common prefix) that render one segment into `output`.
// The picture is kept in `pixelFormat`. With `chunk`, the same run writes the chunk too, with
// the same sound; the card is then input 2. The segment is the first output, whose pictures
// FFmpeg's progress report counts (Pipeline::ffmpeg); so it is in a join. With `chunk` and no
// `output`, the run writes the chunk alone, from the same pictures: its bytes are the same.
QStringList arguments(const Input &input, int fps, const QString &videoFilter, double duration, const QString &output,
                      const QString &pixelFormat = deepPixelFormat, const std::optional<ChunkOutput> &chunk = {});

// Segments made inside another run's graph, their pictures and sound as their own runs make them:
// a chunk made straight from its sources, which keeps no segment. Segment k's picture is labelled
// [p<k>], in its `pixelFormat`, and its sound [s<k>].
struct InGraph
{
    Input input;
    QString videoFilter;
    QString pixelFormat;
    double duration = 0;
};
struct SourcesGraph
{
    QStringList arguments; // the inputs and the clock they are read in
    QString graph; // ending in ';'
};
// The inputs are numbered from `firstInput` on: those before are the run's own. Without
// `withSound`, the graph makes their pictures only.
SourcesGraph sourcesGraph(const QList<InGraph> &segments, int fps, int firstInput = 0, bool withSound = true);

// The FFmpeg arguments (without the common prefix) that only count the pictures a segment's run
// would give, `frames` at most: what tells, where a chunk made from its sources came out short,
// whose picture ended early.
QStringList pictureCountArguments(const Input &input, int fps, const QString &videoFilter, qint64 frames);

// A segment's frames can be made apart and side by side: a still is the same picture frame after
// frame, only zoomed further, and every filter of a movie's chain after its timing works on one
// frame at a time. The conversions and the zoom of one frame run on a single thread, which
// leaves most of the machine idle while a long segment renders alone.
struct Piece
{
    qint64 firstFrame = 0;
    qint64 frames = 0;
};
// The pieces a segment of `frames` frames is made in: at most `atMost`, none shorter than half a
// second at `fps`, in order and together every frame. One piece where it is too short to share.
QList<Piece> pieces(qint64 frames, int fps, int atMost);
// The FFmpeg arguments (without the common prefix) that render one piece of a segment, its
// picture only, into `output`.
QStringList pieceArguments(const Input &input, int fps, const QString &videoFilter, qint64 frames,
                           const QString &output, const QString &pixelFormat);
// The FFmpeg arguments (without the common prefix) that join the pieces listed in the concat list
// `list`, `frames` frames in all, into the segment `output`, with the sound the segment of
// `input` carries, taken from its source as a segment made in one run takes it. Each piece's
// frames are timed from its own start, in whole milliseconds; they are timed again from the
// segment's start, so that every frame keeps the time it has in a segment made in one run.
QStringList joinArguments(const QString &list, const Input &input, int fps, qint64 frames, double duration,
                          const QString &output);

// One segment's sound on its own, as its run makes it: the source from the segment's start (or
// silence where it has none of its own), 48 kHz stereo, exactly `duration` seconds.
struct SoundOnly
{
    Input input;
    double duration = 0;
    QString output; // a Matroska file, written with the segment's own sound format
};
// The FFmpeg arguments (without the common prefix) that write the sound of several segments in
// one run, each into its own file, sample for sample the sound the segment's run writes.
QStringList soundOnlyArguments(const QList<SoundOnly> &segments);

} // namespace kinoloom::SegmentArguments
