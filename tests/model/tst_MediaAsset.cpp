/*
 * Exercises MediaAsset through Qt Test slots. Each _data slot fills a table of rows, and its
 * partner slot fetches one row's columns and checks an asset against them. clip() builds a movie
 * asset with a chosen duration and stored selection. minimalAsset() gives a JSON object that
 * decodes, which the decoding rows alter one member at a time. The checks cover a new asset's
 * defaults, strict JSON decoding and its messages, a full round trip, crop scale clamping, the
 * selected and edit ranges, fitting a stored selection, impossible stored facts and reviewNote's
 * text.
 */
#include "model/MediaAsset.h"
#include "model/StudioProject.h"
#include "model/json/JsonError.h"
#include "model/settings/ProcessingSettings.h"
#include "support/Numbers.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace kinoloom;
using test::infinity;
using test::notANumber;

// Registers the optional double with Qt's metatype system so QTest columns can carry it; the
// Seconds alias built on it also holds crop scale values, which are not times.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

using Seconds = std::optional<double>;

// Builds a 1920 × 1080, 30 fps asset whose last flag is false; reviewNote passes its image flag in
// that place, so this is a movie. An absent start or end means no stored selection.
MediaAsset clip(double duration, Seconds start = {}, Seconds end = {})
{
    MediaAsset asset = MediaAsset::create("/clips/a.mov", "a.mov", duration, 1920, 1080, 30, true, false);
    asset.clipStart = start;
    asset.clipEnd = end;
    return asset;
}

// Holds each member fromJson requires and none of the optional ones, so a decoding row can add,
// replace or remove one member and see only its effect; its id and its fps of 29.97 are checked
// after every successful decode.
QJsonObject minimalAsset()
{
    return QJsonDocument::fromJson(R"({
        "id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "path": "/clips/a.mov", "name": "a.mov",
        "duration": 12.5, "width": 1920, "height": 1080, "fps": 29.97, "hasAudio": true,
        "isImage": false, "role": "Main", "preparation": "Original"})")
        .object();
}

} // namespace

