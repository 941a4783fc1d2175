#include "model/FileError.h"
#include "model/Removal.h"
#include "support/FileTree.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kinoloom;

namespace {

// A folder of someone else's, which no removal of the program may touch: files, a nested folder.
QString othersFolder(const QTemporaryDir &dir)
{
    const QString folder = dir.filePath(QStringLiteral("Documents"));
    test::writeFile(folder + QStringLiteral("/letter.txt"), "Dear …");
    test::writeFile(folder + QStringLiteral("/Photos/beach.jpg"), QByteArray(4096, 'j'));
    return folder;
}

bool link(const QString &target, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QFile::link(target, path);
}

} // namespace

// The one rule of every deletion: a link is removed, never followed; a folder is emptied entry by
// entry, never beyond itself; in a shared folder only what the caller recognises goes.
class tst_Removal : public QObject
{
    Q_OBJECT

private slots:
    void aRemovalNeverFollowsALink_data()
    {
        QTest::addColumn<QString>("target"); // what the links point to: "folder", "file", "nothing"
        QTest::addColumn<bool>("atTheTop"); // the entry removed is the link itself, not a folder holding it
        // The link takes a folder's place between two steps of the removal: once it was found to
        // be a folder, before it is opened to be emptied.
        QTest::addColumn<bool>("swapped");
        for (const char *target : {"folder", "file", "nothing"}) {
            const char *link = qstrcmp(target, "folder") == 0 ? "a link to a folder"
                : qstrcmp(target, "file") == 0                ? "a link to a file"
                                                              : "a dangling link";
            for (const bool swapped : {false, true}) {
                const char *when = swapped ? ", swapped in while it is removed" : "";
                QTest::addRow("%s, removed itself%s", link, when) << QString::fromLatin1(target) << true << swapped;
                QTest::addRow("%s, in a folder removed%s", link, when)
                    << QString::fromLatin1(target) << false << swapped;
            }
        }
    }
    void aRemovalNeverFollowsALink()
    {
        QFETCH(QString, target);
        QFETCH(bool, atTheTop);
        QFETCH(bool, swapped);
        QTemporaryDir dir;
        const QString others = othersFolder(dir);
        const QString pointed = target == QLatin1String("folder") ? others
            : target == QLatin1String("file")                     ? others + QStringLiteral("/letter.txt")
                                                                  : dir.filePath(QStringLiteral("gone"));
        const QMap<QString, QString> before = test::fileTree(others);

        const QString removed = dir.filePath(QStringLiteral("Cache/Render/Jobs/x"));
        const QString planted = atTheTop ? removed : removed + QStringLiteral("/deeper/x");
        if (!atTheTop)
            QVERIFY(test::writeFile(removed + QStringLiteral("/motion.trf"), "work"));
        BeforeDescent swap;
        if (swapped) {
            // A folder of the program's own until the removal has looked at it.
            QVERIFY(test::writeFile(planted + QStringLiteral("/prepared.mkv"), "a clip"));
            swap = [&, done = false](const QString &folder) mutable {
                if (done || folder != planted)
                    return;
                done = true;
                QVERIFY(QDir().rename(planted, dir.filePath(QStringLiteral("moved away"))));
                QVERIFY(link(pointed, planted));
            };
        } else {
            QVERIFY(link(pointed, planted));
        }
        try {
            removeEntry(removed, swap);
        } catch (const FileError &error) {
            QFAIL(qPrintable(error.message()));
        }

        QCOMPARE(entryKind(removed), EntryKind::none);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Cache/Render/Jobs"))).isDir());
        QCOMPARE(test::treeChanges(before, test::fileTree(others), true), QStringList());
        if (swapped)
            QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("moved away/prepared.mkv"))));
        removeEntry(removed); // nothing there: fine
    }

    // The path above the entry is followed, as in any path: a cache the user moved elsewhere and
    // linked in its place is emptied where it lives, and the link stays.
    void aLinkAboveTheEntryIsWhereItLives()
    {
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath(QStringLiteral("BigDisk/Cache"));
        QVERIFY(test::writeFile(elsewhere + QStringLiteral("/Render/Segments/a.mkv"), "segment"));
        QVERIFY(link(elsewhere, dir.filePath(QStringLiteral("Project/Cache"))));
        removeEntry(dir.filePath(QStringLiteral("Project/Cache/Render")));
        QVERIFY(!QFileInfo::exists(elsewhere + QStringLiteral("/Render")));
        QCOMPARE(entryKind(dir.filePath(QStringLiteral("Project/Cache"))), EntryKind::link);
    }

    void onlyWhatTheCallerRecognisesGoes()
    {
        QTemporaryDir dir;
        const QString others = othersFolder(dir);
        const QMap<QString, QString> before = test::fileTree(others);
        const QString folder = dir.filePath(QStringLiteral("Preview"));
        QVERIFY(test::writeFile(folder + QStringLiteral("/ours.mp4"), "copy"));
        QVERIFY(test::writeFile(folder + QStringLiteral("/theirs.mp4"), "kept"));
        QVERIFY(test::writeFile(folder + QStringLiteral("/ours-folder/inside"), "work"));
        QVERIFY(link(others, folder + QStringLiteral("/ours-link")));
        QStringList told;
        removeOwnEntries(folder, [&told](const QString &name, EntryKind kind) {
            told.append(name + (kind == EntryKind::link ? QStringLiteral(" (link)") : QString()));
            return name.startsWith(QStringLiteral("ours"));
        });
        told.sort();
        QCOMPARE(told, (QStringList{"ours-folder", "ours-link (link)", "ours.mp4", "theirs.mp4"}));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"theirs.mp4"});
        QCOMPARE(test::treeChanges(before, test::fileTree(others), true), QStringList());
    }

    void aFolderThatIsALinkIsFollowedOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("followed");
        QTest::newRow("the place the user chose") << true;
        QTest::newRow("a folder only the program makes") << false;
    }
    void aFolderThatIsALinkIsFollowedOnlyWhenAsked()
    {
        QFETCH(bool, followed);
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(test::writeFile(elsewhere + QStringLiteral("/a.mkv"), "cache"));
        QVERIFY(link(elsewhere, dir.filePath(QStringLiteral("Segments"))));
        removeOwnEntries(
            dir.filePath(QStringLiteral("Segments")), [](const QString &, EntryKind) { return true; },
            followed ? FolderLink::followed : FolderLink::passedOver);
        QCOMPARE(QFileInfo::exists(elsewhere + QStringLiteral("/a.mkv")), !followed);
        QCOMPARE(entryKind(dir.filePath(QStringLiteral("Segments"))), EntryKind::link);
    }

    void anEmptyFolderGoesButNeverALink()
    {
        QTemporaryDir dir;
        const QString empty = dir.filePath(QStringLiteral("Jobs"));
        QVERIFY(QDir().mkpath(empty));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("target"))));
        QVERIFY(link(dir.filePath(QStringLiteral("target")), dir.filePath(QStringLiteral("link"))));
        removeEmptyFolder(empty);
        removeEmptyFolder(dir.filePath(QStringLiteral("link")));
        QCOMPARE(entryKind(empty), EntryKind::none);
        QCOMPARE(entryKind(dir.filePath(QStringLiteral("link"))), EntryKind::link);
        QCOMPARE(entryKind(dir.filePath(QStringLiteral("target"))), EntryKind::folder);
    }
};

QTEST_GUILESS_MAIN(tst_Removal)
#include "tst_Removal.moc"
