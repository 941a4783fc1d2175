/*
 * Qt test cases for the FFmpeg arguments the pipeline builds. They cover the video encoder choice
 * with its software fallback, the encoder, audio codec and lossless flag per export codec, the
 * VA-API one-frame probe, the eight thumbnail candidate times, and whether candidates are read in
 * one pass or by seeks. Each `_data` function fills a table whose column names must match the
 * `QFETCH` names of the test function of the same stem. QtTest then runs that function once per
 * row.
 */
#include "engine/media/ThumbnailCommand.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/delivery/HardwareEncoder.h"

#include <QtTest>

using namespace kinoloom;

namespace {

// Splits on single spaces and keeps every token, so a doubled space would add an empty argument
// and the comparison would fail. Adjacent literals below are joined before splitting, so the
// trailing space in each first half is what keeps `yuv420p` and `-tag:v` apart.
QStringList strings(const char *text)
{
    QStringList list;
    for (const QString &part : QString::fromLatin1(text).split(QLatin1Char(' ')))
        list.append(part);
    return list;
}

} // namespace

class tst_EncoderArguments : public QObject
{
    Q_OBJECT

private slots:
    void videoCodec_data();
    void videoCodec();
    void mainVideoCodec_data();
    void mainVideoCodec();
    void hardwareFallsBackWhenTestEncodeFails();
    void thumbnailTimes_data();
    void thumbnailTimes();
    void candidatesAreReadTheShorterWay_data();
    void candidatesAreReadTheShorterWay();
};

// The two software rows always run. Each hardware row is added only when
// `hardwareEncoder::available` reports no working encoder, so on a machine with a usable device
// those rows are skipped rather than failing. Their expected lists are the software ones.
void tst_EncoderArguments::videoCodec_data()
{
    QTest::addColumn<bool>("software");
    QTest::addColumn<bool>("hevc");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("software H.264") << true << false
                                    << strings("-c:v libx264 -preset medium -b:v 100M -threads 0 -pix_fmt yuv420p "
                                               "-tag:v avc1 -movflags +faststart");
    QTest::newRow("software HEVC") << true << true
                                   << strings("-c:v libx265 -preset medium -b:v 100M -threads 0 -pix_fmt yuv420p "
                                              "-tag:v hvc1 -movflags +faststart");
    // This machine has no working VA-API device, so the hardware choice falls back to software.
    if (!hardwareEncoder::available(QStringLiteral("h264_vaapi")))
        QTest::newRow("hardware H.264 without a device")
            << false << false
            << strings("-c:v libx264 -preset medium -b:v 100M -threads 0 "
                       "-pix_fmt yuv420p -tag:v avc1 -movflags +faststart");
    if (!hardwareEncoder::available(QStringLiteral("hevc_vaapi")))
        QTest::newRow("hardware HEVC without a device") << false << true
                                                        << strings("-c:v libx265 -preset medium -b:v 100M -threads 0 "
                                                                   "-pix_fmt yuv420p -tag:v hvc1 -movflags +faststart");
}

// Only `softwareEncoding` is changed from a default `ProcessingSettings`, and the bitrate text
// passed in is expected back verbatim after `-b:v`.
void tst_EncoderArguments::videoCodec()
{
    QFETCH(bool, software);
    QFETCH(bool, hevc);
    QFETCH(QStringList, expected);
    ProcessingSettings settings;
    settings.softwareEncoding = software;
    QCOMPARE(Pipeline::videoCodec(settings, hevc, QStringLiteral("100M")), expected);
}

