/*
 * Tests how AssemblyTimeline turns clip and hook selections into whole-frame lengths, crossfade,
 * offset and fade times, and how AssemblyGraph renders those times into filter-graph text. Local
 * helpers build video and still assets and copy a timeline's timing into a graph; each test then
 * sets the graph's input indices, volume and options itself. Data-driven slots pair each `_data`
 * table with QFETCH and QTEST by column name. Two further tests check that unusable lengths throw
 * StudioError, and that Pipeline writes a concat list file and builds its input arguments.
 */
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/assembly/AssemblyGraph.h"
#include "engine/pipeline/assembly/AssemblyTimeline.h"
#include "model/StudioError.h"

#include <QtTest>

using namespace kinoloom;

namespace {

// Builds a 1920 × 1080 video asset whose selection runs from 0 to `selection` seconds of a
// `duration`-second file, so video(0) gives an empty selection for the error tests.
MediaAsset video(double selection, const QString &name = QStringLiteral("clip.mov"), double duration = 20)
{
    MediaAsset asset = MediaAsset::create(QStringLiteral("/media/") + name, name, duration, 1920, 1080, 30, true,
                                          false);
    asset.clipStart = 0;
    asset.clipEnd = selection;
    return asset;
}

// A still has zero duration and rate, so its length comes from the settings: 7 s gives 210 frames
// in clipLengths, and the cap gives 150.
MediaAsset still()
{
    return MediaAsset::create(QStringLiteral("/media/still.png"), QStringLiteral("still.png"), 0, 1920, 1080, 0, false,
                              true);
}

// Copies only the timeline's timing and sets the picture size; input indices, volume and fps stay
// at their defaults until the test sets them.
AssemblyGraph graphOf(const AssemblyTimeline &timeline, int width, int height)
{
    AssemblyGraph graph;
    graph.crossfade = timeline.crossfade();
    graph.offset = timeline.offset();
    graph.width = width;
    graph.height = height;
    graph.audioLength = timeline.audioLength;
    graph.fade = timeline.fade;
    graph.fadeOutStart = timeline.fadeOutStart;
    return graph;
}

} // namespace

// Lets FrameRate be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(FrameRate)

class tst_AssemblyGraph : public QObject
{
    Q_OBJECT

private slots:
    void workedExample();
    void hookOpeningAndShort();
    void timeline_data();
    void timeline();
    void shortHookLength_data();
    void shortHookLength();
    void clipLengths();
    void clipsOfOtherRatesTakeWholeFrames_data();
    void clipsOfOtherRatesTakeWholeFrames();
    void unusableLengthsNameTheClip();
    void concatList();
};

// With no hooks there is a single input, so no xfade or acrossfade appears; the fadeInSource flag
// adds a 1.5 s fade-in to the source sound.
void tst_AssemblyGraph::workedExample()
{
    // A film without hooks, opening with an intro, no music, 20 s, 1920 × 1080, sound at 100 %.
    const AssemblyTimeline timeline = AssemblyTimeline::make({150, 300, 150}, {}, FrameRate(30), false);
    // 150 + 300 + 150 = 600 frames at 30 fps, 20.0 s; the audio fade-out starts at 20 − 1.5 =
    // 18.5.
    QCOMPARE(timeline.total(), 20.0);
    AssemblyGraph graph = graphOf(timeline, 1920, 1080);
    graph.musicInput = 1;
    graph.titlesInput = 2;
    graph.fadeInSource = true;
    graph.volume = 1.0;
    // Each picture meets the card's frame of its own moment.
    graph.fps = 30;
    QCOMPARE(
        graph.text(),
        QStringLiteral(
            "[2:v]loop=loop=-1:size=1,format=rgba,fade=t=in:st=3.0:d=1:alpha=1,fade=t=out:st=9.0:d=1:alpha=1[titles];"
            "[0:v]settb=1/30,scale=1920:1080:flags=lanczos,setsar=1[framed];"
            "[framed][titles]overlay=shortest=1:format=auto[v];"
            "[1:a]aformat=sample_rates=48000:channel_layouts=stereo,atrim=duration=20.0,"
            "asetpts=PTS-STARTPTS,afade=t=in:d=1.5,afade=t=out:st=18.5:d=1.5,"
            "apad[music];[0:a]atrim=duration=20.0,asetpts=PTS-STARTPTS,afade=t=in:d=1.5,"
            "afade=t=out:st=18.5:d=1.5,volume=1.0,apad[source];"
            "[music][source]amix=inputs=2:normalize=0,aresample=48000,"
            "aformat=sample_rates=48000:channel_layouts=stereo[a]"));
}

