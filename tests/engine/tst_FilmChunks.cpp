#include "engine/media/OutputColour.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/assembly/AssemblyGraph.h"
#include "engine/pipeline/assembly/AssemblyTimeline.h"
#include "engine/pipeline/chunks/ChunkArguments.h"
#include "engine/pipeline/chunks/ChunkIdentity.h"
#include "engine/pipeline/chunks/FilmChunks.h"
#include "engine/pipeline/delivery/HardwareEncoder.h"
#include "engine/pipeline/delivery/ThumbnailCache.h"
#include "model/MediaAsset.h"
#include "model/settings/ProcessingSettings.h"

#include <QtTest>

#include <functional>

using namespace kinoloom;

namespace {

FilmChunk chunk(QList<int> segments, qint64 firstFrame, qint64 frames, bool showsTitles, bool opening = false)
{
    FilmChunk result;
    result.segments = std::move(segments);
    result.firstFrame = firstFrame;
    result.frames = frames;
    result.showsTitles = showsTitles;
    result.opening = opening;
    return result;
}

} // namespace

Q_DECLARE_METATYPE(FilmChunk)

namespace QTest {
template <>
char *toString(const FilmChunk &chunk)
{
    QStringList segments;
    for (int n : chunk.segments)
        segments << QString::number(n);
    return qstrdup(QStringLiteral("{%1%2 from %3, %4 frames%5}")
                       .arg(chunk.opening ? QStringLiteral("opening ") : QString(), segments.join(QLatin1Char(',')))
                       .arg(chunk.firstFrame)
                       .arg(chunk.frames)
                       .arg(chunk.showsTitles ? QStringLiteral(", titles") : QString())
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// A film encoded in chunks: where it is cut, how each chunk's graph moves the title card, what its
// key is made of, and the arguments that make a chunk and join the film.
class tst_FilmChunks : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void chunksAreWholeFramesLong_data();
    void chunksAreWholeFramesLong();
    void chunkGraphs();
    void keyTakesEverythingThatReachesTheChunk();
    void encoderSplit_data();
    void encoderSplit();
    void joinTimesEveryFrameOnTheFilms();
    void chunkFromItsSegments();
    void concatListPlacesEachFileByItsLength();
    void thumbnailKey_data();
    void thumbnailKey();
    void seekInChunks_data();
    void seekInChunks();
};

void tst_FilmChunks::plan_data()
{
    QTest::addColumn<QList<qint64>>("clips");
    QTest::addColumn<QList<qint64>>("hooks");
    QTest::addColumn<bool>("fadeTitles");
    QTest::addColumn<QList<FilmChunk>>("expected");

    // At 30 fps the card fades in over frames 90–120 and out over 270–300 of the film proper.
    QTest::newRow("each clip a chunk") << QList<qint64>{120, 120, 120} << QList<qint64>{} << true
                                       << QList<FilmChunk>{chunk({0}, 0, 120, true), chunk({1}, 120, 120, true),
                                                           chunk({2}, 240, 120, true)};
    QTest::newRow("a clip that would start within the fade-in stays with the one before")
        << QList<qint64>{105, 120, 120} << QList<qint64>{} << true
        << QList<FilmChunk>{chunk({0, 1}, 0, 225, true), chunk({2}, 225, 120, true)};
    QTest::newRow("and within the fade-out")
        << QList<qint64>{180, 105, 120} << QList<qint64>{} << true
        << QList<FilmChunk>{chunk({0}, 0, 180, true), chunk({1, 2}, 180, 225, true)};
    QTest::newRow("a chunk after the card shows none")
        << QList<qint64>{300, 120} << QList<qint64>{} << true
        << QList<FilmChunk>{chunk({0}, 0, 300, true), chunk({1}, 300, 120, false)};
    // Hooks of 1.5 s and 3.5 s dissolve over 2 s into the film, which begins at 3 s: the first
    // clip of 1 s ends within the dissolve, so the second is in the opening too.
    QTest::newRow("the opening keeps its hooks and every clip the dissolve reaches")
        << QList<qint64>{30, 120, 120} << QList<qint64>{45, 105} << true
        << QList<FilmChunk>{chunk({3, 4, 0, 1}, 0, 240, true, true), chunk({2}, 240, 120, true)};
    // The card's fades are counted from where the film proper begins, 3 s in: the third clip
    // would begin at frame 195, within the fade-in (frames 180–210), so it stays with the opening.
    QTest::newRow("the card's fades begin after the opening")
        << QList<qint64>{30, 75, 120} << QList<qint64>{45, 105} << true
        << QList<FilmChunk>{chunk({3, 4, 0, 1, 2}, 0, 315, true, true)};
    QTest::newRow("a Short shows its card in every chunk")
        << QList<qint64>{60, 60} << QList<qint64>{} << false
        << QList<FilmChunk>{chunk({0}, 0, 60, true), chunk({1}, 60, 60, true)};
    QTest::newRow("a film of one clip is one chunk")
        << QList<qint64>{150} << QList<qint64>{} << true << QList<FilmChunk>{chunk({0}, 0, 150, true)};
}

void tst_FilmChunks::plan()
{
    QFETCH(QList<qint64>, clips);
    QFETCH(QList<qint64>, hooks);
    QFETCH(bool, fadeTitles);
    QFETCH(QList<FilmChunk>, expected);
    const AssemblyTimeline timeline = AssemblyTimeline::make(clips, hooks, FrameRate(30), false);
    const QList<FilmChunk> chunks = FilmChunks::plan(clips, hooks, timeline, fadeTitles);
    QCOMPARE(chunks, expected);
    // Together they are the film, frame for frame.
    qint64 frames = 0;
    for (const FilmChunk &film : chunks) {
        QCOMPARE(film.firstFrame, frames);
        frames += film.frames;
    }
    QCOMPARE(frames, timeline.totalFrames);
}

void tst_FilmChunks::chunksAreWholeFramesLong_data()
{
    QTest::addColumn<int>("fps");
    // Lengths that rates do not divide evenly, so that their seconds are never exact.
    for (const int fps : {24, 25, 30, 50, 60})
        QTest::addRow("%d fps", fps) << fps;
}

// Clips selected to 7, 29 and 1001 frames make a film of chunks of 7, 29 and 1001 frames, one
// after the other: neither one frame fewer (a product a hair below the whole number) nor more (a
// hair above it), from the clip's selection in seconds to the chunk's count of frames.
void tst_FilmChunks::chunksAreWholeFramesLong()
{
    QFETCH(int, fps);
    ProcessingSettings settings;
    settings.fps = fps;
    QList<MediaAsset> clips;
    for (const qint64 frames : {7, 29, 1001}) {
        MediaAsset clip = MediaAsset::create(QStringLiteral("/media/clip.mov"), QStringLiteral("clip.mov"), 60, 1920,
                                             1080, fps, true, false);
        clip.clipStart = 0;
        clip.clipEnd = FrameRate(fps).secondsOf(frames);
        clips.append(clip);
    }
    const QList<qint64> lengths = AssemblyTimeline::clipLengths(clips, settings, AssemblyTimeline::Output::film, 0);
    const AssemblyTimeline timeline = AssemblyTimeline::make(lengths, {}, FrameRate(fps), false);
    QCOMPARE(FilmChunks::plan(lengths, {}, timeline, false),
             (QList<FilmChunk>{chunk({0}, 0, 7, true), chunk({1}, 7, 29, true), chunk({2}, 36, 1001, true)}));
    QCOMPARE(timeline.totalFrames, 1037);
}

void tst_FilmChunks::chunkGraphs()
{
    AssemblyGraph graph;
    graph.width = 320;
    graph.height = 180;
    graph.fps = 30;
    graph.offset = 0;
    graph.titlesInput = 1;
    // Before the card: both fades, as in the whole film, only sooner.
    graph.start = 2.0;
    QCOMPARE(graph.pictureText(),
             QStringLiteral("[1:v]loop=loop=-1:size=1,format=rgba,fade=t=in:st=1.0:d=1:alpha=1,"
                            "fade=t=out:st=7.0:d=1:alpha=1[titles];[0:v]settb=1/30,scale=320:180:flags=lanczos,"
                            "setsar=1[framed];[framed][titles]overlay=shortest=1:format=auto[v]"));
    // Once the card is in, only its fade-out is left; at its very start, the fade is there too.
    graph.start = 5.0;
    QVERIFY(!graph.pictureText().contains(QStringLiteral("fade=t=in")));
    QVERIFY(graph.pictureText().contains(QStringLiteral("format=rgba,fade=t=out:st=4.0:d=1:alpha=1[titles]")));
    graph.start = 3.0;
    QVERIFY(graph.pictureText().contains(QStringLiteral("fade=t=in:st=0.0:d=1:alpha=1")));
    // A Short's card does not fade.
    graph.fadeTitles = false;
    QVERIFY(graph.pictureText().contains(QStringLiteral("format=rgba,null[titles]")));
    // Without the card, the picture takes the overlay's R'G'B' all the same, and the tail after it.
    graph.showsTitles = false;
    graph.pictureSource = QStringLiteral("[picture]");
    graph.pictureTail = hardwareEncoder::uploadFilter();
    QCOMPARE(graph.pictureText(),
             QStringLiteral("[picture]settb=1/30,scale=320:180:flags=lanczos,setsar=1,"
                            "format=rgba,format=nv12,hwupload[v]"));
    // The opening's sound dissolves on its own label, which the mix then takes.
    graph.crossfade = 2.0;
    QCOMPARE(graph.openingSoundText(),
             QStringLiteral("[0:a]asetpts=PTS-STARTPTS[a0];[1:a]asetpts=PTS-STARTPTS[a1];"
                            "[a0][a1]acrossfade=d=2.0[sequenceAudio]"));
    QVERIFY(graph.soundText(QStringLiteral("[sequenceAudio]")).contains(QStringLiteral("[sequenceAudio]atrim=")));
}

void tst_FilmChunks::keyTakesEverythingThatReachesTheChunk()
{
    ChunkIdentity identity;
    identity.ffmpeg = QStringLiteral("ffmpeg version 5.1.9");
    identity.segments = {QStringLiteral("a"), QStringLiteral("b")};
    identity.picture = QStringLiteral("[0:v]scale=320:180[v]");
    identity.encoder = {QStringLiteral("-c:v"), QStringLiteral("libx264")};
    identity.titles = QStringLiteral("card");
    identity.frames = 60;
    identity.fps = 30;
    const QString key = identity.key();
    QCOMPARE(key.size(), 64);
    QCOMPARE(ChunkIdentity(identity).key(), key);

    const QList<std::function<void(ChunkIdentity &)>> changes{
        [](ChunkIdentity &i) { i.ffmpeg = QStringLiteral("ffmpeg version 6.0"); },
        [](ChunkIdentity &i) {
            i.segments = {QStringLiteral("b"), QStringLiteral("a")};
        },
        [](ChunkIdentity &i) { i.picture = QStringLiteral("[0:v]scale=640:360[v]"); },
        [](ChunkIdentity &i) { i.sound = QStringLiteral("[0:a][1:a]acrossfade=d=2.0[sequenceAudio]"); },
        [](ChunkIdentity &i) { i.encoder.append(QStringLiteral("-crf")); },
        [](ChunkIdentity &i) { i.titles = QStringLiteral("another card"); },
        [](ChunkIdentity &i) { i.titles.clear(); },
        [](ChunkIdentity &i) { i.frames = 61; },
        [](ChunkIdentity &i) { i.fps = 25; },
    };
    for (qsizetype n = 0; n < changes.size(); ++n) {
        ChunkIdentity changed = identity;
        changes.at(n)(changed);
        QVERIFY2(changed.key() != key, qPrintable(QStringLiteral("change %1 kept the key").arg(n)));
    }
}

void tst_FilmChunks::encoderSplit_data()
{
    QTest::addColumn<QStringList>("video");
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<QStringList>("container");
    ProcessingSettings settings;
    settings.softwareEncoding = true;
    QTest::newRow("H.264") << Pipeline::videoCodec(settings, false, QStringLiteral("45M"))
                           << QStringList{"-c:v", "libx264",  "-preset", "medium",   "-b:v",
                                          "45M",  "-threads", "0",       "-pix_fmt", "yuv420p"}
                           << QStringList{"-tag:v", "avc1", "-movflags", "+faststart"};
    // The hardware encoder's device and bitrate are the picture's; this machine may have none.
    QTest::newRow("HEVC through VA-API") << hardwareEncoder::vaapiArguments(QStringLiteral("hevc_vaapi"),
                                                                            QStringLiteral("/dev/dri/renderD128"),
                                                                            QStringLiteral("45M"))
            + QStringList{"-tag:v", "hvc1", "-movflags", "+faststart"}
                                         << QStringList{"-init_hw_device",
                                                        "vaapi=kinoloom:/dev/dri/renderD128",
                                                        "-filter_hw_device",
                                                        "kinoloom",
                                                        "-c:v",
                                                        "hevc_vaapi",
                                                        "-b:v",
                                                        "45M"}
                                         << QStringList{"-tag:v", "hvc1", "-movflags", "+faststart"};
    settings.exportCodec = ExportCodec::prores;
    QTest::newRow("ProRes") << Pipeline::mainVideoCodec(settings).videoArguments
                            << Pipeline::mainVideoCodec(settings).videoArguments << QStringList();
}

void tst_FilmChunks::encoderSplit()
{
    QFETCH(QStringList, video);
    const ChunkArguments::Encoder encoder = ChunkArguments::split(video);
    QTEST(encoder.picture, "picture");
    QTEST(encoder.container, "container");
    // Each chunk's picture is converted, tagged and handed to the hardware encoder the way the
    // whole film's was.
    const QSize frame(1920, 1080);
    QCOMPARE(OutputColour::forVideo(frame, encoder.picture), OutputColour::forVideo(frame, video));
    QCOMPARE(OutputColour::forVideo(frame, video).hardwareUpload,
             encoder.picture.contains(QStringLiteral("hevc_vaapi")));
}

void tst_FilmChunks::joinTimesEveryFrameOnTheFilms()
{
    const QStringList music{"-f", "lavfi", "-i", "anullsrc"};
    const QStringList audio{"-c:a", "aac", "-b:a", "384k"};
    const QStringList container{"-tag:v", "avc1", "-movflags", "+faststart"};
    const QString snap = QStringLiteral("setts=pts=round(round(PTS*(TB*30))/(TB*30)):"
                                        "dts=round(round(DTS*(TB*30))/(TB*30))");
    const QStringList chunks{"-f", "concat", "-safe", "0", "-i", "/job/chunks.txt"};
    QCOMPARE(ChunkArguments::mixSound(chunks, music, QStringLiteral("[0:a]anull[a]"), audio, 12.5,
                                      QStringLiteral("/job/sound.mp4")),
             (chunks
              + QStringList{"-f", "lavfi", "-i", "anullsrc", "-filter_complex", "[0:a]anull[a]", "-map", "[a]", "-c:a",
                            "aac", "-b:a", "384k", "-t", "12.5", "/job/sound.mp4"}));
    QCOMPARE(ChunkArguments::join(QStringLiteral("/job/chunks.txt"), QStringLiteral("/job/sound.mp4"), container, 30,
                                  12.5, QStringLiteral("/job/Movie-1080p.mp4")),
             (chunks
              + QStringList{"-i", "/job/sound.mp4", "-map", "0:v:0", "-c:v", "copy", "-video_track_timescale", "30",
                            "-map", "1:a", "-c:a", "copy", "-t", "12.5", "-tag:v", "avc1", "-movflags", "+faststart",
                            "/job/Movie-1080p.mp4"}));
    // Matroska keeps its own milliseconds: each time is taken to its frame before it is rounded.
    const QStringList lossless = ChunkArguments::join(QStringLiteral("/job/chunks.txt"),
                                                      QStringLiteral("/job/sound.mkv"), {}, 30, 12.5,
                                                      QStringLiteral("/job/Movie-1080p.mkv"));
    QVERIFY(!lossless.contains(QStringLiteral("-video_track_timescale")));
    QVERIFY(lossless.contains(snap));
}

void tst_FilmChunks::chunkFromItsSegments()
{
    const QStringList inputs{"-f", "concat", "-safe", "0", "-i", "/job/chunk-2.segments.txt"};
    const QStringList encoder{"-c:v", "libx264", "-b:v", "45M"};
    // The segments' own sound, lossless already, is taken as it is.
    const QStringList expected = inputs
        + QStringList{"-filter_complex",
                      "G",
                      "-map",
                      "[v]",
                      "-map",
                      "0:a:0",
                      "-t",
                      "4.0",
                      "-c:v",
                      "libx264",
                      "-b:v",
                      "45M",
                      "-c:a",
                      "copy",
                      "/job/chunk-2.partial.mkv"};
    QCOMPARE(ChunkArguments::fromSegments(inputs, QStringLiteral("G"), {}, encoder, 4.0,
                                          QStringLiteral("/job/chunk-2.partial.mkv")),
             expected);
    // A chunk whose graph makes its sound maps that, kept losslessly; the opening's has none.
    const QStringList dissolved = ChunkArguments::fromSegments(inputs, QStringLiteral("G"),
                                                               QStringLiteral("[sequenceAudio]"), encoder, 6.0,
                                                               QStringLiteral("/job/chunk-0.partial.mkv"));
    QVERIFY(dissolved.contains(QStringLiteral("[sequenceAudio]")));
    QCOMPARE(dissolved.mid(dissolved.size() - 3), (QStringList{"-c:a", "pcm_s24le", "/job/chunk-0.partial.mkv"}));
    const QStringList opening = ChunkArguments::fromSegments(inputs, QStringLiteral("G"), ChunkArguments::noSound,
                                                             encoder, 6.0, QStringLiteral("/job/chunk-0.partial.mkv"));
    QCOMPARE(opening.count(QStringLiteral("-map")), 1);
    QVERIFY(!opening.contains(QStringLiteral("-c:a")));
    QCOMPARE(opening.mid(opening.size() - 3), (QStringList{"-b:v", "45M", "/job/chunk-0.partial.mkv"}));
}

void tst_FilmChunks::concatListPlacesEachFileByItsLength()
{
    QTemporaryDir dir;
    const QString list = Pipeline::concatList({QStringLiteral("/a/chunk-0.mkv"), QStringLiteral("/a/chunk-1.mkv")},
                                              dir.path(), QStringLiteral("chunks"), {4.0, 121.0 / 30});
    QFile file(list);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             QByteArray("file '/a/chunk-0.mkv'\nduration 4.0\nfile '/a/chunk-1.mkv'\n"
                        "duration 4.033333333333333"));
}

// A candidate's key changes with the chunks its seek may read a picture from, and with nothing
// else of the film: a moment within a frame of the next chunk depends on that one too.
void tst_FilmChunks::thumbnailKey_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("withFirst");
    QTest::addColumn<bool>("withSecond");
    QTest::newRow("inside the first chunk") << 0.5 << true << false;
    QTest::newRow("within a frame of the second") << 0.99 << true << true;
    QTest::newRow("on the second's first picture") << 1.0 << true << true;
    QTest::newRow("inside the second chunk") << 1.5 << false << true;
    QTest::newRow("past the end") << 3.0 << false << false;
}

