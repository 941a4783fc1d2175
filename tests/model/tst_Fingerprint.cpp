/*
 * Tests the keys Fingerprint builds: a digest of raw bytes, a text identity of one file on disk,
 * and the preparation and render keys built from clips and settings. The file identity is the
 * cleaned path, the size, the modification time and a further number, joined by bars. It is taken
 * of a link itself, not its target, and a missing file throws FileError. The preparation key is
 * checked byte for byte against text the test builds itself, and data rows show which edits change
 * it. The render key is checked for what it ignores and for what it follows, including referenced
 * files replaced in place.
 */
#include "model/FileError.h"
#include "model/Fingerprint.h"
#include "model/StudioProject.h"
#include "model/json/CanonicalJson.h"
#include "model/json/JsonError.h"
#include "support/FingerprintFixture.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace kinoloom;
using test::Change;
using test::Fixture;
using test::SegmentRequest;
using test::touch;

class tst_Fingerprint : public QObject
{
    Q_OBJECT

private slots:
    void digest()
    {
        // Both digests are pinned to fixed 64-digit hex texts, so any change in how bytes are
        // digested or written out shows here first; every other key rests on this one.
        QCOMPARE(Fingerprint::data(QByteArray()),
                 QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        QCOMPARE(Fingerprint::data("abc"),
                 QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    void fileIdentity()
    {
        QTemporaryDir temp;
        const QString path = temp.filePath(QStringLiteral("a.mov"));
        QVERIFY(test::writeFile(path, "12345"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The time carries 700 milliseconds, yet the expected form shows whole seconds and
        // "+0000": the identity drops milliseconds and writes the time in UTC.
        QVERIFY(file.setFileTime(QDateTime(QDate(2024, 5, 1), QTime(8, 30, 0, 700), Qt::UTC),
                                 QFileDevice::FileModificationTime));
        file.close();

        const QString identity = Fingerprint::file(path);
        // Group 1 is the path, then the size 5 (the five bytes "12345"), the date, and a final
        // whole number that is positive and has no leading zero.
        const QRegularExpression form(QStringLiteral("^(.*)\\|5\\|2024-05-01 08:30:00 \\+0000\\|([1-9][0-9]*)$"));
        const QRegularExpressionMatch match = form.match(identity);
        QVERIFY2(match.hasMatch(), qPrintable(identity));
        QCOMPARE(match.captured(1), QDir::cleanPath(path));

        // The path is standardised; the same file gives the same text however it is named.
        QCOMPARE(Fingerprint::file(temp.path() + QStringLiteral("/./sub/../a.mov")), identity);
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(temp.path());
        const QString relative = Fingerprint::file(QStringLiteral("a.mov"));
        // The working folder is restored before the comparison, since a failing QCOMPARE returns
        // at once and would otherwise leave it changed for later tests.
        QDir::setCurrent(cwd);
        QCOMPARE(relative, identity);
    }

    void fileIdentityOfLinkIsTheLinkItself()
    {
        QTemporaryDir temp;
        const QString target = temp.filePath(QStringLiteral("target.mov"));
        const QString link = temp.filePath(QStringLiteral("link.mov"));
        QVERIFY(test::writeFile(target, QByteArray(1000, 'x')));
        QVERIFY(QFile::link(target, link));
        const QString identity = Fingerprint::file(link);
        QVERIFY2(identity.startsWith(QDir::cleanPath(link) + QLatin1Char('|')), qPrintable(identity));
        // The target holds 1000 bytes; the size in the identity is not 1000, which shows the
        // link's own entry was measured.
        QVERIFY2(!identity.contains(QStringLiteral("|1000|")), qPrintable(identity)); // not the target's size
    }

    void missingFileFails()
    {
        QTemporaryDir temp;
        const QString missing = temp.filePath(QStringLiteral("gone.mov"));
        try {
            Fingerprint::file(missing);
            QFAIL("expected a FileError");
        } catch (const FileError &error) {
            QCOMPARE(error.path(), missing);
        }
        // An empty path fails the same way as a missing file rather than giving an identity.
        QVERIFY_THROWS_EXCEPTION(FileError, Fingerprint::file(QString()));
    }

    void preparationKey()
    {
        Fixture fixture;
        const MediaAsset clip = fixture.clip();
        ProcessingSettings settings;
        settings.conversionLUT = fixture.conversion;
        settings.gyroflow = true;
        settings.gyroPreset = fixture.preset;

        // The expected text is a fixed tag, the clip's file identity, the settings as JSON with
        // keys in sorted order, and then the digests of the LUT's and the preset's contents; the
        // key is the digest of all of it.
        QByteArray text = "kinoloom-pipeline-3-lossless|" + Fingerprint::file(fixture.clipPath).toUtf8();
        // The settings JSON writes each "/" as "\/", so the expected text escapes the fixture
        // paths the same way. fisheye and vidstab appear as false, and no prepared path takes
        // part.
        text += "{\"conversionLUT\":\""
            + QString(fixture.conversion).replace(QLatin1Char('/'), QStringLiteral("\\/")).toUtf8()
            + "\",\"fisheye\":false,\"gyroflow\":true,\"gyroPreset\":\""
            + QString(fixture.preset).replace(QLatin1Char('/'), QStringLiteral("\\/")).toUtf8()
            + "\",\"vidstab\":false}";
        // The LUT's content digest comes before the preset's, so editing either file changes the
        // key even when its path stays the same.
        text += Fingerprint::data(test::readFile(fixture.conversion)).toLatin1();
        text += Fingerprint::data(test::readFile(fixture.preset)).toLatin1();
        QCOMPARE(Fingerprint::preparation(clip, settings), Fingerprint::data(text));
    }

    void preparationKeyChanges_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("changesKey");
        const auto row = [](const char *name, bool changes, Change change) {
            QTest::newRow(name) << change << changes;
        };
        row("fisheye", true, [](MediaAsset &, ProcessingSettings &s, SegmentRequest &) { s.fisheye = true; });
        row("vidstab", true, [](MediaAsset &, ProcessingSettings &s, SegmentRequest &) { s.vidstab = true; });
        row("gyroflow", true, [](MediaAsset &, ProcessingSettings &s, SegmentRequest &) { s.gyroflow = true; });
        row("conversion LUT", true,
            [](MediaAsset &, ProcessingSettings &s, SegmentRequest &) { s.conversionLUT.clear(); });
        row("other clip file", true, [](MediaAsset &c, ProcessingSettings &, SegmentRequest &) {
            c.path = QFileInfo(c.path).absolutePath() + QStringLiteral("/other.mov");
        });
        // gyroflow is never switched on in this test, so the preset is neither part of the key nor
        // read. An unreadable path therefore throws nothing and leaves the key as it was.
        row("preset while gyroflow is off", false, [](MediaAsset &, ProcessingSettings &s, SegmentRequest &) {
            s.gyroPreset = QStringLiteral("/nowhere/unreadable.json"); // not read either
        });
        row("prepared file takes no part", false, [](MediaAsset &c, ProcessingSettings &, SegmentRequest &) {
            c.preparedPath = QStringLiteral("/elsewhere.mkv");
        });
        // Grade, brightness, title and frame rate belong to later steps, so preparing a clip again
        // for any of them would be wasted work.
        row("grade and export take no part", false, [](MediaAsset &c, ProcessingSettings &s, SegmentRequest &) {
            c.grade->brightness = 0.4;
            s.brightness = 0.4;
            s.title = QStringLiteral("T");
            s.fps = 60;
        });
    }

    void preparationKeyChanges()
    {
        QFETCH(Change, change);
        QFETCH(bool, changesKey);
        Fixture fixture;
        MediaAsset clip = fixture.clip();
        ProcessingSettings settings;
        settings.conversionLUT = fixture.conversion;
        settings.gyroPreset = fixture.preset;
        SegmentRequest unused;
        const QString before = Fingerprint::preparation(clip, settings);
        // The key is computed twice before the change to show that it is stable, so any difference
        // afterwards comes from the change alone.
        QCOMPARE(Fingerprint::preparation(clip, settings), before);
        change(clip, settings, unused);
        QCOMPARE(Fingerprint::preparation(clip, settings) != before, changesKey);
    }

    void preparationKeyFollowsFileContent()
    {
        Fixture fixture;
        const MediaAsset clip = fixture.clip();
        ProcessingSettings settings;
        settings.conversionLUT = fixture.conversion;
        settings.gyroflow = true;
        settings.gyroPreset = fixture.preset;
        QString key = Fingerprint::preparation(clip, settings);
        for (const QString &path : {fixture.conversion, fixture.preset}) {
            // Each file grows by one byte; the key must change after each edit, and the new key
            // becomes the baseline for the next one.
            QVERIFY(test::writeFile(path, test::readFile(path) + "x"));
            const QString changed = Fingerprint::preparation(clip, settings);
            QVERIFY(changed != key);
            key = changed;
        }
        // Touching the clip file alone is enough to change the key, since the clip enters it
        // through its file identity.
        touch(fixture.clipPath, 3);
        QVERIFY(Fingerprint::preparation(clip, settings) != key);

        settings.conversionLUT = fixture.temp.filePath(QStringLiteral("missing.cube"));
        // A LUT that cannot be found throws FileError instead of giving a key that omits it.
        QVERIFY_THROWS_EXCEPTION(FileError, Fingerprint::preparation(clip, settings));
    }

    void renderFingerprint()
    {
        Fixture fixture;
        // Two copies of the fixture clip; the second is pointed at another file and excluded, to
        // show that excluded clips still count.
        QList<MediaAsset> assets{fixture.clip(), fixture.clip()};
        assets[1].path = fixture.otherClip;
        assets[1].role = ClipRole::excluded;
        ProcessingSettings settings;
        settings.music = fixture.music;
        const QString key = Fingerprint::render(assets, settings, false);
        QCOMPARE(key.size(), 64);
        QCOMPARE(Fingerprint::render(assets, settings, false), key);
        // The third argument takes part in the key: flipping it gives a different fingerprint for
        // the same clips and settings.
        QVERIFY(Fingerprint::render(assets, settings, true) != key);

        // Preparation results take no part.
        QList<MediaAsset> prepared = assets;
        prepared[0].thumbnail = QStringLiteral("/thumb.jpg");
        prepared[0].preparation = QStringLiteral("Gyroflow");
        prepared[0].preparedPath = fixture.prepared;
        prepared[0].preparationKey = QStringLiteral("abc");
        QCOMPARE(Fingerprint::render(prepared, settings, false), key);

        // Anything else about a clip or the settings does, excluded clips included.
        QList<MediaAsset> edited = assets;
        edited[1].clipStart = 1.0;
        QVERIFY(Fingerprint::render(edited, settings, false) != key);
        ProcessingSettings retitled = settings;
        retitled.title = QStringLiteral("New title");
        QVERIFY(Fingerprint::render(assets, retitled, false) != key);
        // The clips' order counts: the same two clips swapped give another key.
        QVERIFY(Fingerprint::render({assets[1], assets[0]}, settings, false) != key);

        // The project's identity, name, exports, publishing and resume state take no part.
        StudioProject project;
        project.assets = assets;
        project.settings = settings;
        // The project overload must give exactly the key of its assets and settings, which the
        // edits below then leave unchanged.
        QCOMPARE(Fingerprint::render(project, false), key);
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Renamed");
        project.publish.title = QStringLiteral("Published");
        project.exports.append(ExportRecord());
        project.resumeState = RenderResumeState{true, false, true};
        QCOMPARE(Fingerprint::render(project, false), key);

        // The excluded clip's file is followed too: touching it changes the key.
        touch(fixture.otherClip, 7);
        QVERIFY(Fingerprint::render(assets, settings, false) != key);
    }

    void renderFingerprintFollowsReferencedFiles_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("music") << QStringLiteral("music");
        QTest::newRow("conversion LUT") << QStringLiteral("conversionLUT");
        QTest::newRow("creative LUT") << QStringLiteral("stylishLUT");
        QTest::newRow("Gyroflow preset") << QStringLiteral("gyroPreset");
        QTest::newRow("clip's creative LUT") << QStringLiteral("grade");
    }

    // A file replaced in place under the same path must not give the fingerprint of the old film.
    void renderFingerprintFollowsReferencedFiles()
    {
        QFETCH(QString, field);
        Fixture fixture;
        const QString file = fixture.temp.filePath(QStringLiteral("input.bin"));
        QVERIFY(test::writeFile(file, "first"));
        QList<MediaAsset> assets{fixture.clip()};
        ProcessingSettings settings;
        settings.gyroflow = true;
        if (field == QStringLiteral("music"))
            settings.music = file;
        else if (field == QStringLiteral("conversionLUT"))
            settings.conversionLUT = file;
        else if (field == QStringLiteral("stylishLUT"))
            settings.stylishLUT = file;
        else if (field == QStringLiteral("gyroPreset"))
            settings.gyroPreset = file;
        else
            assets[0].grade->stylishLUT = file;
        const QString before = Fingerprint::render(assets, settings, false);

        // The file is removed and written again, longer, at the same path, then touched 60 seconds
        // on, so its size and time both differ from the one first fingerprinted.
        QVERIFY(QFile::remove(file));
        QVERIFY(test::writeFile(file, "second, longer"));
        touch(file, 60);
        QVERIFY(Fingerprint::render(assets, settings, false) != before);
    }

    void renderFingerprintFailsOnMissingClip()
    {
        Fixture fixture;
        QList<MediaAsset> assets{fixture.clip()};
        assets[0].path = fixture.temp.filePath(QStringLiteral("moved.mov"));
        // A clip whose file has gone fails the whole fingerprint with FileError rather than
        // yielding a key.
        QVERIFY_THROWS_EXCEPTION(FileError, Fingerprint::render(assets, ProcessingSettings(), false));
    }
};

QTEST_GUILESS_MAIN(tst_Fingerprint)
#include "tst_Fingerprint.moc"