// Hooks of 45 and 105 frames dissolve over 60 frames (2.0 s) at an offset of 90 frames (3.0 s),
// and the film lasts 1890 frames, 63.0 s.
void tst_AssemblyGraph::hookOpeningAndShort()
{
    const AssemblyTimeline timeline = AssemblyTimeline::make({1800}, {45, 105}, FrameRate(30), false);
    AssemblyGraph graph = graphOf(timeline, 1280, 720);
    graph.hookOpening = true;
    graph.musicInput = 2;
    graph.titlesInput = 3;
    graph.volume = 0.35;
    // The titles fade in at 6.0 here rather than 3.0 as in workedExample, and the source has only
    // a fade-out because fadeInSource is left unset.
    const QString text = graph.text();
    QVERIFY(text.startsWith(QStringLiteral(
        "[0:v]settb=AVTB,setpts=PTS-STARTPTS[v0];[1:v]settb=AVTB,setpts=PTS-STARTPTS[v1];"
        "[v0][v1]xfade=transition=fadeblack:duration=2.0:offset=3.0[sequence];"
        "[3:v]loop=loop=-1:size=1,format=rgba,fade=t=in:st=6.0:d=1:alpha=1,fade=t=out:st=12.0:d=1:alpha=1[titles];"
        "[sequence]scale=1280:720:flags=lanczos,setsar=1[framed];[framed][titles]overlay=shortest=1:format=auto[v];"
        "[0:a]asetpts=PTS-STARTPTS[a0];[1:a]asetpts=PTS-STARTPTS[a1];[a0][a1]acrossfade=d=2.0[sequenceAudio];")));
    QVERIFY(
        text.contains(QStringLiteral("[2:a]aformat=sample_rates=48000:channel_layouts=stereo,atrim=duration=63.0,")));
    QVERIFY(text.contains(QStringLiteral("[sequenceAudio]atrim=duration=63.0,asetpts=PTS-STARTPTS,afade=t=out:st=61.5:"
                                         "d=1.5,volume=0.35,apad[source]")));
    // Segments kept in R'G'B' are both taken to where the dissolve is made.
    graph.dissolveInput = QStringLiteral("format=yuv444p16le");
    // dissolveInput is inserted at the start of each segment's chain, before the timebase is set.
    QVERIFY(graph.pictureText().startsWith(
        QStringLiteral("[0:v]format=yuv444p16le,settb=AVTB,setpts=PTS-STARTPTS[v0];"
                       "[1:v]format=yuv444p16le,settb=AVTB,setpts=PTS-STARTPTS[v1];[v0][v1]xfade=")));

    // A default-constructed graph has no hooks, so the picture goes straight to scaling and takes
    // its titles from input 2.
    AssemblyGraph vertical;
    vertical.width = 1080;
    vertical.height = 1920;
    vertical.audioLength = 12.0;
    vertical.fade = 1.5;
    vertical.fadeOutStart = 10.5;
    // With fadeTitles off, the title chain gets `null` in place of the two fades, and pictureTail
    // follows the overlay before the [v] label.
    vertical.fadeTitles = false;
    vertical.volume = 0;
    vertical.pictureTail = QStringLiteral("format=nv12,hwupload");
    const QString shortText = vertical.text();
    QVERIFY(shortText.startsWith(QStringLiteral(
        "[2:v]loop=loop=-1:size=1,format=rgba,null[titles];[0:v]scale=1080:1920:flags=lanczos,setsar=1[framed];"
        "[framed][titles]overlay=shortest=1:format=auto,format=nv12,hwupload[v];")));
    // A volume of 0 still prints with one decimal place.
    QVERIFY(shortText.contains(QStringLiteral("volume=0.0,apad[source]")));
}

