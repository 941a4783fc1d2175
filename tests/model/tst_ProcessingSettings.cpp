/*
 * Checks ProcessingSettings and ClipGrade: their JSON encoding and strict decoding, the range and
 * file checks of validate(), the extension change made by setExportCodec, the computed members
 * held in optionals, and clampedToRanges. Rows that alter a settings object or a grade carry a
 * lambda as SettingsChange or GradeChange, which the slot applies to a default object before
 * checking. test::failureOf turns a validate() call into the text of what it threw, or empty when
 * nothing was thrown. That lets valid and invalid rows compare against a single string.
 */
#include "model/ClipGrade.h"
#include "model/StudioError.h"
#include "model/json/JsonError.h"
#include "model/settings/ProcessingSettings.h"
#include "support/FailureText.h"
#include "support/Numbers.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <limits>

using namespace kinoloom;
using test::infinity;
using test::notANumber;

using SettingsChange = std::function<void(ProcessingSettings &)>;
using GradeChange = std::function<void(ClipGrade &)>;
// Registering the function types lets a QTest column hold a lambda.
Q_DECLARE_METATYPE(SettingsChange)
Q_DECLARE_METATYPE(GradeChange)

namespace {

// validate() reports every range fault in settings with this single message, naming no member, so
// range rows record only whether the settings are valid; grades use their own message.
const QString outOfRange = QStringLiteral("One or more processing settings are out of range.");
const QString gradeOutOfRange = QStringLiteral("One or more clip colour settings are out of range.");

} // namespace

