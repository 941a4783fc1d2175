/*
 * Tests the frame analysis panel and the geometry it draws with. The geometry checks feed
 * hand-made channel lists and waveform points to AnalysisGeometry and compare exact rectangles,
 * polylines and grid heights. The live checks open a session on a generated clip and let the panel
 * measure the preview once a player exists. They then wait on the panel's measured signal through
 * nextMeasurement until a condition on the stored data holds. initTestCase must run first: it
 * builds the shared media fixtures and, with ffmpeg, a two-second black clip used to swap the
 * player's source.
 */
#include "UiTestSupport.h"
#include "engine/media/FrameAnalysisData.h"
#include "fixture/OpenProject.h"
#include "session/preview/PreviewPlayer.h"
#include "support/MediaFixtures.h"
#include "ui/preview/AnalysisGeometry.h"
#include "ui/preview/AnalysisGraph.h"
#include "ui/preview/FrameAnalysisPanel.h"

#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <numeric>

using namespace kinoloom;
using namespace kinoloom::test;

using Channels = QList<QList<double>>;

namespace {

// Every asset gets the fixture clip's duration, size and rate, so the panel's waveform size can be
// checked against width times height. The two false flags are passed as they stand.
MediaAsset clipAsset(const QString &path, const QString &name)
{
    return MediaAsset::create(path, name, MediaFixtures::duration, MediaFixtures::width, MediaFixtures::height,
                              MediaFixtures::fps, false, false);
}

// The mean luma bin of a measurement.
double meanLumaBin(const Channels &channels)
{
    // Only the first channel, luma, is read. constFirst needs at least one channel to be present.
    const QList<double> &luma = channels.constFirst();
    double weight = 0;
    double sum = 0;
    // A weighted mean of bin indexes: bins [0, 2, 2] give (0·0 + 1·2 + 2·2) / 4 = 1.5.
    for (qsizetype i = 0; i < luma.size(); ++i) {
        weight += luma[i];
        sum += luma[i] * i;
    }
    // An all-zero histogram returns 0 instead of dividing by zero.
    return weight > 0 ? sum / weight : 0;
}

// Waits for the panel's next stored measurement that `accept`s, at most `ticks` of them.
bool nextMeasurement(FrameAnalysisPanel &panel, const std::function<bool()> &accept, int ticks = 10)
{
    // The spy is made before any waiting, so no emission between passes is lost.
    QSignalSpy measured(&panel, &FrameAnalysisPanel::measured);
    // Each pass waits for one more measured signal and then asks accept. Measurements that fail it
    // are skipped, up to ticks of them.
    for (int tick = 0; tick < ticks; ++tick) {
        // A pass with no signal within the wait ends the search with false.
        if (!measured.wait(kinoloom::test::patience(5000)))
            return false;
        if (accept())
            return true;
    }
    return false;
}

// A session previewing one clip, with a panel measuring it on screen.
struct MeasuredClip
{
    // Members are built in declaration order: the clip, then the session holding it, then the
    // panel over that session's model. open must therefore stay declared before panel.
    explicit MeasuredClip(const QString &path)
        : clip(clipAsset(path, QStringLiteral("A")))
        , open({clip})
        , panel(open.model.get())
    {
        // Selecting the asset gives the session a preview player for the panel to measure.
        open.model->selectAsset(clip.id);
        panel.setAsset(clip);
        panel.show();
    }

    bool firstMeasurement()
    {
        // Succeeds at the first measurement after which the panel shows its graphs.
        return nextMeasurement(panel, [this] { return panel.showsGraphs(); });
    }

    MediaAsset clip;
    OpenProject open;
    FrameAnalysisPanel panel;
};

} // namespace

class tst_FrameAnalysisPanel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::unique_ptr<MediaFixtures> m_media;
    QString m_black;

