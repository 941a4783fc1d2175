/*
 * Qt test cases that run Pipeline::renderSegment on real fixture media and then check the files it
 * writes: frame count, size, codecs, audio length, pixel format, colour tags and decoded pixels.
 * initTestCase builds one temporary root holding a Media folder and the job folder that every case
 * writes into. Segment files are named by index, so each case uses its own indices to keep its
 * outputs apart. The private render helper sets up a Pipeline with a fresh ProcessRunner, records
 * stage names and progress values under a mutex, and returns the segment path. Other cases work
 * below renderSegment, through SegmentRecipe, SegmentArguments and requireReadableLUT, to compare
 * sound and filter chains directly.
 */
#include "engine/media/MediaService.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/segments/SegmentArguments.h"
#include "engine/pipeline/segments/SegmentRecipe.h"
#include "engine/process/ProcessFailure.h"
#include "engine/process/ProcessRunner.h"
#include "model/MediaAsset.h"
#include "model/StudioError.h"
#include "model/settings/ProcessingSettings.h"
#include "support/FakeFFmpegOnPath.h"
#include "support/MediaFacts.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace kinoloom;

namespace {

// Selects which fixture asset() wraps: a movie with sound, one without, a still image, or the
// ProRes fixture used as the deeper source.
enum class Source { movie, silentMovie, still, deepMovie };

} // namespace

// Registering Source as a metatype is what lets QTest::addColumn and QFETCH carry it in data rows.
Q_DECLARE_METATYPE(Source)

class tst_PipelineSegments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void segmentsHaveExactLengthSizeAndSound_data();
    void segmentsHaveExactLengthSizeAndSound();
    void theCreativeLookIsBlendedAtItsStrength();
    void aRenderedSegmentIsReusedFromTheCache();
    void failedRunsLeaveNoFinishedSegment_data();
    void failedRunsLeaveNoFinishedSegment();
    void aBrokenLookIsNamedBeforeTheRender();
    void aLookReadBeforeIsReadAgainOnlyOnceItChanged();
    void colourStagesKeepTheSourcesMatrix_data();
    void colourStagesKeepTheSourcesMatrix();
    void segmentsKeepTheDepthOfTheirSource_data();
    void segmentsKeepTheDepthOfTheirSource();
    void aLookAtFullStrengthGivesTheSameFramesWithoutItsMix_data();
    void aLookAtFullStrengthGivesTheSameFramesWithoutItsMix();

private:
    // What one render() call gathered: the returned segment path plus the callbacks' records, in
    // the order they arrived.
    struct Rendered
    {
        QString path;
        // A stage name is added only when it differs from the last one recorded, so updates A, A,
        // B, A record A, B, A.
        QStringList stages;
        // Every value the progress callback passed, unfiltered.
        QList<double> progress;
    };
    MediaAsset asset(Source source) const;
    // The defaults give a 256x144 segment and an empty SegmentForm, so the pipeline chooses the
    // pixel format itself.
    Rendered render(const MediaAsset &clip, const ProcessingSettings &settings, int index, double duration, bool tail,
                    bool stylish, int width = 256, int height = 144,
                    const std::optional<QString> &pixelFormat = std::nullopt);

    // Owns the whole scratch tree, including the fake FFmpeg folder that one case creates beside
    // the root.
    QTemporaryDir m_temp;
    QString m_root;
    // Shared by every case, which is why segment indices must not collide across cases.
    QString m_job;
    // Null until initTestCase runs.
    std::unique_ptr<test::MediaFixtures> m_media;
};

void tst_PipelineSegments::initTestCase()
{
    QVERIFY(m_temp.isValid());
    // The root sits one level below the temporary directory, in a folder named test::awkwardName,
    // so every pipeline path passes through that name.
    m_root = m_temp.path() + QLatin1Char('/') + test::awkwardName;
    // The Media folder must exist before MediaFixtures is handed its path.
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/Media")));
    m_media = std::make_unique<test::MediaFixtures>(m_root + QStringLiteral("/Media"));
    m_job = Pipeline::renderJobFolder(m_root);
}