void tst_FilmChunks::thumbnailKey()
{
    QFETCH(double, seconds);
    QFETCH(bool, withFirst);
    QFETCH(bool, withSecond);
    FilmChunk first;
    first.frames = 30;
    FilmChunk second;
    second.firstFrame = 30;
    second.frames = 30;
    const JoinedChunks film{{first, second}, {QStringLiteral("a"), QStringLiteral("b")}};
    const QStringList command{QStringLiteral("-ss"), QString::number(seconds)};
    const std::optional<QString> key = thumbnailCache::key(film, 30, seconds, command);
    QCOMPARE(key.has_value(), withFirst || withSecond);
    if (!key)
        return;
    QCOMPARE(key->size(), 64);
    const auto changed = [&](qsizetype chunk) {
        JoinedChunks other = film;
        other.keys[chunk] += QLatin1Char('2');
        return thumbnailCache::key(other, 30, seconds, command) != key;
    };
    QCOMPARE(changed(0), withFirst);
    QCOMPARE(changed(1), withSecond);
    QVERIFY(thumbnailCache::key(film, 30, seconds, command + QStringList{QStringLiteral("-q:v")}) != key);
    // Keys that do not belong to the chunks name nothing.
    QCOMPARE(thumbnailCache::key({{first, second}, {QStringLiteral("a")}}, 30, seconds, command), std::nullopt);
}

