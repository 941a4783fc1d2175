#include "engine/pipeline/assembly/FrameRate.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace kinoloom;

Q_DECLARE_METATYPE(FrameRate)

namespace {

// The rates cameras and phones record at, the broadcast ones as the exact fractions ffprobe
// reports for them.
const QList<std::pair<const char *, FrameRate>> rates{
    {"23.976", FrameRate(24000, 1001)}, {"24", FrameRate(24)}, {"25", FrameRate(25)},
    {"29.97", FrameRate(30000, 1001)},  {"30", FrameRate(30)}, {"50", FrameRate(50)},
    {"59.94", FrameRate(60000, 1001)},  {"60", FrameRate(60)},
};

} // namespace

// Seconds to whole frames, the one rule the render plan counts by, and the seconds FFmpeg reads.
class tst_FrameRate : public QObject
{
    Q_OBJECT

private slots:
    void wholeFramesStayWhole_data();
    void wholeFramesStayWhole();
    void nothingIsNoFrames_data();
    void nothingIsNoFrames();
};

void tst_FrameRate::wholeFramesStayWhole_data()
{
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<qint64>("frames");
    // Counts that no rate divides evenly: their seconds are never exact, and seconds × rate lands
    // a hair above the count (7 at 25 fps: 7.000000000000001) or below it (29 at 25 fps:
    // 28.999999999999996).
    for (const auto &[name, rate] : rates) {
        for (const qint64 frames : {1, 7, 29, 1001})
            QTest::addRow("%lld frames at %s", frames, name) << rate << frames;
    }
}

// The seconds of n frames are n frames again, neither one more (a product a hair above n) nor one
// fewer (a hair below); any real part of a frame beyond them takes one more, so that the last
// picture of a clip is never dropped.
void tst_FrameRate::wholeFramesStayWhole()
{
    QFETCH(FrameRate, rate);
    QFETCH(qint64, frames);
    const double seconds = rate.secondsOf(frames);
    const double frame = rate.secondsOf(1);
    QCOMPARE(rate.framesIn(seconds), frames);
    QCOMPARE(rate.framesIn(seconds - 0.25 * frame), frames);
    QCOMPARE(rate.framesIn(seconds + 0.25 * frame), frames + 1);
    QCOMPARE(rate.framesIn(seconds + 0.001 * frame), frames + 1);
    // FFmpeg reads the same seconds, in text that is no longer than it needs to be.
    QCOMPARE(rate.ffmpegSeconds(frames).toDouble(), seconds);
    QVERIFY2(!rate.ffmpegSeconds(frames).contains(QLatin1Char('e')), qPrintable(rate.ffmpegSeconds(frames)));
}

void tst_FrameRate::nothingIsNoFrames_data()
{
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<double>("seconds");
    QTest::addRow("no length") << FrameRate(25) << 0.0;
    QTest::addRow("a negative length") << FrameRate(25) << -1.0;
    QTest::addRow("less than the tolerance") << FrameRate(25) << 1e-12;
    QTest::addRow("not a number") << FrameRate(25) << std::numeric_limits<double>::quiet_NaN();
    QTest::addRow("no end") << FrameRate(25) << std::numeric_limits<double>::infinity();
    QTest::addRow("a rate of no frames") << FrameRate(0) << 5.0;
    QTest::addRow("a rate of no seconds") << FrameRate(25, 0) << 5.0;
    QTest::addRow("a negative rate") << FrameRate(-25) << 5.0;
}

void tst_FrameRate::nothingIsNoFrames()
{
    QFETCH(FrameRate, rate);
    QFETCH(double, seconds);
    QCOMPARE(rate.framesIn(seconds), qint64(0));
    QCOMPARE(rate.secondsOf(0), 0.0);
}

QTEST_GUILESS_MAIN(tst_FrameRate)
#include "tst_FrameRate.moc"