// Every source is declared at 320x180. The still passes zeros where the movies pass 2 and 30, and
// it is the only one with the last flag set.
MediaAsset tst_PipelineSegments::asset(Source source) const
{
    switch (source) {
    case Source::movie:
        return MediaAsset::create(m_media->clip(), QStringLiteral("clip.mp4"), 2, 320, 180, 30, true, false);
    case Source::silentMovie:
        return MediaAsset::create(m_media->silentClip(), QStringLiteral("silent.mp4"), 2, 320, 180, 30, false, false);
    case Source::deepMovie:
        return MediaAsset::create(m_media->proresMovie(), QStringLiteral("prores.mov"), 2, 320, 180, 30, false, false);
    // Falls through to the shared return below, which also handles any value outside the enum.
    case Source::still: break;
    }
    return MediaAsset::create(m_media->still(), QStringLiteral("still.png"), 0, 320, 180, 0, false, true);
}

tst_PipelineSegments::Rendered tst_PipelineSegments::render(const MediaAsset &clip, const ProcessingSettings &settings,
                                                            int index, double duration, bool tail, bool stylish,
                                                            int width, int height,
                                                            const std::optional<QString> &pixelFormat)
{
    Rendered rendered;
    // Both callbacks append to rendered, and this lock serialises those appends.
    std::mutex lock;
    Pipeline pipeline;
    // A fresh runner on each call, so the runner that one case cancels never reaches another
    // render.
    pipeline.runner = std::make_shared<ProcessRunner>();
    pipeline.update = [&](const QString &stage, std::optional<double>) {
        std::lock_guard guard(lock);
        if (rendered.stages.isEmpty() || rendered.stages.last() != stage)
            rendered.stages << stage;
    };
    // The returned path is either the job folder's segment or a file under the cache root, as the
    // cache case shows.
    rendered.path = pipeline.renderSegment(
        clip, settings, m_job, Pipeline::cacheRoot(m_root), index, width, height, duration, tail, stylish,
        [&](double p) {
            std::lock_guard guard(lock);
            rendered.progress << p;
        },
        SegmentForm{pixelFormat});
    return rendered;
}

// Each row gives a source, an output frame rate, a length, whether the segment is a tail, an
// optional clip end, and a distinct segment index.
void tst_PipelineSegments::segmentsHaveExactLengthSizeAndSound_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<int>("fps");
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("tail");
    QTest::addColumn<std::optional<double>>("clipEnd");
    QTest::addColumn<int>("index");

    QTest::newRow("movie with sound") << Source::movie << 30 << 1.5 << false << std::optional<double>() << 0;
    QTest::newRow("movie without sound gets silence")
        << Source::silentMovie << 25 << 1.2 << false << std::optional<double>() << 1;
    QTest::newRow("zooming still") << Source::still << 30 << 1.0 << false << std::optional<double>() << 2;
    // Frame snapping may ask one frame more than the file holds; the last picture is held.
    QTest::newRow("one frame past the end of the file")
        << Source::movie << 30 << 61.0 / 30 << false << std::optional<double>() << 3;
    // The start (8 microseconds) would be written 8e-06 in exponent form, which FFmpeg refuses.
    QTest::newRow("tail starting a few microseconds in")
        << Source::movie << 30 << 1.0 << true << std::optional<double>(1.000008) << 4;
}

