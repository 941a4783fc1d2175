/*
 * Tests how output colour coding is chosen. OutputColour::forVideo reads a frame size and an
 * encoder's argument list and must give the filter tail that converts to Y'CbCr plus the matching
 * stream tags. OutputColour::forJpeg gives a fixed full-range BT.601 coding.
 * ColourCoding::ofSource decides how a probed source is decoded, and scalerInput and scalerMatrix
 * turn matrix names into the scaler's option names. The encoder arguments come from Pipeline's and
 * hardwareEncoder's own builders, so the rows check the arguments those builders actually produce.
 */
#include "engine/media/ColourCoding.h"
#include "engine/media/OutputColour.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/delivery/HardwareEncoder.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace kinoloom;

namespace {

// %1 is the tag name and %2 the scaler's name for the same matrix. For example, tail("smpte170m",
// "bt601", "yuv420p") puts out_color_matrix=bt601 in scale and colorspace=smpte170m in setparams.
QString tail(const char *matrix, const char *scaler, const char *format)
{
    return QStringLiteral("scale=out_color_matrix=%2:out_range=tv,format=%3,"
                          "setparams=color_primaries=bt709:color_trc=bt709:colorspace=%1:range=tv")
        .arg(QLatin1String(matrix), QLatin1String(scaler), QLatin1String(format));
}

// Range, primaries and transfer are always limited range and BT.709; only the matrix varies.
QStringList tags(const char *matrix)
{
    return QStringList{QStringLiteral("-colorspace"),      QLatin1String(matrix),
                       QStringLiteral("-color_range"),     QStringLiteral("tv"),
                       QStringLiteral("-color_primaries"), QStringLiteral("bt709"),
                       QStringLiteral("-color_trc"),       QStringLiteral("bt709")};
}

// Stored and shown sizes are the same. A "yuvj" format gets the mjpeg codec, so the JPEG row
// probes like a real JPEG.
ProbeResult picture(int width, int height, const QString &pixelFormat, const QString &matrix = {},
                    const QString &range = {})
{
    ProbeResult probe;
    probe.width = probe.storedWidth = width;
    probe.height = probe.storedHeight = height;
    probe.pixelFormat = pixelFormat;
    probe.colourSpace = matrix;
    probe.colourRange = range;
    probe.codec = pixelFormat.startsWith(QStringLiteral("yuvj")) ? QStringLiteral("mjpeg") : QStringLiteral("h264");
    return probe;
}

} // namespace

// Needed so a ColourCoding can be a data column.
Q_DECLARE_METATYPE(kinoloom::ColourCoding)

// Every output turns the film's R'G'B' into its encoder's Y'CbCr with its own matrix and range,
// named, and says so in its stream: a player then decodes it as it was coded.
class tst_OutputColour : public QObject
{
    Q_OBJECT

private slots:
    void everyEncoderGetsItsConversionAndTags_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QStringList>("encoder");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QStringList>("tags");

