/*
 * Tests LiveGrade, the grade applied to preview frames, in four areas: which grade forClip picks
 * for a clip under the project settings, how values from a hand-edited project are clamped, how
 * the crop scale zooms into the frame's centre, and how closely applying it to a player's decoded
 * frame matches a segment that Pipeline renders with the same grade. The helpers build a fixed
 * clip, a saturated grade, a plan from a grade, and a test image whose colours encode each pixel's
 * position. The last two tests run the real render tools through MediaFixtures and ProcessRunner,
 * then compare the frames by PSNR.
 */
#include "engine/media/MediaService.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/process/ProcessRunner.h"
#include "fixture/DecodedFrames.h"
#include "session/preview/LiveGrade.h"
#include "session/preview/PlaybackProxy.h"
#include "support/MediaFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace kinoloom;
using namespace kinoloom::test;

// This lets LiveGrade be a QTest data column, as the expected value in whichGradeApplies_data.
Q_DECLARE_METATYPE(LiveGrade)

namespace {

// Every call gives the same path, size and frame rate, so rows differ only in the role and in the
// fields each row sets afterwards.
MediaAsset clip(ClipRole role = ClipRole::main)
{
    MediaAsset asset = MediaAsset::create(QStringLiteral("/m/a.mp4"), QStringLiteral("a.mp4"), 10, 320, 180, 30, false,
                                          false);
    asset.role = role;
    return asset;
}

// Only saturation is changed, so a plan built from this grade can be told apart from one built
// from the settings.
ClipGrade saturated()
{
    ClipGrade grade;
    grade.saturation = 1.6;
    return grade;
}

// Expected rows state their plan as the plan GradePlan::of builds, the same way forClip is
// compared against.
GradePlan planOf(const ClipGrade &grade)
{
    return GradePlan::of(grade);
}

// Red rises across the picture, green down it: where a pixel came from can be read off it.
QImage coordinates(int size)
{
    // Each channel is x or y scaled to 0–255 over size - 1. With size 64, x = 63 gives red 255 and
    // x = 0 gives 0. The size must therefore be at least 2. RGB32 matches the format that apply's
    // output is compared in.
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (size - 1), y * 255 / (size - 1), 128));
    }
    return image;
}

} // namespace