void tst_PipelineSegments::segmentsHaveExactLengthSizeAndSound()
{
    QFETCH(Source, source);
    QFETCH(int, fps);
    QFETCH(double, duration);
    QFETCH(bool, tail);
    QFETCH(std::optional<double>, clipEnd);
    QFETCH(int, index);

    MediaAsset clip = asset(source);
    // The clip end is set only in the tail row; the other rows leave the clip open-ended.
    clip.clipEnd = clipEnd;
    // Cropping the 320x180 source by 1.2 still yields a 256x144 output, checked below.
    clip.setCropScale(1.2);
    ProcessingSettings settings;
    settings.fps = fps;
    const Rendered rendered = render(clip, settings, index, duration, tail, false);

    QCOMPARE(rendered.path, m_job + QStringLiteral("/segment-%1.mkv").arg(index));
    const test::MediaFacts facts = test::inspectMedia(rendered.path);
    QCOMPARE(facts.videoCodec, QStringLiteral("ffv1"));
    QCOMPARE(facts.width, 256);
    QCOMPARE(facts.height, 144);
    // The expected count is the rounded product of length and rate: 1.5×30=45, 1.2×25=30,
    // 61/30×30=61.
    QCOMPARE(facts.videoFrames, std::llround(duration * fps));
    // The audio format holds for every row, including the silent movie and the still, whose sound
    // must be made up.
    QCOMPARE(facts.audioCodec, QStringLiteral("pcm_s24le"));
    QCOMPARE(facts.sampleRate, 48000);
    QCOMPARE(facts.channels, 2);
    // The audio must match the requested length within 2 ms.
    QVERIFY2(std::abs(facts.audioSeconds - duration) < 0.002, qPrintable(QString::number(facts.audioSeconds)));
    // The label counts from one, so index 0 reads "Rendering clip 1 · clip.mp4".
    QCOMPARE(rendered.stages.first(), QStringLiteral("Rendering clip %1 \u00B7 %2").arg(index + 1).arg(clip.name));
    QCOMPARE(rendered.progress.first(), 0.0);
    QCOMPARE(rendered.progress.last(), 1.0);

    // The sound alone, as the film's mix is made from it beside the pictures, is the segment's
    // to the sample.
    Pipeline pipeline;
    pipeline.runner = std::make_shared<ProcessRunner>();
    // The recipe probes the prepared file when one is set, as the pipeline would.
    const QString file = clip.preparedPath.value_or(clip.path);
    // Built with the same arguments as the render above, minus the look, so its input and length
    // are the segment's own.
    const SegmentRecipe recipe = pipeline.segmentRecipe(clip, settings, index, 256, 144, duration, tail, false,
                                                        MediaService(ToolPaths(), pipeline.runner).probe(file));
    const QString alone = QDir(m_job).filePath(QStringLiteral("sound-%1.mkv").arg(index));
    // One entry of input, duration and output path makes a sound-only file next to the segments.
    pipeline.ffmpeg(SegmentArguments::soundOnlyArguments({{recipe.input, recipe.duration, alone}}), m_job,
                    QStringLiteral("sound"), 0, {});
    // Decodes the audio stream alone as raw 32-bit samples to stdout. Equal bytes mean the two
    // files match sample for sample.
    const auto samples = [](const QString &path) {
        return test::toolOutput(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                 QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-f"),
                                 QStringLiteral("s32le"), QStringLiteral("-")});
    };
    const QByteArray segmentSound = samples(rendered.path);
    QVERIFY(!segmentSound.isEmpty());
    QVERIFY(samples(alone) == segmentSound);
}

void tst_PipelineSegments::theCreativeLookIsBlendedAtItsStrength()
{
    // The test LUT inverts every channel; blended half and half with the picture, every pixel
    // becomes the same middle grey, which no unblended or ungraded frame would be.
    ProcessingSettings settings;
    // Applying the grade to all clips puts the look on this plain movie.
    settings.setGradeToAll(true);
    settings.stylishLUT = m_media->lut();
    settings.lutStrength = 50;
    // Index 20 at the source's own 320x180, with the look switched on.
    const Rendered rendered = render(asset(Source::movie), settings, 20, 1.0, false, true, 320, 180);

    const test::MediaFacts facts = test::inspectMedia(rendered.path);
    // One second at the default settings comes out as 30 frames.
    QCOMPARE(facts.videoFrames, 30);
    QCOMPARE(facts.width, 320);
    QCOMPARE(facts.sampleRate, 48000);
    QCOMPARE(facts.channels, 2);
    // The look is copied into the job folder under the segment's name, beside the segment it
    // grades.
    QVERIFY(QFileInfo::exists(m_job + QStringLiteral("/segment-20.look.cube")));
    const QByteArray luma = test::firstFrameLuma(rendered.path);
    QCOMPARE(luma.size(), 320 * 180);
    // A luma spread under 3 across the frame means the frame is flat.
    QVERIFY2(test::lumaSpread(luma) < 3, qPrintable(QString::number(test::lumaSpread(luma))));
    QVERIFY(test::lumaSpread(test::firstFrameLuma(m_media->clip())) > 30); // the picture itself is far from flat

    // The full grade renders too.
    settings.contrast = 1.1;
    // Index 21 and the default 256x144; only the frame count is checked.
    settings.setContrastStretch(20);
    settings.setHighlightRecovery(30);
    settings.temperature = 0.1;
    QCOMPARE(test::inspectMedia(render(asset(Source::movie), settings, 21, 1.0, false, true).path).videoFrames, 30);
}

