/*
 * Checks how an export record judges its delivered file after that file is left alone, moved,
 * deleted, replaced, edited, or swapped for a link or a folder. Each data row names a change,
 * which the test function applies to a freshly written film in its own temporary folder. The
 * record's stillDelivered() and fileProblem() are then compared with the row's expectation.
 * fileIdentity::of() is also checked to give an empty identity for anything but a regular file. A
 * second test shows that the identity enters the record's JSON only once it is set, and that both
 * forms read back equal.
 */
#include "model/ExportRecord.h"
#include "model/FileIdentity.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace kinoloom;
using namespace kinoloom::test;

// What an export record can tell of its file after the render delivered it.
class tst_FileIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anExportKnowsWhatBecameOfItsFile_data()
    {
        // The change is matched by exact text below: an empty text changes nothing, and "move
        // back" renames the film away and then back again.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("recorded"); // the record holds the identity taken at delivery
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QString>("problem"); // empty, "gone" or "replaced"
        QTest::newRow("unchanged") << "" << true << true << "";
        // A rename away and back to the same name leaves the file the one the export made, so it
        // still counts as delivered.
        QTest::newRow("moved away and back") << "move back" << true << true << "";
        QTest::newRow("moved away") << "move" << true << false << "gone";
        QTest::newRow("deleted") << "delete" << true << false << "gone";
        QTest::newRow("replaced by another file") << "replace" << true << false << "replaced";
        QTest::newRow("edited in place") << "append" << true << false << "replaced";
        // Three bytes overwrite the start of the 8-byte film, so the size stays 8. Only the
        // content and the modification time, which is moved 2 seconds on, differ.
        QTest::newRow("rewritten in place, same size") << "rewrite" << true << false << "replaced";
        QTest::newRow("a link to the film") << "link" << true << false << "replaced";
        // The film is removed and a link to a missing path put in its place: something stands at
        // the path, so this reads as replaced rather than gone.
        QTest::newRow("a link to nothing") << "dangling link" << true << false << "replaced";
        QTest::newRow("a folder") << "folder" << true << false << "replaced";
        // A record of before the identity was noted proves nothing, and claims nothing but what it sees.
        QTest::newRow("no identity, file there") << "" << false << false << "";
        // Without a recorded identity there is nothing to compare with, so a replaced file raises
        // no problem; only an absent file is reported.
        QTest::newRow("no identity, file replaced") << "replace" << false << false << "";
        QTest::newRow("no identity, file gone") << "delete" << false << false << "gone";
    }
    void anExportKnowsWhatBecameOfItsFile()
    {
        QFETCH(QString, change);
        QFETCH(bool, recorded);
        QFETCH(bool, delivered);
        QFETCH(QString, problem);
        QTemporaryDir folder;
        const QString film = folder.filePath(QStringLiteral("Film.mp4"));
        const QString moved = folder.filePath(QStringLiteral("Moved.mp4"));
        QVERIFY(writeFile(film, "the film"));
        // The record is made before any identity is noted, so rows with recorded false keep it
        // without one.
        ExportRecord record = ExportRecord::create(QStringLiteral("1080p movie"), film, 25);
        if (recorded)
            record.deliveredIdentity = fileIdentity::of(film);
        // The freshly written film is a regular file and must have an identity, or the comparisons
        // below would test nothing.
        QVERIFY(!fileIdentity::of(film).isEmpty());

        // "link" also moves the film away first, so the link later made at the old path can point
        // at the real film in Moved.mp4.
        if (change == QLatin1String("move") || change == QLatin1String("move back") || change == QLatin1String("link"))
            QVERIFY(QFile::rename(film, moved));
        if (change == QLatin1String("move back"))
            QVERIFY(QFile::rename(moved, film));
        if (change == QLatin1String("delete") || change == QLatin1String("dangling link")
            || change == QLatin1String("folder"))
            QVERIFY(QFile::remove(film));
        // The new file is written under a side name and renamed over the film, so the path ends up
        // naming a different file with contents of the same size.
        if (change == QLatin1String("replace")) {
            QVERIFY(writeFile(film + QStringLiteral(".new"), "the FILM"));
            QCOMPARE(std::rename(QFile::encodeName(film + QStringLiteral(".new")), QFile::encodeName(film)), 0);
        }
        if (change == QLatin1String("append") || change == QLatin1String("rewrite")) {
            QFile file(film);
            // Append opens at the end and grows the film to 11 bytes; ReadWrite starts at offset
            // 0, so the write overwrites "the" and keeps 8 bytes.
            QVERIFY(file.open(change == QLatin1String("append") ? QIODevice::Append : QIODevice::ReadWrite));
            QCOMPARE(file.write("THE"), 3);
            if (change == QLatin1String("rewrite"))
                QVERIFY(file.setFileTime(QFileInfo(film).lastModified().addSecs(2), QFileDevice::FileModificationTime));
        }
        if (change == QLatin1String("link"))
            QVERIFY(QFile::link(moved, film));
        if (change == QLatin1String("dangling link"))
            QVERIFY(QFile::link(folder.filePath(QStringLiteral("nothing")), film));
        if (change == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(film));

        QCOMPARE(record.stillDelivered(), delivered);
        const QString expected = problem == QLatin1String("gone")
            ? QStringLiteral("“Film.mp4” is no longer where this export put it: it was moved, renamed or deleted.")
            : problem == QLatin1String("replaced")
            ? QStringLiteral("“Film.mp4” is no longer the file this export made: it was replaced or changed since.")
            : QString();
        // fileProblem() gives no value when nothing is wrong, so an empty expected text maps to
        // std::nullopt.
        QCOMPARE(record.fileProblem(), expected.isEmpty() ? std::nullopt : std::optional(expected));
        // Only a regular file has an identity, never through a link.
        QCOMPARE(fileIdentity::of(film).isEmpty(),
                 change == QLatin1String("delete") || change == QLatin1String("move")
                     || change.contains(QLatin1String("link")) || change == QLatin1String("folder"));
    }

    // The identity is noted in the project file beside the record; a file of before has none.
    void theDeliveredIdentityIsStored()
    {
        ExportRecord record = ExportRecord::create(QStringLiteral("1080p movie"), QStringLiteral("/films/Film.mp4"),
                                                   25);
        // With no identity set, the key is left out of the JSON altogether rather than written as
        // null.
        QVERIFY(!record.toJson().contains(QStringLiteral("deliveredIdentity")));
        QCOMPARE(ExportRecord::fromJson(record.toJson()), record);
        // Any identity text is stored as given and must round-trip through toJson() and fromJson()
        // unchanged.
        record.deliveredIdentity = QStringLiteral("2049:131074:5:1767225600.000000001");
        QCOMPARE(record.toJson().value(QStringLiteral("deliveredIdentity")).toString(), *record.deliveredIdentity);
        QCOMPARE(ExportRecord::fromJson(record.toJson()), record);
    }
};

QTEST_MAIN(tst_FileIdentity)
#include "tst_FileIdentity.moc"