// Every row satisfies offset = hooks − crossfade and total = clips + hooks − crossfade, and
// fadeOutStart = musicEnd seconds − fade where fade is 1.5.
void tst_AssemblyGraph::timeline_data()
{
    QTest::addColumn<QList<qint64>>("clips");
    QTest::addColumn<QList<qint64>>("hooks");
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<bool>("outro");
    QTest::addColumn<qint64>("crossfade");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("musicEnd");
    QTest::addColumn<double>("fade");
    QTest::addColumn<double>("fadeOutStart");

    const FrameRate fps30(30);
    // 45 + 105 = 150 hook frames, minus the 60-frame crossfade gives an offset of 90; 1800 + 150 −
    // 60 = 1890.
    QTest::newRow("two opening hooks") << QList<qint64>{1800} << QList<qint64>{45, 105} << fps30 << false << 60LL
                                       << 90LL << 1890LL << 1890LL << 1.5 << 61.5;
    // 0.52 s: 13 frames, whose half is 6 frames, not 6.5.
    QTest::newRow("one short hook at 25 fps") << QList<qint64>{1500} << QList<qint64>{13} << FrameRate(25) << false
                                              << 6LL << 7LL << 1507LL << 1507LL << 1.5 << 58.78;
    // The last clip is the outro, so music stops at 1200 − 120 = 1080 frames, 36 s, and fades out
    // from 34.5.
    QTest::newRow("music stops where the outro begins") << QList<qint64>{600, 480, 120} << QList<qint64>{} << fps30
                                                        << true << 0LL << 0LL << 1200LL << 1080LL << 1.5 << 34.5;
    // A 30-frame body allows only a 15-frame crossfade; 165 frames is 5.5 s, so the fade-out
    // starts at 4.0.
    QTest::newRow("short body limits the crossfade") << QList<qint64>{30} << QList<qint64>{45, 105} << fps30 << false
                                                     << 15LL << 135LL << 165LL << 165LL << 1.5 << 4.0;
    // The crossfade does not drop below one frame, and in a 1.5 s film the fade shrinks to 0.75 s.
    QTest::newRow("at least one frame of crossfade")
        << QList<qint64>{1} << QList<qint64>{45} << fps30 << false << 1LL << 44LL << 45LL << 45LL << 0.75 << 0.75;
    QTest::newRow("an outro alone still has sound")
        << QList<qint64>{60} << QList<qint64>{} << fps30 << true << 0LL << 0LL << 60LL << 0LL << 0.025 << 0.025;
    // Counts no rate divides evenly, at a broadcast rate: the odd hook dissolves over its lesser
    // half, and the sound ends on the film's last frame, 1034 × 1001 / 30000 s.
    QTest::newRow("29.97 fps") << QList<qint64>{1001, 29} << QList<qint64>{7} << FrameRate(30000, 1001) << false << 3LL
                               << 4LL << 1034LL << 1034LL << 1.5 << 1034.0 * 1001 / 30000 - 1.5;
}

// QTEST compares each computed field with the column of the same name in the current row.
void tst_AssemblyGraph::timeline()
{
    QFETCH(QList<qint64>, clips);
    QFETCH(QList<qint64>, hooks);
    QFETCH(FrameRate, rate);
    QFETCH(bool, outro);
    const AssemblyTimeline timeline = AssemblyTimeline::make(clips, hooks, rate, outro);
    QTEST(timeline.crossfadeFrames, "crossfade");
    QTEST(timeline.offsetFrames, "offset");
    QTEST(timeline.totalFrames, "total");
    QTEST(timeline.musicEndFrames, "musicEnd");
    QTEST(timeline.fade, "fade");
    QTEST(timeline.fadeOutStart, "fadeOutStart");
}

// In these rows the result is the smaller of the shortest hook and an equal share of 1770 frames
// (59 s), rounded down to whole frames.
void tst_AssemblyGraph::shortHookLength_data()
{
    QTest::addColumn<QList<MediaAsset>>("hooks");
    QTest::addColumn<bool>("cap");
    QTest::addColumn<qint64>("expected");

    // Frames at 30 fps.
    QTest::newRow("shortest hook") << QList<MediaAsset>{video(10), video(4), video(8)} << false << 120LL;
    // 1770 / 5 = 354 frames, less than a 20 s hook's 600.
    QTest::newRow("share of 59 s") << QList<MediaAsset>(5, video(20)) << false << 354LL;
    // 1770 / 7 = 252.86, taken down to 252.
    QTest::newRow("a share of whole frames") << QList<MediaAsset>(7, video(20)) << false << 252LL;
    // Stills have no length of their own, so without the cap they take the share, 1770 / 2 = 885,
    // and with it 150 frames, 5 s.
    QTest::newRow("stills with the cap") << QList<MediaAsset>{still(), still()} << true << 150LL;
    QTest::newRow("stills without the cap") << QList<MediaAsset>{still(), still()} << false << 885LL;
    QTest::newRow("no hooks") << QList<MediaAsset>{} << false << 1770LL;
}