class tst_ProcessingSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Default settings write 27 members. The five keys checked as absent are the backing optionals
    // of computed members and the unset output path, which appear only once set. Export resolution
    // and codec are written even at their defaults, and decoding the object gives back default
    // settings.
    void defaultsEncodeToTwentySevenMembers()
    {
        const QJsonObject object = ProcessingSettings().toJson();
        QCOMPARE(object.size(), 27);
        for (const char *absent : {"applyGradeToAll", "contrastStretchValue", "highlightRecoveryValue",
                                   "finalOutputPath", "fiveSecondClipCapValue"})
            QVERIFY2(!object.contains(QLatin1String(absent)), absent);
        QCOMPARE(object.value("exportResolution").toString(), "p2160");
        QCOMPARE(object.value("exportCodec").toString(), "h264");
        QCOMPARE(object.value("fps"), QJsonValue(30));
        QCOMPARE(ProcessingSettings::fromJson(object), ProcessingSettings());
    }

    // Sets every member, including the five optionals left out by default, so 27 members become
    // 32; the settings must survive JSON text unchanged.
    void everyFieldSurvivesARoundTrip()
    {
        ProcessingSettings s;
        s.conversionLUT = "/luts/log.cube";
        s.gyroflow = true;
        s.gyroPreset = "/presets/gopro.json";
        s.fisheye = true;
        s.vidstab = true;
        s.setGradeToAll(false);
        s.saturation = 1.25;
        s.gamma = 0.9;
        s.brightness = -0.05;
        s.contrast = 1.1;
        s.temperature = 0.3;
        s.setContrastStretch(12.5);
        // A recovery of 0 is still stored, so it counts among the 32 members.
        s.setHighlightRecovery(0);
        s.stylishLUT = "/luts/film.cube";
        s.lutStrength = 55;
        s.title = "Trip";
        s.subtitle = "Autumn · 2026";
        s.music = "/music/song.m4a";
        s.audioPercent = 35;
        s.stillDuration = 3.5;
        s.stillZoom = false;
        s.trim = true;
        s.trimDuration = 7;
        s.includeHooks = false;
        s.makeShort = true;
        s.middleFrameThumbnails = true;
        s.softwareEncoding = true;
        s.fps = 25;
        s.exportResolution = ExportResolution::source;
        s.exportCodec = ExportCodec::ffv1;
        s.finalOutputPath = "/films/trip.mkv";
        s.setFiveSecondClipCap(true);
        const QJsonObject object = s.toJson();
        QCOMPARE(object.size(), 32);
        const QByteArray text = QJsonDocument(object).toJson();
        QCOMPARE(ProcessingSettings::fromJson(QJsonDocument::fromJson(text).object()), s);
    }

    // Removing exportCodec, or writing null for exportResolution, decodes as absent, and the
    // selected getters then fall back to h264 and p2160. Encoding again omits both, and the
    // unknown member is dropped on decode rather than kept.
    void absentOptionalsStayAbsent()
    {
        QJsonObject object = ProcessingSettings().toJson();
        object.remove("exportCodec");
        object.insert("exportResolution", QJsonValue::Null);
        object.insert("somethingNew", 3);
        const ProcessingSettings s = ProcessingSettings::fromJson(object);
        QVERIFY(!s.exportCodec);
        QVERIFY(!s.exportResolution);
        QCOMPARE(s.selectedExportCodec(), ExportCodec::h264);
        QCOMPARE(s.selectedExportResolution(), ExportResolution::p2160);
        const QJsonObject written = s.toJson();
        QVERIFY(!written.contains("exportCodec"));
        QVERIFY(!written.contains("exportResolution"));
        QVERIFY(!written.contains("somethingNew"));
    }

    // Each row changes one member of the default object, and every change must throw JsonError
    // with the exact message. Enum values match their case exactly, integers reject fractions, and
    // an optional that is present with the wrong type fails.
    void decodingIsStrict_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        const QJsonValue missing(QJsonValue::Undefined);
        QTest::newRow("missing required bool")
            << "middleFrameThumbnails" << missing << "The member “middleFrameThumbnails” is missing.";
        QTest::newRow("required text null")
            << "title" << QJsonValue(QJsonValue::Null) << "The member “title” should be a string but is null.";
        QTest::newRow("number as text") << "saturation" << QJsonValue("1")
                                        << "The member “saturation” should be a number but is a string.";
        QTest::newRow("fractional fps") << "fps" << QJsonValue(29.97) << "The member “fps” should be a whole number.";
        // Codec names are written in lower case, as "h264" in the defaults shows, so "H264" is
        // unknown.
        QTest::newRow("codec in other case")
            << "exportCodec" << QJsonValue("H264") << "The member “exportCodec” has the unknown value “H264”.";
        QTest::newRow("unknown resolution") << "exportResolution" << QJsonValue("p480")
                                            << "The member “exportResolution” has the unknown value “p480”.";
        QTest::newRow("optional of wrong type") << "applyGradeToAll" << QJsonValue(1)
                                                << "The member “applyGradeToAll” should be a boolean but is a number.";
    }
    void decodingIsStrict()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        QJsonObject object = ProcessingSettings().toJson();
        if (value.isUndefined())
            object.remove(member);
        else
            object.insert(member, value);
        try {
            ProcessingSettings::fromJson(object);
            // Reached only if decoding accepts the bad member.
            QFAIL("decoding should fail");
        } catch (const JsonError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    // Encoding a non-finite number throws JsonError whose member() is the key being written; for
    // the contrast stretch, that is the backing key contrastStretchValue.
    void nonFiniteValuesFailTheEncoding_data()
    {
        QTest::addColumn<SettingsChange>("change");
        QTest::addColumn<QString>("member");
        QTest::newRow("NaN saturation") << SettingsChange([](ProcessingSettings &s) { s.saturation = notANumber; })
                                        << "saturation";
        QTest::newRow("infinite trim") << SettingsChange([](ProcessingSettings &s) { s.trimDuration = infinity; })
                                       << "trimDuration";
        QTest::newRow("NaN optional") << SettingsChange([](ProcessingSettings &s) { s.setContrastStretch(notANumber); })
                                      << "contrastStretchValue";
    }
    void nonFiniteValuesFailTheEncoding()
    {
        QFETCH(SettingsChange, change);
        QFETCH(QString, member);
        ProcessingSettings s;
        change(s);
        try {
            s.toJson();
            QFAIL("encoding should fail");
        } catch (const JsonError &error) {
            QCOMPARE(error.member(), member);
        }
    }

    // The rows put inclusive bounds at saturation 0 to 2, brightness −0.2 to 0.2, temperature 0.5,
    // stretch 100, LUT strength 0 to 100, still 1 to 30 s and trim 1 to 60 s. Gamma 0.49, contrast
    // 0.4, temperature −0.51, recovery −1 and audio 101 fail, as does every non-finite value.
    void ranges_data()
    {
        QTest::addColumn<SettingsChange>("change");
        QTest::addColumn<bool>("valid");
        // Wraps newRow so that each row is a name, a lambda and whether validate() should pass.
        auto row = [](const char *name, SettingsChange change, bool valid) { QTest::newRow(name) << change << valid; };
        row(
            "defaults", [](ProcessingSettings &) {}, true);
        row(
            "saturation 0", [](ProcessingSettings &s) { s.saturation = 0; }, true);
        row(
            "saturation 2", [](ProcessingSettings &s) { s.saturation = 2; }, true);
        row(
            "saturation 2.01", [](ProcessingSettings &s) { s.saturation = 2.01; }, false);
        row(
            "saturation NaN", [](ProcessingSettings &s) { s.saturation = notANumber; }, false);
        row(
            "gamma 0.5", [](ProcessingSettings &s) { s.gamma = 0.5; }, true);
        row(
            "gamma 0.49", [](ProcessingSettings &s) { s.gamma = 0.49; }, false);
        row(
            "brightness -0.2", [](ProcessingSettings &s) { s.brightness = -0.2; }, true);
        row(
            "brightness 0.2", [](ProcessingSettings &s) { s.brightness = 0.2; }, true);
        row(
            "brightness 0.21", [](ProcessingSettings &s) { s.brightness = 0.21; }, false);
        row(
            "brightness NaN", [](ProcessingSettings &s) { s.brightness = notANumber; }, false);
        row(
            "contrast 0.4", [](ProcessingSettings &s) { s.contrast = 0.4; }, false);
        row(
            "temperature 0.5", [](ProcessingSettings &s) { s.temperature = 0.5; }, true);
        row(
            "temperature -0.51", [](ProcessingSettings &s) { s.temperature = -0.51; }, false);
        row(
            "stretch 100", [](ProcessingSettings &s) { s.setContrastStretch(100); }, true);
        row(
            "stretch 100.5", [](ProcessingSettings &s) { s.setContrastStretch(100.5); }, false);
        row(
            "stretch NaN", [](ProcessingSettings &s) { s.setContrastStretch(notANumber); }, false);
        row(
            "recovery -1", [](ProcessingSettings &s) { s.setHighlightRecovery(-1); }, false);
        row(
            "lut strength 0", [](ProcessingSettings &s) { s.lutStrength = 0; }, true);
        row(
            "lut strength 100", [](ProcessingSettings &s) { s.lutStrength = 100; }, true);
        row(
            "lut strength infinite", [](ProcessingSettings &s) { s.lutStrength = infinity; }, false);
        row(
            "audio 101", [](ProcessingSettings &s) { s.audioPercent = 101; }, false);
        row(
            "audio NaN", [](ProcessingSettings &s) { s.audioPercent = notANumber; }, false);
        row(
            "still 1", [](ProcessingSettings &s) { s.stillDuration = 1; }, true);
        row(
            "still 30", [](ProcessingSettings &s) { s.stillDuration = 30; }, true);
        row(
            "still 0.5", [](ProcessingSettings &s) { s.stillDuration = 0.5; }, false);
        row(
            "trim 1", [](ProcessingSettings &s) { s.trimDuration = 1; }, true);
        row(
            "trim 60", [](ProcessingSettings &s) { s.trimDuration = 60; }, true);
        row(
            "trim 61", [](ProcessingSettings &s) { s.trimDuration = 61; }, false);
        row(
            "trim NaN", [](ProcessingSettings &s) { s.trimDuration = notANumber; }, false);
        // Only these five rates pass; nearby rates such as 29 and 48, a higher one, a negative one
        // and zero all fail.
        for (int fps : {24, 25, 30, 50, 60})
            QTest::addRow("fps %d", fps) << SettingsChange([fps](ProcessingSettings &s) { s.fps = fps; }) << true;
        for (int fps : {29, 48, 120, -30, 0})
            QTest::addRow("fps %d", fps) << SettingsChange([fps](ProcessingSettings &s) { s.fps = fps; }) << false;
    }
    void ranges()
    {
        QFETCH(SettingsChange, change);
        QFETCH(bool, valid);
        ProcessingSettings s;
        change(s);
        // A valid row must throw nothing, so failureOf returns the empty string.
        QCOMPARE(test::failureOf([&] { s.validate(); }), valid ? QString() : outOfRange);
    }

    // validate() stops at the first missing file and names it by its file name alone, without the
    // folder; stylishLUT is reported before music even while both are missing.
    void missingFilesAreReportedInOrder()
    {
        QTemporaryDir dir;
        const QString present = dir.filePath("present.cube");
        // Gives stylishLUT a file that exists, so the next check moves on to the music.
        QVERIFY(test::writeFile(present, "LUT_3D_SIZE 2\n"));

        ProcessingSettings s;
        s.stylishLUT = dir.filePath("look.cube");
        s.music = dir.filePath("song.m4a");
        QCOMPARE(test::failureOf([&] { s.validate(); }), "Selected asset is missing: look.cube");

        s.stylishLUT = present;
        QCOMPARE(test::failureOf([&] { s.validate(); }), "Selected asset is missing: song.m4a");

        // The preset is checked even with the stabiliser off; the conversion LUT comes first of all.
        s.music.clear();
        s.gyroPreset = dir.filePath("preset.json");
        QCOMPARE(test::failureOf([&] { s.validate(); }), "Selected asset is missing: preset.json");
        s.conversionLUT = dir.filePath("convert.cube");
        QCOMPARE(test::failureOf([&] { s.validate(); }), "Selected asset is missing: convert.cube");

        // Ranges win over files.
        s.saturation = 3;
        QCOMPARE(test::failureOf([&] { s.validate(); }), outOfRange);
    }

    // setExportCodec always stores the codec. It rewrites the output path's extension to the
    // codec's container when the current extension is mp4, mov or mkv in any case: ProRes gives
    // .mov, FFV1 gives .mkv, and HEVC and AV1 give .mp4. Any other extension, no extension, a
    // leading-dot name or a dot only in a folder leaves the path alone, as do an absent path and
    // an empty one.
    void setExportCodec_data()
    {
        QTest::addColumn<std::optional<QString>>("path");
        QTest::addColumn<ExportCodec>("codec");
        QTest::addColumn<std::optional<QString>>("expected");
        using P = std::optional<QString>;
        QTest::newRow("upper-case mp4 to ProRes")
            << P("/Films/Trip.MP4") << ExportCodec::prores << P("/Films/Trip.mov");
        QTest::newRow("mov to FFV1") << P("/Films/Trip.mov") << ExportCodec::ffv1 << P("/Films/Trip.mkv");
        QTest::newRow("mkv to HEVC") << P("/Films/Trip.mkv") << ExportCodec::hevc << P("/Films/Trip.mp4");
        QTest::newRow("other extension kept") << P("/Films/Trip.webm") << ExportCodec::prores << P("/Films/Trip.webm");
        QTest::newRow("no extension") << P("/Films/Trip") << ExportCodec::prores << P("/Films/Trip");
        QTest::newRow("dot file has no extension") << P("/Films/.mp4") << ExportCodec::prores << P("/Films/.mp4");
        QTest::newRow("dot in folder only") << P("/Films.mp4/Trip") << ExportCodec::ffv1 << P("/Films.mp4/Trip");
        // Only the last suffix is replaced, so Trip.final.mov becomes Trip.final.mp4.
        QTest::newRow("two dots") << P("/Films/Trip.final.mov") << ExportCodec::av1 << P("/Films/Trip.final.mp4");
        QTest::newRow("absent") << P() << ExportCodec::prores << P();
        QTest::newRow("empty") << P("") << ExportCodec::prores << P("");
    }
    void setExportCodec()
    {
        QFETCH(std::optional<QString>, path);
        QFETCH(ExportCodec, codec);
        QFETCH(std::optional<QString>, expected);
        ProcessingSettings s;
        s.finalOutputPath = path;
        s.setExportCodec(codec);
        QCOMPARE(s.exportCodec, std::optional(codec));
        QCOMPARE(s.finalOutputPath, expected);
    }

    // The getters read an absent backing value as a stretch of 0, no grade-to-all and no cap. The
    // setters store exactly what they are given: 250 stays 250 here even though validate() allows
    // at most 100.
    void computedMembersNeverClamp()
    {
        ProcessingSettings s;
        QCOMPARE(s.contrastStretch(), 0.0);
        QVERIFY(!s.gradeToAll());
        QVERIFY(!s.fiveSecondClipCap());
        s.setContrastStretch(250);
        s.setGradeToAll(false);
        QCOMPARE(s.contrastStretchValue, std::optional(250.0));
        QCOMPARE(s.applyGradeToAll, std::optional(false));
    }

    // What a settings file may hold out of range comes back to the nearest value a render takes.
    void clampedToRanges_data()
    {
        QTest::addColumn<SettingsChange>("change");
        QTest::addColumn<SettingsChange>("expected");
        QTest::addColumn<QStringList>("corrected");
        // Each row applies change to one settings object and expected to another, and lists the
        // members that clampedToRanges should report as corrected.
        const auto row = [](const char *name, SettingsChange change, SettingsChange expected, QStringList corrected) {
            QTest::newRow(name) << change << expected << corrected;
        };
        row(
            "in range", [](ProcessingSettings &s) { s.audioPercent = 35; },
            [](ProcessingSettings &s) { s.audioPercent = 35; }, {});
        // Values above a range take its top, so 1e20 becomes audio 100, brightness 0.2 and a still
        // of 30 s. The report lists members in the function's own order, not the order in which
        // they were changed here.
        row(
            "huge sound, brightness and still",
            [](ProcessingSettings &s) {
                s.audioPercent = 1e20;
                s.brightness = 1e20;
                s.stillDuration = 1e20;
            },
            [](ProcessingSettings &s) {
                s.audioPercent = 100;
                s.brightness = 0.2;
                s.stillDuration = 30;
            },
            {"brightness", "audioPercent", "stillDuration"});
        // Values below a range take its bottom: still and trim become 1 s, and contrast becomes
        // 0.5.
        row(
            "below the ranges",
            [](ProcessingSettings &s) {
                s.stillDuration = -2;
                s.trimDuration = 0;
                s.contrast = 0;
            },
            [](ProcessingSettings &s) {
                s.stillDuration = 1;
                s.trimDuration = 1;
                s.contrast = 0.5;
            },
            {"contrast", "stillDuration", "trimDuration"});
        // A non-finite value takes the default rather than a bound: NaN trim becomes 4, infinite
        // gamma becomes 1, and a minus-infinite stretch becomes 0, reported under its backing key.
        row(
            "not a number takes the default",
            [](ProcessingSettings &s) {
                s.trimDuration = notANumber;
                s.gamma = infinity;
                s.setContrastStretch(-infinity);
            },
            [](ProcessingSettings &s) {
                s.trimDuration = 4;
                s.gamma = 1;
                s.setContrastStretch(0);
            },
            {"gamma", "contrastStretchValue", "trimDuration"});
        // Clamping a set member leaves an absent optional absent, so the expected settings need no
        // stretch.
        row(
            "an unset stretch stays unset", [](ProcessingSettings &s) { s.lutStrength = 700; },
            [](ProcessingSettings &s) { s.lutStrength = 100; }, {"lutStrength"});
        // fps moves to the nearest allowed rate. 29 is 1 from 30; 27 is 2 from 25 and 3 from 30;
        // 1000 goes to the top rate of 60, and 0 to the lowest, 24.
        row(
            "29 fps is 30", [](ProcessingSettings &s) { s.fps = 29; }, [](ProcessingSettings &s) { s.fps = 30; },
            {"fps"});
        row(
            "27 fps is 25", [](ProcessingSettings &s) { s.fps = 27; }, [](ProcessingSettings &s) { s.fps = 25; },
            {"fps"});
        row(
            "1000 fps is 60", [](ProcessingSettings &s) { s.fps = 1000; }, [](ProcessingSettings &s) { s.fps = 60; },
            {"fps"});
        row(
            "no fps is 24", [](ProcessingSettings &s) { s.fps = 0; }, [](ProcessingSettings &s) { s.fps = 24; },
            {"fps"});
    }
    // The shared title shows that members within range pass through untouched; the clamped copy
    // must then pass validate(), which throws on any fault left.
    void clampedToRanges()
    {
        QFETCH(SettingsChange, change);
        QFETCH(SettingsChange, expected);
        QFETCH(QStringList, corrected);
        ProcessingSettings settings;
        settings.title = QStringLiteral("Harbour");
        change(settings);
        ProcessingSettings wanted;
        wanted.title = QStringLiteral("Harbour");
        expected(wanted);
        QStringList changed;
        // Passing the list collects the names of the corrected members.
        const ProcessingSettings clamped = settings.clampedToRanges(&changed);
        QCOMPARE(clamped, wanted);
        QCOMPARE(changed, corrected);
        clamped.validate();
    }

    // --- clip grade ------------------------------------------------------------------------

    void gradeFromSettingsCarriesPresentStretchAndRecovery()
    {
        // fromSettings stores stretch and recovery as present values even at 0, so a grade made
        // from default settings differs from ClipGrade() until both optionals are reset.
        const ClipGrade fromDefaults = ClipGrade::fromSettings(ProcessingSettings());
        QCOMPARE(fromDefaults.contrastStretchValue, std::optional(0.0));
        QCOMPARE(fromDefaults.highlightRecoveryValue, std::optional(0.0));
        QVERIFY(fromDefaults != ClipGrade());
        ClipGrade neutral = fromDefaults;
        neutral.contrastStretchValue.reset();
        neutral.highlightRecoveryValue.reset();
        QCOMPARE(neutral, ClipGrade());

        // Every colour field, the recovery, the LUT and its strength carry over unchanged.
        ProcessingSettings s;
        s.brightness = 0.1;
        s.contrast = 1.2;
        s.saturation = 0.8;
        s.gamma = 1.1;
        s.temperature = -0.2;
        s.setHighlightRecovery(40);
        s.stylishLUT = "/luts/film.cube";
        s.lutStrength = 70;
        const ClipGrade g = ClipGrade::fromSettings(s);
        QCOMPARE(g.brightness, 0.1);
        QCOMPARE(g.contrast, 1.2);
        QCOMPARE(g.saturation, 0.8);
        QCOMPARE(g.gamma, 1.1);
        QCOMPARE(g.temperature, -0.2);
        QCOMPARE(g.highlightRecovery(), 40.0);
        QCOMPARE(g.stylishLUT, "/luts/film.cube");
        QCOMPARE(g.lutStrength, 70.0);
    }

    // Grades report range faults with their own message and check ranges before the LUT file, so a
    // missing LUT with a negative strength gives the range message. A missing LUT is named by its
    // file name alone, and a contrast of 2 is within a grade's range.
    void gradeValidation_data()
    {
        QTest::addColumn<GradeChange>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("neutral") << GradeChange([](ClipGrade &) {}) << QString();
        QTest::newRow("stretch 100.5") << GradeChange([](ClipGrade &g) { g.setContrastStretch(100.5); })
                                       << gradeOutOfRange;
        QTest::newRow("NaN gamma") << GradeChange([](ClipGrade &g) { g.gamma = notANumber; }) << gradeOutOfRange;
        QTest::newRow("contrast 2") << GradeChange([](ClipGrade &g) { g.contrast = 2; }) << QString();
        QTest::newRow("missing LUT") << GradeChange([](ClipGrade &g) { g.stylishLUT = "/nowhere/look.cube"; })
                                     << "Selected LUT is missing: look.cube";
        QTest::newRow("range before LUT") << GradeChange([](ClipGrade &g) {
            g.stylishLUT = "/nowhere/look.cube";
            g.lutStrength = -1;
        }) << gradeOutOfRange;
    }
    void gradeValidation()
    {
        QFETCH(GradeChange, change);
        QFETCH(QString, message);
        ClipGrade g;
        change(g);
        QCOMPARE(test::failureOf([&] { g.validate(); }), message);
    }

    // A neutral grade writes 7 members and decodes back to itself, and a grade with stretch,
    // recovery and LUT set also round-trips.
    void gradeJson()
    {
        QJsonObject neutral = ClipGrade().toJson();
        QCOMPARE(neutral.size(), 7);
        QCOMPARE(ClipGrade::fromJson(neutral), ClipGrade());

        ClipGrade g;
        g.setContrastStretch(5);
        g.setHighlightRecovery(7);
        g.stylishLUT = "/luts/a.cube";
        QCOMPARE(ClipGrade::fromJson(g.toJson()), g);

        // A null stretch reads as absent, while removing stylishLUT throws, so that text member is
        // required.
        neutral.insert("contrastStretchValue", QJsonValue::Null);
        QVERIFY(!ClipGrade::fromJson(neutral).contrastStretchValue);
        neutral.remove("stylishLUT");
        QVERIFY_THROWS_EXCEPTION(JsonError, ClipGrade::fromJson(neutral));
    }
};

QTEST_GUILESS_MAIN(tst_ProcessingSettings)
#include "tst_ProcessingSettings.moc"