void tst_PipelineSegments::aRenderedSegmentIsReusedFromTheCache()
{
    const MediaAsset clip = asset(Source::still);
    ProcessingSettings settings;
    // The same clip, settings and index twice, so the second call finds the first one's result.
    const Rendered fresh = render(clip, settings, 30, 1.0, false, false);
    const Rendered again = render(clip, settings, 30, 1.0, false, false);
    // The reused file lives under the cache root's Segments folder, not in the job folder.
    QVERIFY(again.path.startsWith(Pipeline::cacheRoot(m_root) + QStringLiteral("/Segments/")));
    // A cache hit reports exactly one stage and nothing else; index 30 shows as clip 31.
    QCOMPARE(again.stages, QStringList{QStringLiteral("Reusing cached clip 31 \u00B7 still.png")});
    QCOMPARE(QFileInfo(again.path).size(), QFileInfo(fresh.path).size());
}

void tst_PipelineSegments::failedRunsLeaveNoFinishedSegment_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("message");
    // The script walks to its last argument, the output path, writes a stub there and exits 1.
    // This must surface as a ProcessFailure with no message.
    QTest::newRow("FFmpeg fails half way")
        << QByteArray("for last; do :; done\necho half > \"$last\"\nexit 1\n") << QString();
    // Exiting 0 without writing anything must instead raise a StudioError with this message.
    QTest::newRow("FFmpeg writes nothing")
        << QByteArray("exit 0\n") << QStringLiteral("Rendered clip produced no output: clip.mp4");
}

void tst_PipelineSegments::failedRunsLeaveNoFinishedSegment()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, message);

    const MediaAsset clip = asset(Source::movie);
    // The folder name contains a space, so the fake tool is found through a PATH entry with a
    // space in it.
    const QString fakes = m_temp.path() + QStringLiteral("/fake ffmpeg");
    QVERIFY(QDir().mkpath(fakes));
    try {
        // The fake lives only as long as the try block, including when render throws.
        test::FakeFFmpegOnPath fake(fakes, script);
        render(clip, ProcessingSettings(), 40, 1.0, false, false);
        // Reached only if render returned without throwing.
        QFAIL("the failed run produced a segment");
    } catch (const ProcessFailure &) {
        // A process failure is expected only in the row that names no message.
        QVERIFY(message.isEmpty());
    } catch (const StudioError &error) {
        QCOMPARE(error.message(), message);
    }
    // A resumed render looks for segment-40.mkv and its key: neither may exist. What the failed
    // run wrote can never be used.
    QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentFile(m_job, 40)));
    QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentKeyFile(m_job, 40)));
    // Nor may the partial output that the failed run was writing.
    QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentPartialFile(m_job, 40)));
}

void tst_PipelineSegments::aBrokenLookIsNamedBeforeTheRender()
{
    // The space and percent sign must appear unchanged in the quoted name of the error message.
    const QString look = m_root + QStringLiteral("/Looks/Teal 50%done.cube");
    // LUT_3D_SIZE 2 calls for 2×2×2=8 entries, but only one follows.
    QVERIFY(test::writeFile(look, "TITLE \"broken\"\nLUT_3D_SIZE 2\n0 0 0\n"));
    ProcessingSettings settings;
    settings.stylishLUT = look;
    settings.setGradeToAll(true);
    try {
        // Index 50 is used only here, so nothing left by earlier cases can satisfy the checks
        // below.
        render(asset(Source::movie), settings, 50, 1.0, false, true);
        QFAIL("a broken look was taken");
    } catch (const StudioError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("“Teal 50%done.cube” cannot be used as a LUT, so “clip.mp4” could not be rendered: "
                                "it ends after 1 of the 8 entries that LUT_3D_SIZE 2 calls for."));
    }
    // The look is refused before any output is opened, so neither file exists.
    QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentPartialFile(m_job, 50)));
    QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentFile(m_job, 50)));
}