// Only the cap is changed from the default settings.
void tst_AssemblyGraph::shortHookLength()
{
    QFETCH(QList<MediaAsset>, hooks);
    QFETCH(bool, cap);
    QFETCH(qint64, expected);
    ProcessingSettings settings;
    settings.setFiveSecondClipCap(cap);
    QCOMPARE(AssemblyTimeline::shortHookLength(hooks, settings), expected);
}

void tst_AssemblyGraph::clipLengths()
{
    ProcessingSettings settings;
    settings.stillDuration = 7;
    // At 30 fps a 12 s clip is 360 frames and a 7 s still is 210.
    const QList<MediaAsset> clips = {video(12), still(), video(0.51)};
    using Output = AssemblyTimeline::Output;
    // 0.51 s is 15.3 frames at 30 fps: the clip takes 16, so that its last picture shows.
    QCOMPARE(AssemblyTimeline::clipLengths(clips, settings, Output::film, 0), (QList<qint64>{360, 210, 16}));
    // Preview output holds clips and stills to 150 frames but leaves the 16-frame clip as it is.
    QCOMPARE(AssemblyTimeline::clipLengths(clips, settings, Output::preview, 0), (QList<qint64>{150, 150, 16}));
    // Vertical output gives every clip the length passed in, here 120.
    QCOMPARE(AssemblyTimeline::clipLengths(clips, settings, Output::vertical, 120), (QList<qint64>{120, 120, 120}));
    settings.setFiveSecondClipCap(true);
    QCOMPARE(AssemblyTimeline::clipLengths(clips, settings, Output::film, 0), (QList<qint64>{150, 150, 16}));

    // Leading hooks take 45 frames (1.5 s) and the last takes 105 (3.5 s), each limited by its own
    // selection, as the 60-frame 2 s hook below shows.
    QCOMPARE(AssemblyTimeline::openingHookLengths({video(10), video(10), video(10)}, FrameRate(30)),
             (QList<qint64>{45, 45, 105}));
    QCOMPARE(AssemblyTimeline::openingHookLengths({still(), video(2)}, FrameRate(30)), (QList<qint64>{45, 60}));
}

// The expected count is the selection's seconds times the film's rate, rounded up: 7 frames at 25
// fps is 0.28 s, 8.4 frames at 30, so 9.
void tst_AssemblyGraph::clipsOfOtherRatesTakeWholeFrames_data()
{
    QTest::addColumn<FrameRate>("source");
    QTest::addColumn<qint64>("sourceFrames");
    QTest::addColumn<int>("fps");
    QTest::addColumn<qint64>("expected");
    // A selection of whole frames of the source, at the film's rate: every picture of it shows,
    // and not a frame more than that takes.
    QTest::newRow("7 frames of 25 fps at 25") << FrameRate(25) << 7LL << 25 << 7LL;
    QTest::newRow("29 frames of 25 fps at 25") << FrameRate(25) << 29LL << 25 << 29LL;
    QTest::newRow("7 frames of 50 fps at 50") << FrameRate(50) << 7LL << 50 << 7LL;
    QTest::newRow("29 frames of 25 fps at 50") << FrameRate(25) << 29LL << 50 << 58LL;
    QTest::newRow("7 frames of 25 fps at 30") << FrameRate(25) << 7LL << 30 << 9LL;
    QTest::newRow("1000 frames of 23.976 at 24") << FrameRate(24000, 1001) << 1000LL << 24 << 1001LL;
    QTest::newRow("29 frames of 23.976 at 24") << FrameRate(24000, 1001) << 29LL << 24 << 30LL;
    QTest::newRow("1001 frames of 23.976 at 25") << FrameRate(24000, 1001) << 1001LL << 25 << 1044LL;
    QTest::newRow("7 frames of 29.97 at 30") << FrameRate(30000, 1001) << 7LL << 30 << 8LL;
    QTest::newRow("1000 frames of 29.97 at 30") << FrameRate(30000, 1001) << 1000LL << 30 << 1001LL;
    // 1002.001 frames: the thousandth of a frame takes a frame of its own.
    QTest::newRow("1001 frames of 29.97 at 30") << FrameRate(30000, 1001) << 1001LL << 30 << 1003LL;
    QTest::newRow("1000 frames of 59.94 at 60") << FrameRate(60000, 1001) << 1000LL << 60 << 1001LL;
    // 29 × 1001 / 60000 s is 0.4838 s, 24.19 frames at 50, so 25.
    QTest::newRow("29 frames of 59.94 at 50") << FrameRate(60000, 1001) << 29LL << 50 << 25LL;
}