class tst_MediaAsset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two creates give distinct, non-null ids, and a new asset has the main role, the preparation
    // text "Original" and every optional member absent.
    void createdAssetStartsAsANewImport()
    {
        const MediaAsset a = clip(10);
        const MediaAsset b = clip(10);
        QVERIFY(!a.id.isNull());
        QVERIFY(a.id != b.id);
        QCOMPARE(a.role, ClipRole::main);
        QCOMPARE(a.preparation, "Original");
        QVERIFY(!a.grade && !a.thumbnail && !a.preparedPath && !a.cropScaleValue);
        // Absent optionals are left out of the JSON: the round-trip slot sets the eight optional
        // members and the count rises from 11 to 19.
        QCOMPARE(a.toJson().size(), 11);
    }

    // Each row names a member and a value to put into minimalAsset(). An undefined value removes
    // the member instead, an empty member leaves the object as written, and an empty error means
    // decoding must succeed.
    void decoding_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        // JSON text cannot hold an undefined value, so it is free to mark a member for removal.
        const QJsonValue remove(QJsonValue::Undefined);
        QTest::newRow("as written") << QString() << QJsonValue() << QString();
        // Role names match exactly: the encoded form is capitalised, as "Outro" in the round trip
        // shows, so both "End" and a lower-case "main" are unknown.
        QTest::newRow("role shown name End")
            << "role" << QJsonValue("End") << "The member “role” has the unknown value “End”.";
        QTest::newRow("role lower case") << "role" << QJsonValue("main")
                                         << "The member “role” has the unknown value “main”.";
        QTest::newRow("missing preparation") << "preparation" << remove << "The member “preparation” is missing.";
        QTest::newRow("width fractional")
            << "width" << QJsonValue(1920.5) << "The member “width” should be a whole number.";
        QTest::newRow("duration as text")
            << "duration" << QJsonValue("12") << "The member “duration” should be a number but is a string.";
        // A null optional decodes as absent, while a present optional of the wrong type fails like
        // a required one.
        QTest::newRow("null optional reads absent") << "clipStart" << QJsonValue(QJsonValue::Null) << QString();
        QTest::newRow("optional of wrong type")
            << "clipEnd" << QJsonValue("5") << "The member “clipEnd” should be a number but is a string.";
        QTest::newRow("unknown member ignored") << "colour" << QJsonValue("blue") << QString();
        // The id is read in either letter case but not with braces, even though the expected QUuid
        // in decoding() is built from the braced text.
        QTest::newRow("lower-case UUID reads")
            << "id" << QJsonValue("6f9619ff-8b86-d011-b42d-00c04fc964ff") << QString();
        QTest::newRow("braced UUID fails")
            << "id" << QJsonValue("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")
            << "The member “id” is not a UUID: “{6F9619FF-8B86-D011-B42D-00C04FC964FF}”.";
        // A fault inside a nested object is named by its dotted path under the outer member.
        QTest::newRow("grade missing a member")
            << "grade" << QJsonValue(QJsonObject{{"brightness", 0}}) << "The member “grade.contrast” is missing.";
    }
    // A row that decodes must expect no error and must yield the fixed id and fps with no
    // selection or grade; a row that throws must match the JsonError message. If a failing row
    // decodes anyway, QVERIFY2 prints the message that was expected.
    void decoding()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        QJsonObject object = minimalAsset();
        // The undefined check comes first. The "as written" row carries a null value, which is not
        // undefined, so it is the empty member that stops the insert.
        if (value.isUndefined())
            object.remove(member);
        else if (!member.isEmpty())
            object.insert(member, value);
        try {
            const MediaAsset asset = MediaAsset::fromJson(object);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(asset.id, QUuid("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
            QCOMPARE(asset.fps, 29.97);
            // Also covers the row that stores a null clipStart, which must read as absent.
            QVERIFY(!asset.clipStart && !asset.grade);
        } catch (const JsonError &caught) {
            QCOMPARE(caught.message(), error);
        }
    }

    // Sets every optional member so that all 19 are written. It then passes the object through
    // JSON text and back, and the decoded asset must equal the one encoded.
    void everyFieldSurvivesARoundTrip()
    {
        MediaAsset a = clip(12.25, 1.5, 9.75);
        a.role = ClipRole::outro;
        a.grade = ClipGrade();
        a.grade->setHighlightRecovery(30);
        a.thumbnail = "/p/Cache/a.jpg";
        a.preparation = "Prepared · cached";
        a.preparedPath = "/p/Cache/Render/Prepared/x.mkv";
        a.preparationKey = "abc123";
        a.importIdentity = "dev:ino:size";
        a.setCropScale(1.3);
        const QJsonObject object = a.toJson();
        QCOMPARE(object.size(), 19);
        // The id is written in upper case: its text equals its own upper-case form.
        QCOMPARE(object.value("id").toString(), object.value("id").toString().toUpper());
        QCOMPARE(object.value("role").toString(), "Outro");
        QCOMPARE(MediaAsset::fromJson(QJsonDocument::fromJson(QJsonDocument(object).toJson()).object()), a);
    }

    void nonFiniteDurationFailsTheEncoding()
    {
        // JSON has no NaN or infinity, so encoding a NaN duration or an infinite clip end throws
        // JsonError rather than writing a value.
        QVERIFY_THROWS_EXCEPTION(JsonError, clip(notANumber).toJson());
        MediaAsset a = clip(10);
        a.clipEnd = infinity;
        QVERIFY_THROWS_EXCEPTION(JsonError, a.toJson());
    }

    // Reading the crop scale keeps a stored value within 1 to 2: absent, 0.5 and NaN all read as
    // 1, 1.4 stays, and 3 reads as 2.
    void cropScale_data()
    {
        QTest::addColumn<Seconds>("stored");
        QTest::addColumn<double>("read");
        QTest::newRow("absent") << Seconds() << 1.0;
        QTest::newRow("0.5") << Seconds(0.5) << 1.0;
        QTest::newRow("1.4") << Seconds(1.4) << 1.4;
        QTest::newRow("3") << Seconds(3) << 2.0;
        QTest::newRow("NaN") << Seconds(notANumber) << 1.0;
    }
    void cropScale()
    {
        QFETCH(Seconds, stored);
        QFETCH(double, read);
        MediaAsset a = clip(10);
        a.cropScaleValue = stored;
        QCOMPARE(a.cropScale(), read);
    }

    // The setter clamps before storing, so the stored optional itself holds 2 after 5 and holds 1
    // after NaN.
    void cropScaleWritesClamped()
    {
        MediaAsset a = clip(10);
        a.setCropScale(5);
        QCOMPARE(a.cropScaleValue, Seconds(2));
        a.setCropScale(notANumber);
        QCOMPARE(a.cropScaleValue, Seconds(1));
    }

    // The selected range clamps the start into 0 to the duration, reading NaN as 0. It clamps the
    // end into the start to the duration, reading absent as the duration and NaN as the start.
    // With start 6 and end 4 on a 10 s clip, the end is raised to 6, giving an empty range at 6.
    void selectedSourceRange_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<Seconds>("start");
        QTest::addColumn<Seconds>("end");
        QTest::addColumn<double>("expectedStart");
        QTest::addColumn<double>("expectedEnd");
        QTest::newRow("whole") << 10.0 << Seconds() << Seconds() << 0.0 << 10.0;
        QTest::newRow("start past end") << 10.0 << Seconds(12) << Seconds() << 10.0 << 10.0;
        QTest::newRow("negative start") << 10.0 << Seconds(-3) << Seconds(4) << 0.0 << 4.0;
        QTest::newRow("end before start") << 10.0 << Seconds(6) << Seconds(4) << 6.0 << 6.0;
        QTest::newRow("end past duration") << 10.0 << Seconds(2) << Seconds(15) << 2.0 << 10.0;
        QTest::newRow("NaN start") << 10.0 << Seconds(notANumber) << Seconds(4) << 0.0 << 4.0;
        QTest::newRow("NaN end") << 10.0 << Seconds(3) << Seconds(notANumber) << 3.0 << 3.0;
        // A duration that is negative, infinite or NaN gives the empty range 0 to 0 whatever the
        // selection.
        QTest::newRow("negative duration") << -5.0 << Seconds(1) << Seconds(2) << 0.0 << 0.0;
        QTest::newRow("infinite duration") << infinity << Seconds(1) << Seconds(2) << 0.0 << 0.0;
        QTest::newRow("NaN duration") << notANumber << Seconds() << Seconds() << 0.0 << 0.0;
    }
    void selectedSourceRange()
    {
        QFETCH(double, duration);
        QFETCH(Seconds, start);
        QFETCH(Seconds, end);
        QFETCH(double, expectedStart);
        QFETCH(double, expectedEnd);
        const SecondsRange range = clip(duration, start, end).selectedSourceRange();
        QCOMPARE(range.start, expectedStart);
        QCOMPARE(range.end, expectedEnd);
    }

    // A stored selection outside its clip is brought within it as a project opens; what was
    // wrong is said in words that name the values.
    void fitSelection_data()
    {
        // The still flag turns the asset into a picture, which may hold no selection at all.
        QTest::addColumn<bool>("still");
        QTest::addColumn<double>("duration");
        QTest::addColumn<Seconds>("start");
        QTest::addColumn<Seconds>("end");
        QTest::addColumn<Seconds>("fittedStart");
        QTest::addColumn<Seconds>("fittedEnd");
        QTest::addColumn<QStringList>("problems"); // none: the selection fits and stays
        // Appended to the last problem when both the start and the end are cleared, so the asset
        // falls back to the whole clip.
        const QString whole = QStringLiteral(": the whole clip is used");
        // A start at or after the clip's end clears both ends. With start 12 and end 11 on a 10 s
        // clip, both faults are listed, and only the last one carries the whole-clip suffix.
        QTest::newRow("a start far past the end")
            << false << 10.0 << Seconds(1e20) << Seconds() << Seconds() << Seconds()
            << QStringList{"a start of 1e+20 s, at or after the clip's end at 10 s" + whole};
        QTest::newRow("a start past the end with an end")
            << false << 10.0 << Seconds(12) << Seconds(11) << Seconds() << Seconds()
            << QStringList{"a start of 12 s, at or after the clip's end at 10 s",
                           "an end of 11 s, after the clip's end at 10 s" + whole};
        // A start below 0 is moved to 0 and the end is kept, so the asset still has a selection.
        QTest::newRow("a start before the beginning")
            << false << 10.0 << Seconds(-1) << Seconds(3) << Seconds(0) << Seconds(3)
            << QStringList{"a start of -1 s, before the clip's beginning"};
        // An absent start counts as 0 here, so an end of 0 or below is not after it and the whole
        // clip is used.
        QTest::newRow("an end at 0") << false << 10.0 << Seconds() << Seconds(0) << Seconds() << Seconds()
                                     << QStringList{"an end of 0 s, not after its start at 0 s" + whole};
        QTest::newRow("an end of -1") << false << 10.0 << Seconds() << Seconds(-1) << Seconds() << Seconds()
                                      << QStringList{"an end of -1 s, not after its start at 0 s" + whole};
        QTest::newRow("an end before its start") << false << 10.0 << Seconds(6) << Seconds(4) << Seconds() << Seconds()
                                                 << QStringList{"an end of 4 s, not after its start at 6 s" + whole};
        QTest::newRow("an end at its start") << false << 10.0 << Seconds(2) << Seconds(2) << Seconds() << Seconds()
                                             << QStringList{"an end of 2 s, not after its start at 2 s" + whole};
        // An end just past the clip is cut back to the duration while the start stays.
        QTest::newRow("an end past the clip")
            << false << 10.0 << Seconds(2) << Seconds(10.001) << Seconds(2) << Seconds(10)
            << QStringList{"an end of 10.001 s, after the clip's end at 10 s"};
        // A non-finite value is quoted as C++ prints it, "nan" or "inf", and replaced: the start
        // with 0 and the end with the clip's end.
        QTest::newRow("a start that is no number") << false << 10.0 << Seconds(notANumber) << Seconds(3) << Seconds(0)
                                                   << Seconds(3) << QStringList{"a start of nan s, which is no time"};
        QTest::newRow("an end that is no number") << false << 10.0 << Seconds(2) << Seconds(infinity) << Seconds(2)
                                                  << Seconds(10) << QStringList{"an end of inf s, which is no time"};
        QTest::newRow("a selection of a still") << true << 0.0 << Seconds(0) << Seconds() << Seconds() << Seconds()
                                                << QStringList{"a selection, which a still picture cannot have"};
        QTest::newRow("a selection that fits")
            << false << 10.0 << Seconds(1) << Seconds(10) << Seconds(1) << Seconds(10) << QStringList();
        QTest::newRow("no selection") << false << 10.0 << Seconds() << Seconds() << Seconds() << Seconds()
                                      << QStringList();
        // Its relink reads a new duration and drops the selection.
        QTest::newRow("a clip of impossible facts keeps its selection")
            << false << -5.0 << Seconds(-1) << Seconds(3) << Seconds(-1) << Seconds(3) << QStringList();
    }
    // Runs fitSelection on the row's asset and checks the listed problems and the stored ends. For
    // a duration of 0 or more, it then checks that a second fit finds nothing. It also hands a
    // project holding the fitted asset to StudioProject::validate, where a thrown exception fails
    // the slot.
    void fitSelection()
    {
        QFETCH(bool, still);
        QFETCH(double, duration);
        QFETCH(Seconds, start);
        QFETCH(Seconds, end);
        QFETCH(Seconds, fittedStart);
        QFETCH(Seconds, fittedEnd);
        QFETCH(QStringList, problems);
        MediaAsset asset = clip(duration, start, end);
        asset.isImage = still;
        QCOMPARE(asset.fitSelection(), problems);
        QCOMPARE(asset.clipStart, fittedStart);
        QCOMPARE(asset.clipEnd, fittedEnd);
        // Skips the negative-duration row, whose selection is left as stored.
        if (duration >= 0) {
            QVERIFY(asset.fitSelection().isEmpty()); // once fitted, it stays
            StudioProject project;
            project.assets.append(asset);
            project.validate();
        }
    }

    // The rows show trim taking a window of trimDuration seconds that starts at 1 s, or at half
    // the duration when that is shorter. On 10 s that gives 1 to 5, and on 1.5 s it gives 0.75 to
    // 1.5 with the end cut to the clip. A stored start or end turns trim off. The cap then drops
    // the first second of a range longer than 6 s and keeps 5 s, so 0–20 becomes 1–6 while 0–6
    // becomes 0–5.
    void editRange_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<Seconds>("start");
        QTest::addColumn<Seconds>("end");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<double>("trimDuration");
        QTest::addColumn<bool>("cap");
        QTest::addColumn<double>("expectedStart");
        QTest::addColumn<double>("expectedEnd");
        const Seconds none;
        QTest::newRow("no trim, no cap") << 10.0 << none << none << false << 4.0 << false << 0.0 << 10.0;
        QTest::newRow("trim 10 s clip") << 10.0 << none << none << true << 4.0 << false << 1.0 << 5.0;
        QTest::newRow("trim short clip") << 1.5 << none << none << true << 4.0 << false << 0.75 << 1.5;
        QTest::newRow("trim longer than clip") << 3.0 << none << none << true << 10.0 << false << 1.0 << 3.0;
        QTest::newRow("end set turns trim off") << 10.0 << none << Seconds(8) << true << 4.0 << false << 0.0 << 8.0;
        QTest::newRow("start set turns trim off") << 10.0 << Seconds(2) << none << true << 4.0 << false << 2.0 << 10.0;
        QTest::newRow("end set with cap") << 10.0 << none << Seconds(8) << true << 4.0 << true << 1.0 << 6.0;
        QTest::newRow("cap 20 s") << 20.0 << none << none << false << 4.0 << true << 1.0 << 6.0;
        QTest::newRow("cap exactly 6 s") << 6.0 << none << none << false << 4.0 << true << 0.0 << 5.0;
        QTest::newRow("cap 6.5 s") << 6.5 << none << none << false << 4.0 << true << 1.0 << 6.0;
        QTest::newRow("cap short selection") << 10.0 << Seconds(2) << Seconds(4) << false << 4.0 << true << 2.0 << 4.0;
        // Trim first gives 1 to 21 on the 30 s clip; the cap then skips a second and keeps 5 s,
        // giving 2 to 7.
        QTest::newRow("cap on trim window") << 30.0 << none << none << true << 20.0 << true << 2.0 << 7.0;
        QTest::newRow("trim with NaN duration") << notANumber << none << none << true << 4.0 << false << 0.0 << 0.0;
        QTest::newRow("trim with negative duration") << -2.0 << none << none << true << 4.0 << false << 0.0 << 0.0;
        // A negative or NaN trim length leaves the window empty at its start of 1 s.
        QTest::newRow("negative trim length") << 10.0 << none << none << true << -3.0 << false << 1.0 << 1.0;
        QTest::newRow("NaN trim length") << 10.0 << none << none << true << notANumber << false << 1.0 << 1.0;
    }
    void editRange()
    {
        QFETCH(double, duration);
        QFETCH(Seconds, start);
        QFETCH(Seconds, end);
        QFETCH(bool, trim);
        QFETCH(double, trimDuration);
        QFETCH(bool, cap);
        QFETCH(double, expectedStart);
        QFETCH(double, expectedEnd);
        // Default settings with only trim and the cap changed; the cap goes through its setter
        // because it is held in an optional backing member.
        ProcessingSettings settings;
        settings.trim = trim;
        settings.trimDuration = trimDuration;
        settings.setFiveSecondClipCap(cap);
        const SecondsRange range = clip(duration, start, end).editRange(settings);
        QCOMPARE(range.start, expectedStart);
        QCOMPARE(range.end, expectedEnd);
        // Whatever the inputs, the range never runs backwards.
        QVERIFY(range.start <= range.end);
    }

    // No import stores these: the clip is relinked, as a missing one.
    void impossibleFacts_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("facts");
        QTest::newRow("a real movie") << 12.5 << 1920 << 29.97 << QString();
        // A still may have zero duration and zero frame rate, and ten days of footage is still
        // possible, while 1e23 s is not.
        QTest::newRow("a still: no length, no rate") << 0.0 << 4000 << 0.0 << QString();
        QTest::newRow("ten days of a camera") << 864000.0 << 1920 << 30.0 << QString();
        QTest::newRow("a duration of 1e23") << 1e23 << 1920 << 30.0 << "a duration of 1e+23 s";
        QTest::newRow("a negative duration") << -4.0 << 1920 << 30.0 << "a duration of -4 s";
        QTest::newRow("a duration that is not a number") << notANumber << 1920 << 30.0 << "a duration of nan s";
        // A size is quoted as width × height, here with the clip's height of 1080.
        QTest::newRow("a negative size") << 12.5 << -1920 << 30.0 << "a size of -1920 × 1080";
        QTest::newRow("a size beyond any picture") << 12.5 << 200000 << 30.0 << "a size of 200000 × 1080";
        QTest::newRow("an infinite rate") << 12.5 << 1920 << infinity << "a frame rate of inf";
        QTest::newRow("a negative rate") << 12.5 << 1920 << -30.0 << "a frame rate of -30";
    }
    void impossibleFacts()
    {
        QFETCH(double, duration);
        QFETCH(int, width);
        QFETCH(double, fps);
        QFETCH(QString, facts);
        MediaAsset asset = clip(duration);
        asset.width = width;
        asset.fps = fps;
        // An absent result means nothing impossible was found; value_or turns it into the empty
        // text that the possible rows expect.
        QCOMPARE(asset.impossibleFacts().value_or(QString()), facts);
    }

    // A missing source gives its note even for a still. For movies, the 5 s and 30 s bounds are
    // strict, so exactly 5 s and exactly 30 s get no note, and a 2 s still gets no short note.
    void reviewNote_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("image");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("note");
        const QString missing = QStringLiteral("Source missing — relink this clip");
        const QString shortNote = QStringLiteral("Under 5 seconds — review before including");
        const QString longNote = QStringLiteral("Over 30 seconds — included unless excluded");
        QTest::newRow("missing movie") << false << false << 10.0 << missing;
        QTest::newRow("missing still") << false << true << 0.0 << missing;
        QTest::newRow("short movie") << true << false << 4.99 << shortNote;
        QTest::newRow("exactly 5 s") << true << false << 5.0 << QString();
        QTest::newRow("exactly 30 s") << true << false << 30.0 << QString();
        QTest::newRow("long movie") << true << false << 30.01 << longNote;
        QTest::newRow("short still") << true << true << 2.0 << QString();
        // Never stored by an import: the clip is relinked to read its facts again.
        QTest::newRow("NaN duration") << true << false << notANumber
                                      << QStringLiteral("Stored details impossible — relink this clip");
    }
    void reviewNote()
    {
        QFETCH(bool, exists);
        QFETCH(bool, image);
        QFETCH(double, duration);
        QFETCH(QString, note);
        // The temporary folder starts empty and is removed afterwards, so the clip file exists
        // only for rows that write it.
        QTemporaryDir dir;
        const QString path = dir.filePath("clip.mov");
        if (exists)
            QVERIFY(test::writeFile(path, "x"));
        // 320 × 180 at 30 fps keeps the size and rate possible, so only the duration, the image
        // flag and the file's presence decide the note.
        MediaAsset a = MediaAsset::create(path, "clip.mov", duration, 320, 180, 30, false, image);
        QCOMPARE(a.missing(), !exists);
        QCOMPARE(a.reviewNote().value_or(QString()), note);
        // A note is either absent or non-empty; an empty string never comes back as a note.
        QCOMPARE(a.reviewNote().has_value(), !note.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_MediaAsset)
#include "tst_MediaAsset.moc"