        ProcessingSettings settings;
        settings.softwareEncoding = true;
        // Captures the settings by reference and sets the codec before each call, so every row's
        // arguments match its own codec.
        const auto film = [&settings](ExportCodec codec) {
            settings.exportCodec = codec;
            return Pipeline::mainVideoCodec(settings).videoArguments;
        };
        QTest::newRow("H.264 in HD: BT.709")
            << QSize(1920, 1080) << film(ExportCodec::h264) << tail("bt709", "bt709", "yuv420p") << tags("bt709");
        QTest::newRow("HEVC in 4K") << QSize(3840, 2160) << film(ExportCodec::hevc) << tail("bt709", "bt709", "yuv420p")
                                    << tags("bt709");
        QTest::newRow("AV1 at 720p") << QSize(1280, 720) << film(ExportCodec::av1) << tail("bt709", "bt709", "yuv420p")
                                     << tags("bt709");
        QTest::newRow("ProRes in its 4:2:2 at 10 bits")
            << QSize(1920, 1080) << film(ExportCodec::prores) << tail("bt709", "bt709", "yuv422p10le") << tags("bt709");
        QTest::newRow("FFV1 in 4:4:4 at 16 bits")
            << QSize(1920, 1080) << film(ExportCodec::ffv1) << tail("bt709", "bt709", "yuv444p16le") << tags("bt709");
        // SD frames keep the BT.601 they always were coded with, now named.
        QTest::newRow("H.264 in SD: BT.601")
            << QSize(320, 180) << film(ExportCodec::h264) << tail("smpte170m", "bt601", "yuv420p") << tags("smpte170m");
        // 576 rows is still SD, so the conversion and tags name BT.601.
        QTest::newRow("PAL's 16:9 frame is the largest SD")
            << QSize(1024, 576) << film(ExportCodec::ffv1) << tail("smpte170m", "bt601", "yuv444p16le")
            << tags("smpte170m");
        // 578 rows crosses into HD and BT.709.
        QTest::newRow("one row more is HD")
            << QSize(1024, 578) << film(ExportCodec::h264) << tail("bt709", "bt709", "yuv420p") << tags("bt709");
        // The tall 1080 × 1920 frame gets BT.709.
        QTest::newRow("the vertical Short")
            << QSize(1080, 1920) << Pipeline::videoCodec(settings, true, QStringLiteral("100M"))
            << tail("bt709", "bt709", "yuv420p") << tags("bt709");
        // The conversion ends in nv12 and ",hwupload" follows setparams, so the frame is coded
        // before it reaches the GPU.
        QTest::newRow("VA-API: NV12 uploaded after the conversion")
            << QSize(1920, 1080)
            << hardwareEncoder::vaapiArguments(QStringLiteral("hevc_vaapi"), QStringLiteral("/dev/dri/renderD128"),
                                               QStringLiteral("45M"))
            << tail("bt709", "bt709", "nv12") + QStringLiteral(",hwupload") << tags("bt709");
        // Arguments naming no pixel format give 8-bit 4:2:0, and 640 × 360 is SD.
        QTest::newRow("no pixel format named: 8-bit 4:2:0")
            << QSize(640, 360) << test::words("-c:v libx264") << tail("smpte170m", "bt601", "yuv420p")
            << tags("smpte170m");
    }
    void everyEncoderGetsItsConversionAndTags()
    {
        QFETCH(QSize, frame);
        QFETCH(QStringList, encoder);
        QFETCH(QString, tail);
        QFETCH(QStringList, tags);
        const OutputColour colour = OutputColour::forVideo(frame, encoder);
        QCOMPARE(colour.pictureTail(), tail);
        QCOMPARE(colour.streamTags(), tags);
    }

    // A JPEG is BT.601 at full range whatever it is taken from; the picture is read with its own
    // coding in the step that scales it.
    void jpegPictures()
    {
        // With the source's coding given, the scale step reads it through in_ options. With an
        // empty coding it names only the output, and the scaler's bt601 is tagged as bt470bg.
        const OutputColour jpeg = OutputColour::forJpeg();
        QCOMPARE(jpeg.pictureTail(QStringLiteral("1280:-2"), ColourCoding{QStringLiteral("bt709"), false}),
                 QStringLiteral("scale=1280:-2:in_color_matrix=bt709:in_range=tv:out_color_matrix=bt601:out_range=pc,"
                                "format=yuvj444p,setparams=colorspace=bt470bg:range=pc"));
        QCOMPARE(jpeg.pictureTail(QStringLiteral("480:-2"), ColourCoding()),
                 QStringLiteral("scale=480:-2:out_color_matrix=bt601:out_range=pc,format=yuvj444p,"
                                "setparams=colorspace=bt470bg:range=pc"));
        QCOMPARE(jpeg.streamTags(), test::words("-colorspace bt470bg -color_range pc"));
    }

    // How a player decodes a source: as tagged; untagged, as players assume.
    void sourcesAreReadAsPlayersReadThem_data()
    {
        QTest::addColumn<ProbeResult>("probe");
        QTest::addColumn<ColourCoding>("expected");
        // Both expected codings are limited range.
        const ColourCoding bt709{QStringLiteral("bt709"), false};
        const ColourCoding bt601{QStringLiteral("smpte170m"), false};
        QTest::newRow("tagged BT.709") << picture(320, 180, QStringLiteral("yuv420p"), QStringLiteral("bt709"))
                                       << bt709;
        // A tag wins over the frame size: HD tagged BT.601 stays BT.601.
        QTest::newRow("tagged BT.601 in HD")
            << picture(1920, 1080, QStringLiteral("yuv420p"), QStringLiteral("bt470bg"))
            << ColourCoding{QStringLiteral("bt470bg"), false};
        QTest::newRow("tagged BT.2020, full range")
            << picture(320, 180, QStringLiteral("yuv420p10le"), QStringLiteral("bt2020nc"), QStringLiteral("pc"))
            << ColourCoding{QStringLiteral("bt2020nc"), true};
        QTest::newRow("untagged HD") << picture(1280, 720, QStringLiteral("yuv420p")) << bt709;
        QTest::newRow("untagged HDV, stored 1440 wide") << picture(1440, 1080, QStringLiteral("yuv420p")) << bt709;
        QTest::newRow("untagged SD") << picture(720, 576, QStringLiteral("yuv420p")) << bt601;
        // A yuvj format is read as full-range bt470bg whatever its size.
        QTest::newRow("untagged JPEG, however large")
            << picture(4000, 3000, QStringLiteral("yuvj420p")) << ColourCoding{QStringLiteral("bt470bg"), true};
        // R'G'B' and grey formats carry no matrix and are read as full range.
        QTest::newRow("R'G'B' has no matrix") << picture(1920, 1080, QStringLiteral("rgb24")) << ColourCoding{{}, true};
        QTest::newRow("nor has grey") << picture(1920, 1080, QStringLiteral("gray16be")) << ColourCoding{{}, true};
    }
    void sourcesAreReadAsPlayersReadThem()
    {
        QFETCH(ProbeResult, probe);
        QFETCH(ColourCoding, expected);
        const ColourCoding coding = ColourCoding::ofSource(probe);
        QCOMPARE(coding.matrix, expected.matrix);
        QCOMPARE(coding.fullRange, expected.fullRange);
    }

    void scalerNames()
    {
        // The one-argument form is limited range, so in_range=tv.
        QCOMPARE(ColourCoding{QStringLiteral("bt709")}.scalerInput(),
                 QStringLiteral("in_color_matrix=bt709:in_range=tv"));
        // The constant-luminance "bt2020c" reaches the scaler as plain "bt2020".
        QCOMPARE((ColourCoding{QStringLiteral("bt2020c"), true}).scalerInput(),
                 QStringLiteral("in_color_matrix=bt2020:in_range=pc"));
        // smpte170m and bt470bg share the scaler's bt601, while smpte240m keeps its own name.
        QCOMPARE(ColourCoding{QStringLiteral("smpte170m")}.scalerMatrix(), QStringLiteral("bt601"));
        QCOMPARE(ColourCoding{QStringLiteral("bt470bg")}.scalerMatrix(), QStringLiteral("bt601"));
        QCOMPARE(ColourCoding{QStringLiteral("smpte240m")}.scalerMatrix(), QStringLiteral("smpte240m"));
        // An empty coding gives an empty string, so no in_ options are added.
        QCOMPARE(ColourCoding().scalerInput(), QString());
    }
};

// Runs the tests under a full GUI application object.
QTEST_MAIN(tst_OutputColour)
#include "tst_OutputColour.moc"
