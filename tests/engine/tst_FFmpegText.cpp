/*
 * Tests the text helpers used to put values into FFmpeg arguments. `ffmpegNumber` must print the
 * shortest decimal that parses back to the same double, never in exponent form, with `.0` on whole
 * values and `0.0` for negative zero, and must throw `StudioError` for NaN and infinity.
 * `ffmpegInteger` must print 64-bit values exactly. `filterOptionPath` must escape a path so that
 * FFmpeg's `lut3d` filter opens the very file, which is checked by running FFmpeg and inspecting
 * the pixels it produces.
 */
#include "engine/media/FFmpegText.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioError.h"
#include "support/Explained.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace kinoloom;

class tst_FFmpegText : public QObject
{
    Q_OBJECT

private slots:
    // Rows cover whole values, shortest forms of binary fractions (0.1 + 0.2 keeps its binary
    // tail) and magnitudes that a default formatter would print with an exponent.
    void number_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.0");
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0.0");
        QTest::newRow("whole") << 5.0 << QStringLiteral("5.0");
        QTest::newRow("negative whole") << -2.0 << QStringLiteral("-2.0");
        QTest::newRow("large whole") << 3840.0 << QStringLiteral("3840.0");
        QTest::newRow("fraction") << 0.5 << QStringLiteral("0.5");
        QTest::newRow("shortest, not 0.1000000000000000055") << 0.1 << QStringLiteral("0.1");
        QTest::newRow("sum with binary tail") << 0.1 + 0.2 << QStringLiteral("0.30000000000000004");
        QTest::newRow("one frame at 30 fps") << 1.0 / 30.0 << QStringLiteral("0.03333333333333333");
        QTest::newRow("tiny, never exponent form") << 8e-06 << QStringLiteral("0.000008");
        QTest::newRow("very tiny") << 1.5e-10 << QStringLiteral("0.00000000015");
        QTest::newRow("big, never exponent form") << 1e21 << QStringLiteral("1000000000000000000000.0");
        QTest::newRow("negative fraction") << -0.25 << QStringLiteral("-0.25");
    }

    // Each row is checked three ways: the exact text, that no exponent letter appears, and that
    // parsing the text gives back the same double.
    void number()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        const QString text = ffmpegNumber(value);
        QCOMPARE(text, expected);
        QVERIFY(!text.contains(QLatin1Char('e')));
        QCOMPARE(text.toDouble(), value);
    }

    // `max` prints as 309 digits and `denorm_min` as hundreds of zeros after the point, yet each
    // must still contain no exponent and parse back exactly.
    void numberRoundTripsExtremes()
    {
        for (const double value : {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                                   -std::numeric_limits<double>::min(), 123456.789e-300}) {
            const QString text = ffmpegNumber(value);
            QVERIFY2(!text.contains(QLatin1Char('e')), qPrintable(text));
            QCOMPARE(text.toDouble(), value);
        }
    }

    // Non-finite values have no plain decimal form, so an exception is required instead of any
    // text.
    void numberRejectsNonFinite()
    {
        QVERIFY_THROWS_EXCEPTION(StudioError, ffmpegNumber(std::numeric_limits<double>::quiet_NaN()));
        QVERIFY_THROWS_EXCEPTION(StudioError, ffmpegNumber(std::numeric_limits<double>::infinity()));
    }

    void integer()
    {
        QCOMPARE(ffmpegInteger(0), QStringLiteral("0"));
        QCOMPARE(ffmpegInteger(-17), QStringLiteral("-17"));
        // 9007199254740993 is 2^53 + 1, which no double can hold, so this row fails if the value
        // ever passes through a double.
        QCOMPARE(ffmpegInteger(9007199254740993LL), QStringLiteral("9007199254740993"));
    }

    // Each name carries characters that FFmpeg filter syntax treats specially: `:` between
    // options, `'` for quoting, `\` for escaping, brackets for pad labels, `,` between filters and
    // `;` between chains.
    void filterPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("look");
        QTest::newRow("colon") << QStringLiteral("a:b");
        QTest::newRow("quote") << QStringLiteral("it's");
        QTest::newRow("backslash") << QStringLiteral("a\\b");
        QTest::newRow("brackets") << QStringLiteral("[in]");
        QTest::newRow("comma") << QStringLiteral("a,b");
        QTest::newRow("semicolon") << QStringLiteral("a;b");
        QTest::newRow("space and unicode") << QStringLiteral("Ordner ä Ü");
        QTest::newRow("all at once") << QStringLiteral("it's [a:b], c;d\\e");
    }

    // FFmpeg opens the file at the escaped path, whatever its name holds: a LUT there that turns
    // every colour red turns the picture red.
    void filterPath()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString lut = folder.filePath(name + QStringLiteral(".cube"));
        // A 3D LUT of size 2 has 2³ = 8 entries, and each one maps to pure red.
        QVERIFY(test::writeFile(lut, "LUT_3D_SIZE 2\n" + QByteArray("1 0 0\n").repeated(8)));
        const QString picture = folder.filePath(QStringLiteral("picture.rgb"));
        ProcessRunner runner;
        // Any failure of `runFFmpeg`, including FFmpeg rejecting the escaped path, surfaces as an
        // exception and fails the test.
        QVERIFY_THROWS_NO_EXCEPTION(test::explained([&] {
            return runner.runFFmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("color=c=gray:size=4x4:rate=1"), QStringLiteral("-vf"),
                                     QStringLiteral("lut3d=file=") + filterOptionPath(lut), QStringLiteral("-frames:v"),
                                     QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                                     QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), picture});
        }));
        const QByteArray pixels = test::readFile(picture);
        // One 4×4 frame in `rgb24` is 16 pixels of 3 bytes, 48 bytes in total, and every pixel
        // must be `ff 00 00`.
        QCOMPARE(pixels.size(), 4 * 4 * 3);
        for (qsizetype at = 0; at < pixels.size(); at += 3)
            QCOMPARE(pixels.mid(at, 3), QByteArray("\xff\x00\x00", 3));
    }
};

QTEST_GUILESS_MAIN(tst_FFmpegText)
#include "tst_FFmpegText.moc"