// The bitrate follows from codec and frame rate: H.264 at 30 fps gets 45M, while H.264 at 50 and
// HEVC at 31 both get 60M. AV1 uses `-crf 22` and no bitrate. ProRes and FFV1 are the rows marked
// lossless, and they pair with `pcm_s24le` audio instead of `aac`.
void tst_EncoderArguments::mainVideoCodec_data()
{
    QTest::addColumn<ExportCodec>("codec");
    QTest::addColumn<int>("fps");
    QTest::addColumn<QStringList>("video");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<bool>("lossless");

    QTest::newRow("h264 at 30 fps") << ExportCodec::h264 << 30
                                    << strings("-c:v libx264 -preset medium -b:v 45M -threads 0 -pix_fmt yuv420p "
                                               "-tag:v avc1 -movflags +faststart")
                                    << "aac" << false;
    QTest::newRow("h264 at 50 fps") << ExportCodec::h264 << 50
                                    << strings("-c:v libx264 -preset medium -b:v 60M -threads 0 -pix_fmt yuv420p "
                                               "-tag:v avc1 -movflags +faststart")
                                    << "aac" << false;
    QTest::newRow("hevc at 31 fps") << ExportCodec::hevc << 31
                                    << strings("-c:v libx265 -preset medium -b:v 60M -threads 0 -pix_fmt yuv420p "
                                               "-tag:v hvc1 -movflags +faststart")
                                    << "aac" << false;
    QTest::newRow("av1") << ExportCodec::av1 << 60
                         << strings(
                                "-c:v libsvtav1 -preset 6 -crf 22 -pix_fmt yuv420p -tag:v av01 -movflags +faststart")
                         << "aac" << false;
    QTest::newRow("prores") << ExportCodec::prores << 30 << strings("-c:v prores_ks -profile:v 3 -pix_fmt yuv422p10le")
                            << "pcm_s24le" << true;
    QTest::newRow("ffv1") << ExportCodec::ffv1 << 30
                          << strings("-c:v ffv1 -level 3 -slices 16 -pix_fmt yuv444p16le -threads 0") << "pcm_s24le"
                          << true;
}

void tst_EncoderArguments::mainVideoCodec()
{
    QFETCH(ExportCodec, codec);
    QFETCH(int, fps);
    QFETCH(QStringList, video);
    QFETCH(QString, audio);
    QFETCH(bool, lossless);
    ProcessingSettings settings;
    // Software encoding is forced so that the expected arguments do not depend on whether this
    // machine has a working hardware encoder.
    settings.softwareEncoding = true;
    settings.fps = fps;
    settings.exportCodec = codec;
    const MainVideoCodec result = Pipeline::mainVideoCodec(settings);
    QCOMPARE(result.videoArguments, video);
    QCOMPARE(result.audioCodec, audio);
    QCOMPARE(result.lossless, lossless);
}

// The empty regular file has a render-node name but cannot be opened as a device, so `testEncode`
// must return false for it. The second check only runs when `renderNode()` finds nothing, and it
// then requires `available` to refuse the encoder.
void tst_EncoderArguments::hardwareFallsBackWhenTestEncodeFails()
{
    // A "device" that is no VA-API device: the one-frame encode fails and so the encoder is not used.
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("renderD128"));
    QFile file(fake);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(!hardwareEncoder::testEncode(QStringLiteral("h264_vaapi"), fake));

    if (!hardwareEncoder::renderNode())
        QVERIFY(!hardwareEncoder::available(QStringLiteral("h264_vaapi")));
}