void tst_PipelineSegments::aLookReadBeforeIsReadAgainOnlyOnceItChanged()
{
    const QString look = m_root + QStringLiteral("/Looks/Read once.cube");
    // A whole size-2 table: eight entries, one per corner.
    QVERIFY(test::writeFile(look, "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"));
    // A Pipeline built directly from tool paths and a runner, with no render involved.
    Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
    // The first call validates the file; the message arguments are the clip name and the verb for
    // the error.
    pipeline.requireReadableLUT(look, look, QStringLiteral("clip.mp4"), QStringLiteral("rendered"));
    // A cancelled runner fails every run of FFmpeg: the same LUT needs none.
    pipeline.runner->cancel();
    // Passes only if the file, unchanged, is accepted without running FFmpeg.
    pipeline.requireReadableLUT(look, look, QStringLiteral("clip.mp4"), QStringLiteral("rendered"));

    // Broken under the same name, it is read again, and refused.
    QVERIFY(test::writeFile(look, "LUT_3D_SIZE 2\n0 0 0\n"));
    // A fresh Pipeline and runner, since the first runner is cancelled and would fail any read.
    Pipeline again{ToolPaths(), std::make_shared<ProcessRunner>()};
    try {
        again.requireReadableLUT(look, look, QStringLiteral("clip.mp4"), QStringLiteral("rendered"));
        QFAIL("a changed look was taken as read");
    } catch (const StudioError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("“Read once.cube” cannot be used as a LUT, so “clip.mp4” could not be rendered: it "
                                "ends after 1 of the 8 entries that LUT_3D_SIZE 2 calls for."));
    }
}

void tst_PipelineSegments::colourStagesKeepTheSourcesMatrix_data()
{
    // Each row pairs the colour-space tag written to the file with the matrix name that scale uses
    // for the same coding.
    QTest::addColumn<QString>("colourSpace");
    QTest::addColumn<QString>("matrix");
    QTest::newRow("tagged BT.709") << QStringLiteral("bt709") << QStringLiteral("bt709");
    QTest::newRow("tagged BT.601") << QStringLiteral("smpte170m") << QStringLiteral("bt601");
    QTest::newRow("tagged BT.2020") << QStringLiteral("bt2020nc") << QStringLiteral("bt2020");
}

// Pure green in the source's own matrix, through a levels stage that changes nothing and a look
// that changes nothing: the picture goes to R'G'B' and must come back as it was. (FFmpeg 5.1 on
// its own comes back with BT.601, which darkens a BT.709 green from luma 173 to 145.) A 16-bit
// segment then leaves in BT.709, so that segments of every source join into one stream: its
// green, decoded by its tags, is the source's.
void tst_PipelineSegments::colourStagesKeepTheSourcesMatrix()
{
    QFETCH(QString, colourSpace);
    QFETCH(QString, matrix);
    const QString source = m_root + QStringLiteral("/Media/green-") + colourSpace + QStringLiteral(".mp4");
    QProcess ffmpeg;
    // Makes one second of lossless (qp 0) x264 green, converted with the row's matrix and tagged
    // with its colour space.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=0x00ff00:s=320x180:d=1"),
                  QStringLiteral("-vf"), QStringLiteral("scale=out_color_matrix=%1,format=yuv420p").arg(matrix),
                  QStringLiteral("-colorspace"), colourSpace, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                  QStringLiteral("-qp"), QStringLiteral("0"), source});
    QVERIFY(ffmpeg.waitForFinished(kinoloom::test::patience(60000)) && ffmpeg.exitCode() == 0);
    // The reference is the first frame decoded by its tags, as a viewer would show it.
    const QByteArray original = test::frameRgbAsShown(source, 0);
    QCOMPARE(original.size(), 320 * 180 * 3);
    // Byte offset of the centre pixel in 320-wide rgb24: (90×320+160)×3=86880.
    const qsizetype middle = (90 * 320 + 160) * 3;

    const QString identity = m_root + QStringLiteral("/Looks/identity.cube");
    // An identity table, so the look changes no colour.
    QVERIFY(test::writeFile(identity, "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"));
    const MediaAsset clip = MediaAsset::create(source, QStringLiteral("green.mp4"), 1, 320, 180, 30, false, false);
    // Runs once without and once with the look, so both the plain and the look-bearing chains are
    // covered.
    for (const bool stylish : {false, true}) {
        ProcessingSettings settings;
        settings.setGradeToAll(true);
        // A near-zero stretch keeps the levels stage in the chain without changing the picture.
        settings.setContrastStretch(0.0001);
        settings.stylishLUT = identity;
        settings.lutStrength = 50;
        // The deep pixel format forces the 16-bit branch that re-tags to BT.709.
        const QString deep =
            render(clip, settings, 60, 0.5, false, stylish, 320, 180, SegmentArguments::deepPixelFormat).path;
        // Whatever the source's tag, the deep segment declares BT.709.
        QCOMPARE(test::declaredFacts(deep).colourSpace, QStringLiteral("bt709"));
        const QByteArray graded = test::frameRgbAsShown(deep, 0);
        QCOMPARE(graded.size(), original.size());
        // Each channel of the centre pixel may differ from the original by at most one step.
        for (int c = 0; c < 3; ++c) {
            const int before = uchar(original[middle + c]);
            const int after = uchar(graded[middle + c]);
            QVERIFY2(qAbs(before - after) <= 1,
                     qPrintable(QStringLiteral("channel %1: %2 became %3").arg(c).arg(before).arg(after)));
        }

        // An 8-bit segment is the film's R'G'B' itself: the green it was.
        const QString eightBit =
            render(clip, settings, 61, 0.5, false, stylish, 320, 180, SegmentArguments::eightBitPixelFormat).path;
        // Decodes straight to rgb24 without reading colour tags, so this checks the stored R'G'B'
        // values themselves.
        QProcess decode;
        decode.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), eightBit,
                      QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                      QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                      QStringLiteral("-")});
        QVERIFY(decode.waitForFinished(kinoloom::test::patience(60000)) && decode.exitCode() == 0);
        const QByteArray rgb = decode.readAllStandardOutput();
        QCOMPARE(rgb.size(), 320 * 180 * 3);
        const int red = uchar(rgb[middle]), green = uchar(rgb[middle + 1]), blue = uchar(rgb[middle + 2]);
        // Allows up to two steps of drift from pure green in each channel.
        QVERIFY2(red <= 2 && green >= 253 && blue <= 2,
                 qPrintable(QStringLiteral("green came back as %1, %2, %3").arg(red).arg(green).arg(blue)));
    }
}