// Runs each row through both clip and hook lengths, so the same rounding holds for hooks.
void tst_AssemblyGraph::clipsOfOtherRatesTakeWholeFrames()
{
    QFETCH(FrameRate, source);
    QFETCH(qint64, sourceFrames);
    QFETCH(int, fps);
    QFETCH(qint64, expected);
    ProcessingSettings settings;
    settings.fps = fps;
    // The selection starts a second in, as a trimmed clip does, and ends on a frame of the source.
    MediaAsset clip = video(0, QStringLiteral("clip.mov"), 60);
    clip.clipStart = 1.0;
    // secondsOf turns the source frame count into seconds at the source's rate, so the selection
    // ends exactly on a source frame.
    clip.clipEnd = 1.0 + source.secondsOf(sourceFrames);
    using Output = AssemblyTimeline::Output;
    QCOMPARE(AssemblyTimeline::clipLengths({clip}, settings, Output::film, 0), QList<qint64>{expected});
    // A hook is also held to 3.5 s, so rows longer than that expect framesIn(3.5) instead.
    QCOMPARE(AssemblyTimeline::openingHookLengths({clip}, FrameRate(fps)),
             QList<qint64>{std::min(expected, FrameRate(fps).framesIn(3.5))});
}

void tst_AssemblyGraph::unusableLengthsNameTheClip()
{
    ProcessingSettings settings;
    using Output = AssemblyTimeline::Output;
    try {
        // The empty clip comes second, so the message must name that clip rather than the first
        // one.
        AssemblyTimeline::clipLengths({video(3), video(0, QStringLiteral("empty.mov"))}, settings, Output::film, 0);
        QFAIL("an empty selection was accepted");
    } catch (const StudioError &error) {
        QCOMPARE(error.message(), QStringLiteral("Clip has no usable duration: empty.mov"));
    }
    // A rate of 0 makes even a valid clip unusable.
    settings.fps = 0;
    QVERIFY_THROWS_EXCEPTION(StudioError, AssemblyTimeline::clipLengths({video(3)}, settings, Output::film, 0));
    try {
        // Unlike the clip error, the hook error names no file.
        AssemblyTimeline::openingHookLengths({video(2), video(0)}, FrameRate(30));
        QFAIL("an empty hook was accepted");
    } catch (const StudioError &error) {
        QCOMPARE(error.message(), QStringLiteral("Hook has no usable duration."));
    }
}

// The stale file is longer than the new list, so the exact comparison of its contents shows the
// list replaces it rather than writing over its start.
void tst_AssemblyGraph::concatList()
{
    QTemporaryDir dir;
    const QString stale = dir.filePath(QStringLiteral("base.txt"));
    QFile file(stale);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old content that is longer than the new list\n");
    file.close();

    // The list is written to `base.txt` in the given directory, and that path is returned.
    const QString list = Pipeline::concatList(
        {QStringLiteral("/a/segment-0.mkv"), QStringLiteral("/b/it's/segment-1.mkv")}, dir.path(),
        QStringLiteral("base"));
    QCOMPARE(list, stale);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Entries are quoted with single quotes, an embedded quote becomes '\'', and no newline
    // follows the last entry.
    QCOMPARE(file.readAll(), QByteArray("file '/a/segment-0.mkv'\nfile '/b/it'\\''s/segment-1.mkv'"));
    QCOMPARE(Pipeline::concatInput(list),
             (QStringList{QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"),
                          QStringLiteral("-i"), list}));
    // An empty list throws, here with a directory that was never created.
    QVERIFY_THROWS_EXCEPTION(
        StudioError, Pipeline::concatList({}, dir.filePath(QStringLiteral("missing")), QStringLiteral("hooks")));
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_AssemblyGraph)
#include "tst_AssemblyGraph.moc"