// Without a title the candidates are tenths of the total, for example 60 s gives 6, 12, … 48. With
// a title the first two become 5.3 and 7.46 and the other six stay tenths. An offset of 3 moves
// those two to 8.3 and 10.46, while the tenths remain tenths of the full 63 s (18.9 = 0.3 × 63). A
// 5 s film pulls them down to 4.3 and 4.66, and a 3 s film keeps plain tenths.
void tst_EncoderArguments::thumbnailTimes_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("title");
    QTest::addColumn<QList<double>>("expected");

    QTest::newRow("plain tenths") << 60.0 << 0.0 << false << QList<double>{6, 12, 18, 24, 30, 36, 42, 48};
    QTest::newRow("two show the title") << 60.0 << 0.0 << true << QList<double>{5.3, 7.46, 18, 24, 30, 36, 42, 48};
    QTest::newRow("window cut at the end")
        << 5.0 << 0.0 << true << QList<double>{4.3, 4.66, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0};
    QTest::newRow("no window in a short film")
        << 3.0 << 0.0 << true << QList<double>{0.3, 0.6, 0.9, 1.2, 1.5, 1.8, 2.1, 2.4};
    QTest::newRow("after a hook opening")
        << 63.0 << 3.0 << true << QList<double>{8.3, 10.46, 18.9, 25.2, 31.5, 37.8, 44.1, 50.4};
    QTest::newRow("almost nothing") << 0.05 << 0.0 << true << QList<double>{0, 0, 0, 0, 0, 0, 0, 0};
    // At 0.5 s the last candidate, 0.4, lies exactly 0.1 s before the end.
    QTest::newRow("never past 0.1 s before the end")
        << 0.5 << 0.0 << false << QList<double>{0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4};
}

void tst_EncoderArguments::thumbnailTimes()
{
    QFETCH(double, total);
    QFETCH(double, offset);
    QFETCH(bool, title);
    QFETCH(QList<double>, expected);
    const QList<double> times = Pipeline::thumbnailTimes(total, offset, title);
    // The size is checked first: `QCOMPARE` returns from the test on failure, so the loop never
    // indexes past a shorter list.
    QCOMPARE(times.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // The tolerance of 1e-9 absorbs rounding in products such as 63 × 0.3 while still catching
        // any real difference. The message counts candidates from 1.
        if (qAbs(times[i] - expected[i]) > 1e-9)
            QFAIL(qPrintable(
                QStringLiteral("candidate %1 is %2, expected %3").arg(i + 1).arg(times[i]).arg(expected[i])));
    }
}

// `onePassReadsLess` is asked, at 30 pictures a second, whether decoding straight through to the
// candidates reads fewer pictures than seeking to each one. A single candidate and a key interval
// of 1, where every picture is a key frame, both favour seeking.
void tst_EncoderArguments::candidatesAreReadTheShorterWay_data()
{
    QTest::addColumn<QList<double>>("seconds");
    QTest::addColumn<qint64>("keyInterval");
    QTest::addColumn<bool>("onePass");

    // 30 pictures a second, key frames 250 apart as libx264 puts them.
    QTest::newRow("one candidate is a seek") << QList<double>{2.0} << qint64(250) << false;
    QTest::newRow("two in a short chunk") << QList<double>{1.0, 3.0} << qint64(250) << true;
    // The hook opening's chunk of 270 pictures with four candidates: the seeks would read its
    // first 200 pictures again and again.
    QTest::newRow("four in a chunk longer than a key interval")
        << QList<double>{3.0, 5.3, 6.0, 7.46} << qint64(250) << true;
    // The two candidates are 8 s apart, about 240 pictures, so a pass would decode everything in
    // between while each seek starts near its own key frame.
    QTest::newRow("two past a key frame of a long chunk") << QList<double>{0.5, 8.5} << qint64(250) << false;
    // A minute of film: the pass would read 1441 pictures, the seeks 988.
    QTest::newRow("the tenths of a minute's film")
        << QList<double>{6, 12, 18, 24, 30, 36, 42, 48} << qint64(250) << false;
    QTest::newRow("every picture stands alone") << QList<double>{1.0, 3.0} << qint64(1) << false;
}

void tst_EncoderArguments::candidatesAreReadTheShorterWay()
{
    QFETCH(QList<double>, seconds);
    QFETCH(qint64, keyInterval);
    QFETCH(bool, onePass);
    QCOMPARE(onePassReadsLess(seconds, 30, keyInterval), onePass);
}

// Creates a `QCoreApplication` with no GUI and runs every private slot. The `moc` include is
// required because the `Q_OBJECT` class is declared in this `.cpp` file.
QTEST_GUILESS_MAIN(tst_EncoderArguments)
#include "tst_EncoderArguments.moc"
