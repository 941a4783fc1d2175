#include "engine/media/MediaService.h"
#include "engine/pipeline/segments/SegmentArguments.h"
#include "engine/process/ProcessRunner.h"
#include "support/Explained.h"
#include "support/MediaFixtures.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace kinoloom;
using Bars = test::MediaFixtures::BarsCoding;

namespace {

// Every frame of `path` filtered by `chain`, as 8-bit R'G'B' samples.
QByteArray filtered(const QString &path, const QString &chain, int frames)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path,
                  QStringLiteral("-vf"), chain, QStringLiteral("-frames:v"), QString::number(frames),
                  QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                  QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(test::patience(120000)) || ffmpeg.exitCode() != 0) {
        qWarning("%s", ffmpeg.readAllStandardError().constData());
        return {};
    }
    return ffmpeg.readAllStandardOutput();
}

// The peak signal-to-noise ratio of `b` against `a`, in decibels; infinite where they are equal.
double psnr(const QByteArray &a, const QByteArray &b)
{
    double squares = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const double d = double(uchar(a[i])) - double(uchar(b[i]));
        squares += d * d;
    }
    const double mean = squares / double(a.size());
    return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

} // namespace

// A segment of 8-bit camera footage that is kept at 8 bits is graded on the picture as it comes
// and converted once on the way in and once out, instead of through a 16-bit copy of every frame:
// the same pictures, but for rounding.
class tst_SegmentPrecision : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eightBitFootageIsConvertedOnceToTheSamePictures_data();
    void eightBitFootageIsConvertedOnceToTheSamePictures();

private:
    QTemporaryDir m_media;
    QString m_lut;
};

void tst_SegmentPrecision::initTestCase()
{
    QVERIFY(m_media.isValid());
    m_lut = test::MediaFixtures(m_media.path()).lut();
    QVERIFY(!m_lut.isEmpty());
}

void tst_SegmentPrecision::eightBitFootageIsConvertedOnceToTheSamePictures_data()
{
    QTest::addColumn<QString>("footage");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("eq");
    QTest::addColumn<bool>("look");
    const test::MediaFixtures fixtures(m_media.path());
    const QSize hd(1280, 720);
    const QSize sd(640, 360);
    const QString bt709 = fixtures.colourBars(Bars::bt709, hd);
    // Each matrix the footage may be read with, and each grade that takes the 8-bit road: none,
    // eq alone, the look alone, eq and the look.
    QTest::newRow("BT.709 HD, ungraded") << bt709 << hd << false << false;
    QTest::newRow("BT.709 HD, eq") << bt709 << hd << true << false;
    QTest::newRow("BT.709 HD, look") << bt709 << hd << false << true;
    QTest::newRow("BT.601 SD, eq and look") << fixtures.colourBars(Bars::bt601, sd) << sd << true << true;
    QTest::newRow("untagged HD, eq and look") << fixtures.colourBars(Bars::untagged, hd) << hd << true << true;
    QTest::newRow("untagged SD, ungraded") << fixtures.colourBars(Bars::untagged, sd) << sd << false << false;
    // The moving picture the short films are made of.
    QTest::newRow("test clip, eq and look") << fixtures.clip() << QSize(320, 180) << true << true;
}

void tst_SegmentPrecision::eightBitFootageIsConvertedOnceToTheSamePictures()
{
    QFETCH(QString, footage);
    QFETCH(QSize, size);
    QFETCH(bool, eq);
    QFETCH(bool, look);
    QVERIFY(!footage.isEmpty());
    const MediaService media{ToolPaths(), std::make_shared<ProcessRunner>()};
    const ProbeResult probe = test::explained([&] { return media.probe(footage); });

    MediaAsset clip = MediaAsset::create(footage, QFileInfo(footage).fileName(), 1.0, size.width(), size.height(), 25,
                                         false, false);
    ClipGrade grade;
    if (eq) {
        grade.brightness = 0.03;
        grade.contrast = 1.1;
        grade.saturation = 1.15;
        grade.gamma = 0.95;
    }
    if (look) {
        grade.stylishLUT = m_lut;
        grade.lutStrength = 100;
    }
    clip.grade = grade;
    const ProcessingSettings settings;
    const QString lookPath = look ? m_lut : QString();

    SegmentArguments::SourcePicture now = SegmentArguments::sourcePicture(probe, 1.0, settings.fps);
    now.pixelFormat = SegmentArguments::eightBitPixelFormat;
    QVERIFY(now.eightBitVideo);
    QVERIFY(SegmentArguments::convertsOnce(now, clip.grade, lookPath));
    // The chain as it was: the same picture, taken through its 16-bit copy.
    SegmentArguments::SourcePicture deep = now;
    deep.eightBitVideo = false;
    const auto chain = [&](const SegmentArguments::SourcePicture &source) {
        return SegmentArguments::videoFilter(clip, settings, size.width(), size.height(), 1.0, clip.grade, lookPath,
                                             source);
    };
    const QString direct = chain(now);
    QVERIFY2(!direct.contains(SegmentArguments::deepPixelFormat), qPrintable(direct));

    const QByteArray before = filtered(footage, chain(deep), 4);
    const QByteArray after = filtered(footage, direct, 4);
    QVERIFY(!before.isEmpty());
    QCOMPARE(after.size(), before.size());
    const double ratio = psnr(before, after);
    qInfo("%.2f dB", ratio);
    QVERIFY2(ratio >= 50, qPrintable(QStringLiteral("%1 dB: %2").arg(ratio).arg(direct)));
}

QTEST_GUILESS_MAIN(tst_SegmentPrecision)
#include "tst_SegmentPrecision.moc"