void tst_FilmChunks::seekInChunks_data()
{
    // Chunks of frames 0–29 and 30–74 at 30 frames a second, joined into a film timed on its
    // frames (QuickTime) or on milliseconds (Matroska).
    QTest::addColumn<int>("clock");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qsizetype>("chunk");
    QTest::addColumn<qint64>("frame"); // within the chunk
    for (const int clock : {30, 1000}) {
        const auto row = [clock](const char *name) {
            return &(QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(name).arg(clock == 30 ? "frames" : "ms")))
                     << clock);
        };
        const bool frames = clock == 30;
        *row("the start") << 0.0 << qsizetype(0) << qint64(0);
        *row("before the start") << -1.0 << qsizetype(0) << qint64(0);
        *row("on a picture") << 0.5 << qsizetype(0) << qint64(15);
        *row("a third of a picture on") << 0.51 << qsizetype(0) << qint64(frames ? 15 : 16);
        *row("two thirds on") << 0.52 << qsizetype(0) << qint64(16);
        *row("a chunk's last picture") << 29.0 / 30 << qsizetype(0) << qint64(29);
        *row("a third on, the next chunk's") << 29.3 / 30 << qsizetype(frames ? 0 : 1) << qint64(frames ? 29 : 0);
        *row("on the next chunk's first") << 1.0 << qsizetype(1) << qint64(0);
        *row("a decimal a hair past its picture") << 1.1 << qsizetype(1) << qint64(3);
        *row("past the end, the last picture") << 10.0 << qsizetype(1) << qint64(44);
    }
}

void tst_FilmChunks::seekInChunks()
{
    QFETCH(int, clock);
    QFETCH(double, seconds);
    QFETCH(qsizetype, chunk);
    QFETCH(qint64, frame);
    FilmChunk first;
    first.frames = 30;
    FilmChunk second;
    second.firstFrame = 30;
    second.frames = 45;
    const std::optional<FilmChunks::ChunkSeek> seek = FilmChunks::seekInChunks({first, second}, 30, clock, seconds);
    QVERIFY(seek);
    QCOMPARE(seek->chunk, chunk);
    // Half a picture ahead of it, where the seek keeps it and drops the one before.
    QCOMPARE(seek->seconds, frame > 0 ? (frame - 0.5) / 30 : 0.0);
    QCOMPARE(FilmChunks::seekInChunks({}, 30, clock, seconds), std::nullopt);
}

QTEST_GUILESS_MAIN(tst_FilmChunks)
#include "tst_FilmChunks.moc"