// A segment keeps every bit of its source and no more; one that joins deeper segments in an
// output is kept as deep as they are.
void tst_PipelineSegments::segmentsKeepTheDepthOfTheirSource_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<std::optional<QString>>("outputFormat");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("index");
    // An empty format lets the segment choose its depth from its own source.
    const std::optional<QString> own;
    QTest::newRow("8-bit movie") << Source::movie << own << QStringLiteral("bgr0") << 40;
    QTest::newRow("still") << Source::still << own << QStringLiteral("bgr0") << 41;
    QTest::newRow("10-bit movie") << Source::deepMovie << own << QStringLiteral("yuv444p16le") << 42;
    // Asking for the deeper output format lifts an 8-bit source to it.
    QTest::newRow("8-bit movie in a deeper output")
        << Source::movie << std::optional<QString>(QStringLiteral("yuv444p16le")) << QStringLiteral("yuv444p16le")
        << 43;
}

void tst_PipelineSegments::segmentsKeepTheDepthOfTheirSource()
{
    QFETCH(Source, source);
    QFETCH(std::optional<QString>, outputFormat);
    QFETCH(QString, expected);
    QFETCH(int, index);
    ProcessingSettings settings;
    settings.setGradeToAll(true);
    // The temperature change sends the picture through R'G'B' and back, as the chain's own comment
    // says.
    settings.temperature = 0.1; // through R'G'B' and back
    // Half a second at the default rate, at the default size, with the row's forced format if it
    // has one.
    const Rendered rendered = render(asset(source), settings, index, 0.5, false, false, 256, 144, outputFormat);
    const test::MediaFacts facts = test::inspectMedia(rendered.path);
    QCOMPARE(facts.pixelFormat, expected);
    // 0.5 s at 30 fps gives 15 frames.
    QCOMPARE(facts.videoFrames, 15);
}

void tst_PipelineSegments::aLookAtFullStrengthGivesTheSameFramesWithoutItsMix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("still");
    QTest::addColumn<bool>("withEq");
    using Bars = test::MediaFixtures::BarsCoding;
    // Colour bars in two codings at the source size, alongside the untagged clip and the still.
    const QString camera = m_media->colourBars(Bars::bt709, QSize(320, 180));
    const QString deep = m_media->colourBars(Bars::bt2020TenBit, QSize(320, 180));
    QTest::newRow("BT.709 movie, graded") << camera << false << true;
    QTest::newRow("BT.709 movie, the look alone") << camera << false << false;
    QTest::newRow("untagged movie, graded") << m_media->clip() << false << true;
    QTest::newRow("10-bit BT.2020 movie, graded") << deep << false << true;
    QTest::newRow("still, the look alone") << m_media->still() << true << false;
}