class tst_LiveGrade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows cover five cases: no grade gives an empty LiveGrade; the clip's own grade applies,
    // without its LUT; grade-to-all replaces it with the settings' grade; an outro keeps its crop
    // with an empty plan; and a stretch of 700 with a NaN brightness, an infinite gamma and a NaN
    // crop gives the plan of a stretch of 100 at crop 1.
    void whichGradeApplies_data()
    {
        QTest::addColumn<MediaAsset>("asset");
        QTest::addColumn<bool>("gradeToAll");
        QTest::addColumn<LiveGrade>("expected");

        QTest::newRow("a clip without a grade runs nothing") << clip() << false << LiveGrade();

        MediaAsset own = clip();
        own.grade = saturated();
        // A LUT is set so the row shows the look is dropped; whichGradeApplies checks that
        // plan.look is always empty.
        own.grade->stylishLUT = QStringLiteral("/l/look.cube");
        QTest::newRow("the clip's own grade, never its look") << own << false << LiveGrade{1, planOf(saturated())};

        // This temperature equals the one whichGradeApplies puts in its settings, so the expected
        // plan is built from the same values forClip sees.
        ProcessingSettings settings;
        settings.temperature = 0.5;
        QTest::newRow("grade to all takes the settings")
            << own << true << LiveGrade{1, planOf(ClipGrade::fromSettings(settings))};

        MediaAsset end = clip(ClipRole::outro);
        end.grade = saturated();
        end.setCropScale(1.5);
        QTest::newRow("the end clip is cropped but never graded") << end << false << LiveGrade{1.5, GradePlan()};
        QTest::newRow("the end clip, also with grade to all") << end << true << LiveGrade{1.5, GradePlan()};

        MediaAsset wild = clip();
        wild.grade = ClipGrade();
        wild.grade->setContrastStretch(700);
        wild.grade->brightness = std::numeric_limits<double>::quiet_NaN();
        wild.grade->gamma = std::numeric_limits<double>::infinity();
        // Written to the field directly rather than through setCropScale, as a project file read
        // from disk could hold it.
        wild.cropScaleValue = std::numeric_limits<double>::quiet_NaN();
        ClipGrade held;
        held.setContrastStretch(100);
        QTest::newRow("values of a hand-edited project are held in their ranges")
            << wild << false << LiveGrade{1, planOf(held)};
    }

    // The plans are compared field by field, the curve only by whether it is present, and the look
    // must be absent in every row.
    void whichGradeApplies()
    {
        QFETCH(MediaAsset, asset);
        QFETCH(bool, gradeToAll);
        QFETCH(LiveGrade, expected);
        ProcessingSettings settings;
        // The settings carry this temperature in every row; it only reaches the plan when
        // gradeToAll is on.
        settings.temperature = 0.5;
        settings.setGradeToAll(gradeToAll);
        const LiveGrade live = LiveGrade::forClip(asset, settings);
        QCOMPARE(live.cropScale, expected.cropScale);
        QCOMPARE(live.plan.eq, expected.plan.eq);
        QCOMPARE(live.plan.levels, expected.plan.levels);
        QCOMPARE(live.plan.whiteBalance, expected.plan.whiteBalance);
        QCOMPARE(bool(live.plan.curve), bool(expected.plan.curve));
        QVERIFY(!live.plan.look);
    }

    // A stretch of 700 would put the black point above the white one: held at 100, the frame is
    // the one a stretch of 100 gives, with no pixel lost to a division by zero.
    void anOutOfRangeStretchGradesAsTheLargestOne()
    {
        MediaAsset wild = clip();
        wild.grade = ClipGrade();
        wild.grade->setContrastStretch(700);
        MediaAsset largest = clip();
        largest.grade = ClipGrade();
        largest.grade->setContrastStretch(100);
        const QImage frame = coordinates(64);
        // Default ProcessingSettings, with grade-to-all off, so each clip's own grade is the one
        // applied.
        const QImage graded = LiveGrade::forClip(wild, {}).apply(frame, YCbCrMatrix::bt709);
        QCOMPARE(graded, LiveGrade::forClip(largest, {}).apply(frame, YCbCrMatrix::bt709));
        // This check that the stretch does change the frame keeps the equality above from passing
        // as two no-ops.
        QVERIFY(graded != frame.convertToFormat(QImage::Format_RGB32));
    }

    // Crop 1.5 enlarges the middle two thirds of the frame to the whole frame.
    void cropShowsTheMiddleOfTheFrame()
    {
        // An odd size makes size / 2 = 150 the exact centre and gives red = x * 255 / 300. At crop
        // 1.5, output x = 0 shows source x ≈ 50, so red = 42 = 255 / 6. Output x = 300 shows x ≈
        // 250, so red = 212 = 255 * 5 / 6.
        const int size = 301;
        const QImage frame = coordinates(size);
        const LiveGrade zoom{1.5, {}};
        const QImage zoomed = zoom.apply(frame, YCbCrMatrix::bt709);
        QCOMPARE(zoomed.size(), frame.size());
        const auto redAt = [&zoomed](int x) { return qRed(zoomed.pixel(x, size / 2)); };
        const auto greenAt = [&zoomed](int y) { return qGreen(zoomed.pixel(size / 2, y)); };
        // The edges show what lay a sixth of the way in; the centre stays.
        QVERIFY2(qAbs(redAt(0) - 255 / 6) <= 2, qPrintable(QString::number(redAt(0))));
        QVERIFY2(qAbs(redAt(size - 1) - 255 * 5 / 6) <= 2, qPrintable(QString::number(redAt(size - 1))));
        QVERIFY(qAbs(greenAt(0) - 255 / 6) <= 2);
        QVERIFY(qAbs(greenAt(size - 1) - 255 * 5 / 6) <= 2);
        // The centre pixel maps to itself, and 150 * 255 / 300 = 127.
        QVERIFY(qAbs(redAt(size / 2) - 127) <= 1);
        // A default LiveGrade leaves the frame unchanged.
        QCOMPARE(LiveGrade().apply(frame, YCbCrMatrix::bt709), frame);
    }

    // Each row is a grade plus a crop scale. The last row combines every control with a crop of
    // 1.3, so any difference in how the two paths order their steps would show.
    void matchesTheSegmentRenderer_data()
    {
        QTest::addColumn<ClipGrade>("grade");
        QTest::addColumn<double>("cropScale");
        const auto with = [](auto edit) {
            ClipGrade grade;
            edit(grade);
            return grade;
        };
        QTest::newRow("brighter, more contrast") << with([](ClipGrade &g) {
            g.brightness = 0.1;
            g.contrast = 1.4;
        }) << 1.0;
        QTest::newRow("saturation and gamma") << with([](ClipGrade &g) {
            g.saturation = 1.7;
            g.gamma = 0.7;
        }) << 1.0;
        QTest::newRow("warm") << with([](ClipGrade &g) { g.temperature = 0.5; }) << 1.0;
        QTest::newRow("cool") << with([](ClipGrade &g) { g.temperature = -0.5; }) << 1.0;
        QTest::newRow("stretch and recovery") << with([](ClipGrade &g) {
            g.setContrastStretch(100);
            g.setHighlightRecovery(100);
        }) << 1.0;
        QTest::newRow("everything, cropped") << with([](ClipGrade &g) {
            g.brightness = -0.05;
            g.contrast = 1.2;
            g.saturation = 0.6;
            g.gamma = 1.3;
            g.temperature = -0.4;
            g.setContrastStretch(40);
            g.setHighlightRecovery(70);
        }) << 1.3;
    }

    // The live grade of the frame a player receives against the segment the render makes with
    // the same grade. The clip is SD without a colour tag, so the render's matrix is BT.601 on
    // both ways to R'G'B' and back, as the player's.
    void matchesTheSegmentRenderer()
    {
        QFETCH(ClipGrade, grade);
        QFETCH(double, cropScale);
        QTemporaryDir folder;
        const MediaFixtures fixtures(folder.path());
        const QString source = fixtures.silentClip();
        // An empty path means the fixture could not make the clip, and the test stops here.
        QVERIFY(!source.isEmpty());
        MediaAsset asset = MediaAsset::create(source, QStringLiteral("silent.mp4"), MediaFixtures::duration,
                                              MediaFixtures::width, MediaFixtures::height, MediaFixtures::fps, false,
                                              false);
        asset.grade = grade;
        asset.setCropScale(cropScale);
        ProcessingSettings settings;

        // A default ToolPaths and a fresh runner, as the render uses them.
        const Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
        const QString job = QDir(folder.path()).filePath(QStringLiteral("job"));
        // The job folder must exist before renderSegment writes into it.
        QDir().mkpath(job);
        const QString segment = pipeline.renderSegment(asset, settings, job, Pipeline::cacheRoot(folder.path()), 0,
                                                       MediaFixtures::width, MediaFixtures::height, 0.1, false, false);
        const QSize size(MediaFixtures::width, MediaFixtures::height);
        // The render is decoded at 16-bit 4:4:4, the player's frame as 4:2:0. Both use BT.601, so
        // only the grade and the subsampling separate them.
        const QImage rendered = decodedFrame(segment, size, QStringLiteral("yuv444p16le"), YCbCrMatrix::bt601);
        const QImage received = decodedFrame(source, size, QStringLiteral("yuv420p"), YCbCrMatrix::bt601, true);
        const QImage live = LiveGrade::forClip(asset, settings).apply(received, YCbCrMatrix::bt601);
        const double match = psnr(live, rendered);
        // The floor is 36 dB, and the failure message prints the measured value.
        QVERIFY2(match >= 36, qPrintable(QStringLiteral("%1 dB").arg(match)));
        // The grade shows: the ungraded frame is much further from the render.
        QVERIFY(psnr(LiveGrade().apply(received, YCbCrMatrix::bt601), rendered) < match - 3);
    }

    // A phone's HLG clip plays from the copy the preview converts as a render converts it: its
    // live grade matches the segment the render makes with the same grade, as an SDR clip's does,
    // where the clip's own frames would be far off.
    void anHDRClipMatchesTheSegmentRenderer()
    {
        QTemporaryDir folder;
        const MediaFixtures fixtures(folder.path());
        const QString source = fixtures.colourBars(MediaFixtures::BarsCoding::hlg, QSize(320, 180));
        QVERIFY(!source.isEmpty());
        // One second at 320x180 and 25 fps; the settings below use the same frame rate.
        MediaAsset asset = MediaAsset::create(source, QStringLiteral("hlg.mp4"), 1, 320, 180, 25, false, false);
        ClipGrade grade;
        grade.brightness = 0.05;
        grade.saturation = 1.3;
        grade.temperature = 0.3;
        asset.grade = grade;
        ProcessingSettings settings;
        settings.fps = 25;

        // The copy is 1920 wide: the segment is rendered at its size.
        const QSize size(1920, 1080);
        const auto runner = std::make_shared<ProcessRunner>();
        const QString copy = folder.filePath(QStringLiteral("copy.mp4"));
        // The playback copy is made from the probe's description of the source picture and written
        // to copy.mp4. The live grade is then applied to this copy, not to the source.
        PlaybackProxy::make(*runner, source, copy, std::nullopt,
                            PlaybackProxy::Picture::of(MediaService{ToolPaths(), runner}.probe(source)));
        const Pipeline pipeline{ToolPaths(), runner};
        const QString job = folder.filePath(QStringLiteral("job"));
        QVERIFY(QDir().mkpath(job));
        const QString segment = pipeline.renderSegment(asset, settings, job, Pipeline::cacheRoot(folder.path()), 0,
                                                       size.width(), size.height(), 0.1, false, false);
        // The HLG path is compared in BT.709, on both the render and the copy.
        const QImage rendered = decodedFrame(segment, size, QStringLiteral("yuv444p16le"), YCbCrMatrix::bt709);
        const LiveGrade live = LiveGrade::forClip(asset, settings);
        const QImage received = decodedFrame(copy, size, QStringLiteral("yuv420p"), YCbCrMatrix::bt709, true);
        const double match = psnr(live.apply(received, YCbCrMatrix::bt709), rendered);
        // The floor is 1 dB below the SDR test's.
        QVERIFY2(match >= 35, qPrintable(QStringLiteral("%1 dB").arg(match)));

        // The clip's own frames, HLG code values taken for SDR ones.
        const QImage unconverted = decodedFrame(source, QSize(320, 180), QStringLiteral("yuv420p"), YCbCrMatrix::bt709,
                                                true)
                                       .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The source's frames are scaled up to the copy's size so PSNR compares like sizes. They
        // must fall at least 10 dB short of the converted copy's match.
        QVERIFY(psnr(live.apply(unconverted, YCbCrMatrix::bt709), rendered) < match - 10);
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(tst_LiveGrade)
#include "tst_LiveGrade.moc"
