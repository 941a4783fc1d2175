#include "model/FileError.h"
#include "model/FileOperations.h"
#include "model/Removal.h"
#include "support/FailureText.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace kinoloom;

namespace {

// Runs `work` with writes limited to `bytes` per file. chmod does not stop root, and the tests
// may run as root: a write that fails for everybody is one that exceeds the file-size limit, as
// on a full disk.
template <typename Work>
QString failureWithFileSizeLimit(rlim_t bytes, Work work)
{
    struct rlimit original
    {
    };
    if (getrlimit(RLIMIT_FSIZE, &original) != 0)
        return QStringLiteral("getrlimit failed");
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = original;
    tight.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &tight);
    const QString failure = test::failureOf(work);
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);
    return failure;
}

} // namespace

class tst_FileOperations : public QObject
{
    Q_OBJECT

private slots:
    void writeReplacesTheFileAndLeavesNothingElse()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.txt");
        QVERIFY(test::writeFile(path, "old and longer"));
        writeFileAtomically(path, "new");
        QCOMPARE(test::readFile(path), QByteArray("new"));
        QCOMPARE(test::entries(dir.path()), QStringList{"list.txt"});
    }

    // A text smaller than a write buffer is the case that counts: a failure to write it shows
    // only when the buffer is flushed.
    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.txt");
        QVERIFY(test::writeFile(path, "old"));
        const QString failure = failureWithFileSizeLimit(
            64, [&] { writeFileAtomically(path, QByteArray(4096, 'x'), "save"); });
        QVERIFY2(failure.startsWith("Could not save") && failure.contains(path), qPrintable(failure));
        QCOMPARE(test::readFile(path), QByteArray("old"));
        QCOMPARE(test::entries(dir.path()), QStringList{"list.txt"});
    }

    void writeIntoAFileInsteadOfAFolderFails()
    {
        QTemporaryDir dir;
        QVERIFY(test::writeFile(dir.filePath("plain"), "x"));
        const QString path = dir.filePath("plain/list.txt");
        const QString failure = test::failureOf([&] { writeFileAtomically(path, "new"); });
        QVERIFY2(failure.startsWith("Could not write") && failure.contains(path), qPrintable(failure));
        QCOMPARE(test::readFile(dir.filePath("plain")), QByteArray("x"));
    }

    void renameReplacesOrNamesTheDestinationAndTheReason()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath("partial.mkv");
        const QString to = dir.filePath("segment.mkv");
        QVERIFY(test::writeFile(from, "new"));
        QVERIFY(test::writeFile(to, "old"));
        renameFile(from, to, "save");
        QCOMPARE(test::readFile(to), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(from));

        try {
            renameFile(from, to, "save");
            QFAIL("expected a FileError");
        } catch (const FileError &error) {
            QCOMPARE(error.path(), to);
            QCOMPARE(error.reason(), QStringLiteral("No such file or directory"));
        }
        QCOMPARE(test::readFile(to), QByteArray("new"));
    }

    void copyLeavesNoPartialFile()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("source.mkv");
        const QString destination = dir.filePath("Segments/copy.mkv");
        QVERIFY(test::writeFile(source, QByteArray(4096, 's')));
        QVERIFY(test::writeFile(destination, "old"));
        copyFileThroughTemporary(source, destination);
        QCOMPARE(test::readFile(destination), QByteArray(4096, 's'));

        // A copy cut short by a full disk leaves the old file and no partial one.
        QVERIFY(test::writeFile(destination, "old"));
        const QString failure = failureWithFileSizeLimit(64, [&] { copyFileThroughTemporary(source, destination); });
        QVERIFY2(failure.startsWith("Could not copy") && failure.contains(source), qPrintable(failure));
        QCOMPARE(test::readFile(destination), QByteArray("old"));
        QCOMPARE(test::entries(dir.filePath("Segments")), QStringList{"copy.mkv"});
    }

    void foldersAreMadeWithTheirParentsAndRemovedWhole()
    {
        QTemporaryDir dir;
        const QString nested = dir.filePath("a/b/c");
        createFolder(nested);
        createFolder(nested); // already there: fine
        QVERIFY(QFileInfo(nested).isDir());

        QVERIFY(test::writeFile(dir.filePath("plain"), "x"));
        for (const QString &path : {dir.filePath("plain"), dir.filePath("plain/below")}) {
            const QString failure = test::failureOf([&] { createFolder(path); });
            QVERIFY2(failure.startsWith("Could not create the folder") && failure.contains(path), qPrintable(failure));
        }

        QVERIFY(test::writeFile(dir.filePath("a/b/c/file"), "x"));
        removeEntry(dir.filePath("a"));
        removeEntry(dir.filePath("a")); // nothing there: fine
        QCOMPARE(test::entries(dir.path()), QStringList{"plain"});
    }

    // A render makes its folders below the project folder, never the folder itself: one moved or
    // deleted while the render ran is not set up again at its old place.
    void foldersWithinABaseNeverMakeTheBase()
    {
        QTemporaryDir dir;
        const QString project = dir.filePath("Project");
        QVERIFY(QDir().mkpath(project));
        createFolderWithin(project, project + "/Cache/Render/Segments");
        createFolderWithin(project, project + "/Cache/Render/Segments"); // already there: fine
        QVERIFY(QFileInfo(project + "/Cache/Render/Segments").isDir());
        createFolderWithin(project, project);
        QVERIFY(QDir(project).removeRecursively());

        for (const QString &path : {project + "/Cache/Render", project}) {
            const QString failure = test::failureOf([&] { createFolderWithin(project, path); });
            QVERIFY2(failure.startsWith("Could not create the folder") && failure.contains("is no longer there"),
                     qPrintable(failure));
        }
        QCOMPARE(test::entries(dir.path()), QStringList());
        QVERIFY(QDir().mkpath(project));
        QVERIFY(test::writeFile(project + "/Cache", "a file"));
        QVERIFY(test::failureOf([&] {
                    createFolderWithin(project, project + "/Cache/Render");
                }).contains("a file of that name exists"));
        // Elsewhere (an output folder the user chose) it is made with its parents.
        createFolderWithin(project, dir.filePath("Films/New"));
        QVERIFY(QFileInfo(dir.filePath("Films/New")).isDir());
    }

    // A write that ran out of space is told from other failures, in whatever words the system's
    // language gives for it, so that the user reads the disk-full sentence.
    void aFullDiskIsToldFromOtherFailures()
    {
        QFile full("/dev/full");
        if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            QSKIP("This system has no /dev/full.");
        QCOMPARE(full.write("key\n"), qint64(-1));
        QVERIFY(FileError("write", "segment-0.key", full.errorString()).diskFull());
        QVERIFY(FileError("write", "segment-0.key", systemReason(EDQUOT)).diskFull());
        QVERIFY(!FileError("write", "segment-0.key", systemReason(EACCES)).diskFull());
        // A file grown past its size limit is not a full disk.
        QVERIFY(!FileError("write", "segment-0.key", systemReason(EFBIG)).diskFull());
    }

    void jobFolderGoesOnlyAfterCompletedWork_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::newRow("completed: removed") << true;
        QTest::newRow("failed or cancelled: kept") << false;
    }
    void jobFolderGoesOnlyAfterCompletedWork()
    {
        QFETCH(bool, completed);
        QTemporaryDir dir;
        const QString job = dir.filePath("Jobs/1");
        QVERIFY(test::writeFile(job + "/motion.trf", "x"));
        try {
            JobFolderGuard guard(job);
            if (!completed)
                throw FileError("write", job, "disk full");
            guard.completed();
        } catch (const FileError &) {
        }
        QCOMPARE(QFileInfo::exists(job), !completed);
        QVERIFY(QFileInfo(dir.filePath("Jobs")).isDir());
    }
};

QTEST_GUILESS_MAIN(tst_FileOperations)
#include "tst_FileOperations.moc"