// The mix of a look at full strength takes every sample from the LUT's picture: the segment's
// chain without it gives the same frames, hash for hash, as the same chain with the look mixed
// in as it always was (by blend's expression), whatever the source's coding.
void tst_PipelineSegments::aLookAtFullStrengthGivesTheSameFramesWithoutItsMix()
{
    QFETCH(QString, path);
    QFETCH(bool, still);
    QFETCH(bool, withEq);
    QVERIFY(!path.isEmpty());
    // A still is given zero duration and zero fps; a movie gets 1 s at 25 fps.
    MediaAsset clip = MediaAsset::create(path, QFileInfo(path).fileName(), still ? 0 : 1, 320, 180, still ? 0 : 25,
                                         false, still);
    ClipGrade grade;
    grade.stylishLUT = m_media->lut();
    // At 100 the mixed chain's blend takes every sample from the look.
    grade.lutStrength = 100;
    // The contrast change adds the eq stage only to rows that ask for it.
    if (withEq)
        grade.contrast = 1.2;
    const auto runner = std::make_shared<ProcessRunner>();
    const ProbeResult probe = MediaService{ToolPaths(), runner}.probe(path);
    // The picture's coding comes from the probe; 1.0 and 30 match the render below.
    SegmentArguments::SourcePicture picture = SegmentArguments::sourcePicture(probe, 1.0, 30);
    picture.pixelFormat = SegmentArguments::deepPixelFormat; // as the mix always is
    SegmentArguments::SourcePicture mixing = picture;
    // The legacy flag makes gradeFilter build the chain with the split-and-blend mix.
    mixing.legacy = true;
    const QString unmixed = SegmentArguments::gradeFilter(grade, grade.stylishLUT, picture);
    // The mix as it always was, of the look's picture as it is made now.
    const QString mixed = SegmentArguments::gradeFilter(grade, grade.stylishLUT, mixing)
                              .replace(QStringLiteral("[look]lut3d"), QStringLiteral("[look]format=gbrpf32le,lut3d"));
    QVERIFY(!unmixed.contains(QStringLiteral("split")));
    // The blend weights follow the strength: 0 for the untouched picture, 1 for the look.
    QVERIFY(mixed.contains(QStringLiteral("blend=all_expr='A*0.0+B*1.0'")));
    const QString chain = SegmentArguments::videoFilter(clip, ProcessingSettings(), 320, 180, 1.0, grade,
                                                        grade.stylishLUT, picture);
    // The full chain holds the grade text verbatim, so replacing that text swaps only the grade
    // stage.
    QVERIFY(chain.contains(unmixed));

    QTemporaryDir folder;
    SegmentArguments::Input input;
    input.source = path;
    input.still = still;
    input.sourceHasAudio = probe.hasAudio;
    // Runs FFmpeg directly with the pipeline's common arguments and one second at 30 fps in the
    // deep format, then returns per-frame hashes of the video stream.
    const auto frames = [&](const QString &filter, const QString &name) {
        const QString segment = folder.filePath(name);
        runner->runFFmpeg(
            Pipeline::commonFFmpegArguments()
            + SegmentArguments::arguments(input, 30, filter, 1.0, segment, SegmentArguments::deepPixelFormat));
        return test::decodedHashes(segment, QStringLiteral("0:v"));
    };
    const QByteArray withMix = frames(QString(chain).replace(unmixed, mixed), QStringLiteral("mixed.mkv"));
    // Counting lines that begin "0," gives the frame count: 1 s at 30 fps is 30.
    QCOMPARE(withMix.count("\n0,"), 30);
    // The unmixed chain must give the same hash list, frame for frame.
    QCOMPARE(frames(chain, QStringLiteral("unmixed.mkv")), withMix);
}

// Runs the test object under a core application, with no GUI.
QTEST_GUILESS_MAIN(tst_PipelineSegments)
#include "tst_PipelineSegments.moc"