private Q_SLOTS:
    void initTestCase()
    {
        useStudioLook();
        QVERIFY(m_folder.isValid());
        m_media = std::make_unique<MediaFixtures>(m_folder.path());
        QVERIFY(!m_media->silentClip().isEmpty());
        m_black = m_folder.filePath(QStringLiteral("black.mp4"));
        // ffmpeg's lavfi colour source writes two seconds of black at 320×180 and 30 frames per
        // second. aReplacedPlayerIsMeasured switches the preview to this clip.
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("color=black:s=320x180:r=30:d=2"),
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), m_black});
        // The wait is bounded, and a non-zero exit code fails this case, so the shared files are
        // confirmed before the live tests run.
        QVERIFY(ffmpeg.waitForFinished(kinoloom::test::patience(60000)));
        QCOMPARE(ffmpeg.exitCode(), 0);
    }

    void drawingGeometry_data()
    {
        QTest::addColumn<Channels>("channels");
        QTest::addColumn<QList<QPointF>>("waveform");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QRectF>("firstBar");
        QTest::addColumn<QRectF>("lastBar");
        QTest::addColumn<QList<QPolygonF>>("lines");
        QTest::addColumn<QList<QRectF>>("squares");

        // 64 equal bins of 0.5 fill half the height, so every bar starts halfway down.
        const QList<double> half(64, 0.5);
        // At width 30 each slot is 30/64 wide, so the bars are 1 wide and start 1 into their slot;
        // the last begins at 30/64·63 + 1.
        QTest::newRow("64 bars at width 30 are each 1 wide")
            << Channels{half} << QList<QPointF>() << QSizeF(30, 100) << 64 << QRectF(1, 50, 1, 50)
            << QRectF(30.0 / 64 * 63 + 1, 50, 1, 50) << QList<QPolygonF>() << QList<QRectF>();
        // At width 640 each slot is 10 wide, and the bars are 8 wide with 1 on each side; the last
        // starts at 630 + 1 = 631.
        QTest::newRow("wide bars leave 2 between them")
            << Channels{half} << QList<QPointF>() << QSizeF(640, 10) << 64 << QRectF(1, 5, 8, 5) << QRectF(631, 5, 8, 5)
            << QList<QPolygonF>() << QList<QRectF>();
        const QList<double> ramp{0, 0.5, 1};
        // Bars come from the first channel and lines from the next three. The points span the full
        // width at 0, 50 and 100, with y measured down from the top, so 0.5 lands at 20 of 40.
        // Each bar is a 100/3 slot less 2.
        QTest::newRow("three colour lines through their values")
            << Channels{ramp, ramp, {1, 1, 1}, {0, 0, 0}} << QList<QPointF>() << QSizeF(100, 40) << 3
            << QRectF(1, 40, 31.0 + 1.0 / 3, 0) << QRectF(200.0 / 3 + 1, 0, 31.0 + 1.0 / 3, 40)
            << QList<QPolygonF>{QPolygonF({{0, 40}, {50, 20}, {100, 0}}), QPolygonF({{0, 0}, {50, 0}, {100, 0}}),
                                QPolygonF({{0, 40}, {50, 40}, {100, 40}})}
            << QList<QRectF>();
        // With only two channels, a single line, from the second channel, is drawn.
        QTest::newRow("two lists: bars and red only")
            << Channels{ramp, ramp} << QList<QPointF>() << QSizeF(100, 40) << 3 << QRectF(1, 40, 31.0 + 1.0 / 3, 0)
            << QRectF(200.0 / 3 + 1, 0, 31.0 + 1.0 / 3, 40)
            << QList<QPolygonF>{QPolygonF({{0, 40}, {50, 20}, {100, 0}})} << QList<QRectF>();
        // A single bin's bar fills the 8 width less 1 on each side. The line's only point sits at
        // x 0, and its value 0.25 lands at 8 − 0.25·8 = 6.
        QTest::newRow("one value stands at the left edge")
            << Channels{{1}, {0.25}} << QList<QPointF>() << QSizeF(8, 8) << 1 << QRectF(1, 0, 6, 8)
            << QRectF(1, 0, 6, 8) << QList<QPolygonF>{QPolygonF({{0, 6}})} << QList<QRectF>();
        QTest::newRow("nothing measured draws nothing")
            << Channels() << QList<QPointF>() << QSizeF(100, 40) << 0 << QRectF() << QRectF() << QList<QPolygonF>()
            << QList<QRectF>();
        // Points are (x fraction, luma fraction). x scales by the width, and luma is flipped so 0
        // sits at the bottom (80) and 1 at the top. Each square is 1 by 1, so (0.5, 0.25) gives
        // (100, 60).
        QTest::newRow("waveform squares: high luma at the top")
            << Channels() << QList<QPointF>{{0, 0}, {1, 1}, {0.5, 0.25}} << QSizeF(200, 80) << 0 << QRectF() << QRectF()
            << QList<QPolygonF>() << QList<QRectF>{QRectF(0, 80, 1, 1), QRectF(200, 0, 1, 1), QRectF(100, 60, 1, 1)};
    }
    void drawingGeometry()
    {
        QFETCH(Channels, channels);
        QFETCH(QList<QPointF>, waveform);
        QFETCH(QSizeF, size);
        QFETCH(int, bars);
        QFETCH(QRectF, firstBar);
        QFETCH(QRectF, lastBar);
        QFETCH(QList<QPolygonF>, lines);
        QFETCH(QList<QRectF>, squares);

        const QList<QRectF> drawnBars = AnalysisGeometry::histogramBars(channels, size);
        QCOMPARE(drawnBars.size(), bars);
        // First and last bars are read only when there are any.
        if (bars > 0) {
            QCOMPARE(drawnBars.constFirst(), firstBar);
            QCOMPARE(drawnBars.constLast(), lastBar);
        }
        QCOMPARE(AnalysisGeometry::colourLines(channels, size), lines);
        QCOMPARE(AnalysisGeometry::waveformSquares(waveform, size), squares);
        // Grid lines sit at a quarter, half and three quarters of the height whatever the channels
        // hold; 40 gives 10, 20 and 30.
        QCOMPARE(AnalysisGeometry::gridLines(size),
                 (QList<double>{size.height() / 4, size.height() / 2, size.height() * 3 / 4}));
    }

    // Pure black: one full bar at the left, the colour lines at full height at their first
    // point and at zero after it, and every waveform square just under the bottom edge.
    void aBlackFrameFillsTheFirstBar()
    {
        QImage black(64, 36, QImage::Format_RGB32);
        black.fill(Qt::black);
        // Every pixel of a black image falls into bin 0.
        const FrameAnalysisData data(black);
        const QSizeF size(128, 50);
        const QList<QRectF> bars = AnalysisGeometry::histogramBars(data.channels(), size);
        QCOMPARE(bars.size(), 64);
        QCOMPARE(bars.constFirst().top(), 0.0);
        QCOMPARE(bars.constFirst().height(), 50.0);
        for (qsizetype i = 1; i < bars.size(); ++i)
            QCOMPARE(bars[i].height(), 0.0);
        const QList<QPolygonF> lines = AnalysisGeometry::colourLines(data.channels(), size);
        // Three lines, so the measurement holds four channels.
        QCOMPARE(lines.size(), 3);
        for (const QPolygonF &line : lines) {
            QCOMPARE(line.constFirst(), QPointF(0, 0));
            for (qsizetype i = 1; i < line.size(); ++i)
                QCOMPARE(line[i].y(), 50.0);
        }
        for (const QRectF &square : AnalysisGeometry::waveformSquares(data.waveform(), size))
            QCOMPARE(square.top(), 50.0);
    }

    // Without a player the panel says so, and tries again: a clip selected later is measured
    // at a following tick. The graded frame is measured, scaled into 512 × 288.
    void measuresThePreviewOnceASecond()
    {
        const MediaAsset clip = clipAsset(m_media->silentClip(), QStringLiteral("Beach"));
        OpenProject open({clip});
        FrameAnalysisPanel panel(open.model.get());
        panel.setAsset(clip);
        panel.resize(700, 164);
        panel.show();
        QVERIFY(!panel.showsGraphs());
        QVERIFY(panel.findChild<QLabel *>(QStringLiteral("frameAnalysisUnavailable"))->isVisibleTo(&panel));
        // The accessible name is built from the asset's name given in setAsset.
        QCOMPARE(panel.accessibleName(), QStringLiteral("Frame analysis for Beach"));

        // Selecting now creates the player, and the panel must take it up at a later tick without
        // being told.
        open.model->selectAsset(clip.id);
        QVERIFY(nextMeasurement(panel, [&panel] { return panel.showsGraphs(); }));
        // Four channels of 64 bins each: luma first, then three colours.
        QCOMPARE(panel.channels().size(), 4);
        for (const QList<double> &channel : panel.channels())
            QCOMPARE(channel.size(), 64);
        // One waveform point per pixel of the fixture clip's size.
        QCOMPARE(panel.waveform().size(), qsizetype(MediaFixtures::width) * MediaFixtures::height);
        QStringList titles;
        for (const AnalysisGraph *graph : panel.graphs()) {
            QVERIFY(graph->isVisibleTo(&panel));
            titles.append(graph->title());
        }
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("Effect · Luma 0–255"), QStringLiteral("Effect · RGB 0–255"),
                              QStringLiteral("Luma waveform · 0–100%")}));
        QVERIFY(!panel.findChild<QLabel *>(QStringLiteral("frameAnalysisUnavailable"))->isVisibleTo(&panel));
        keepPicture(render(panel, QSize(700, 164)), QStringLiteral("frame-analysis"));
    }

    // A brightness edit shows at the next measurement after the preview has regraded.
    void aGradeChangeIsSeenAtTheNextTick()
    {
        MeasuredClip measured(m_media->silentClip());
        QVERIFY(measured.firstMeasurement());
        FrameAnalysisPanel &panel = measured.panel;
        // Mean luma bin of the ungraded clip, the baseline for the edit.
        const double before = meanLumaBin(panel.channels());

        // Made before the edit, so the regrade's frameChanged is not missed.
        QSignalSpy regraded(measured.open.model->player(), &PreviewPlayer::frameChanged);
        measured.open.model->setSelectedGrade(0.3, GradeField::brightness);
        QVERIFY(regraded.wait(kinoloom::test::patience(10000)));
        // The panel may still store a measurement of the old frame, so up to three ticks are
        // allowed for the mean to rise by more than 5 bins.
        QVERIFY(nextMeasurement(
            panel, [&panel, before] { return meanLumaBin(panel.channels()) > before + 5; }, 3));
    }

    // The session's player of the moment is measured, not the one the panel began with.
    void aReplacedPlayerIsMeasured()
    {
        MeasuredClip measured(m_media->silentClip());
        QVERIFY(measured.firstMeasurement());
        FrameAnalysisPanel &panel = measured.panel;
        // A bin value of 1 is a bar of full height. The fixture clip does not fill its first bin,
        // while the black clip does.
        QVERIFY(panel.channels().constFirst().constFirst() < 1);

        // Replaces the session's preview with one playing the black clip.
        measured.open.model->setPreview(QUrl::fromLocalFile(m_black), false);
        QVERIFY(nextMeasurement(
            panel, [&panel] { return panel.showsGraphs() && panel.channels().constFirst().constFirst() == 1; }));
    }

    // A measurement still under way when the panel leaves the screen is not stored.
    void aStaleMeasurementIsDropped()
    {
        const MediaAsset clip = clipAsset(m_media->silentClip(), QStringLiteral("A"));
        OpenProject open({clip});
        open.model->selectAsset(clip.id);
        // Waits until the player has a frame, so that showing the panel starts a measurement at
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(!open.model->player()->frame().isNull(), 30000);
        FrameAnalysisPanel panel(open.model.get());
        panel.setAsset(clip);
        QSignalSpy measured(&panel, &FrameAnalysisPanel::measured);
        panel.show(); // measures at once
        panel.hide();
        // Hiding right after showing leaves the measurement in flight. No signal within 1.5 s and
        // empty data show that its result was discarded.
        QVERIFY(!measured.wait(1500));
        QVERIFY(panel.channels().isEmpty());
        QVERIFY(panel.waveform().isEmpty());
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn. The .moc include supplies
// the Q_OBJECT code.
QTEST_MAIN(tst_FrameAnalysisPanel)
#include "tst_FrameAnalysisPanel.moc"
