/*
 * Tests `copyFile(source, destination, check)`. The copy runs in chunks and calls `check` before
 * every read. The destination gets the source's bytes and permissions and appears only under its
 * final name. Refusals throw a `FileError` whose path is the source, and a `CancellationError`
 * thrown by `check` propagates and leaves no file behind. The expected check counts and the
 * pattern bytes both assume chunks of `chunkSize`.
 */
#include "engine/media/FileCopy.h"
#include "model/CancellationError.h"
#include "model/FileError.h"
#include "support/EnforcedPermissions.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kinoloom;

namespace {

// 1 MiB, the chunk length that the check counts below assume `copyFile` reads at a time.
constexpr qsizetype chunkSize = 1 << 20;

// Bytes that differ from chunk to chunk, so that a chunk written twice or skipped shows.
QByteArray pattern(qsizetype size)
{
    // 7 × 2^20 is a multiple of 256, so byte i of chunk k is (7i + k) mod 256. For example, offset
    // 0 holds 0 in the first chunk and 1 in the second.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / chunkSize) & 0xff);
    return bytes;
}

} // namespace

class tst_FileCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The counts follow from the chunk reads plus the final read that finds the end. Exactly one
    // chunk gives 1 + 1 = 2, one byte more gives 2 + 1 = 3, and 3 chunks + 17 bytes gives 4 + 1 =
    // 5.
    void copiesEveryByteUnderTheFinalNameOnly_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("checks");
        // One check before every read, the read that finds the end included.
        QTest::newRow("empty") << qsizetype(0) << 1;
        QTest::newRow("less than a chunk") << qsizetype(1000) << 2;
        QTest::newRow("exactly one chunk") << chunkSize << 2;
        QTest::newRow("one byte past a chunk") << chunkSize + 1 << 3;
        QTest::newRow("several chunks") << 3 * chunkSize + 17 << 5;
    }
    // The source is made read-only, for owner and group, so the permission comparison shows that
    // its mode is carried over. The listing of `Media` must hold only the final name, so no
    // temporary or partial file may remain.
    void copiesEveryByteUnderTheFinalNameOnly()
    {
        QFETCH(qsizetype, size);
        QFETCH(int, checks);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Clip.MOV"));
        QVERIFY(test::writeFile(source, pattern(size)));
        QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup));
        QDir(dir.path()).mkdir(QStringLiteral("Media"));
        const QString destination = dir.filePath(QStringLiteral("Media/copy.MOV"));
        int seen = 0;
        copyFile(source, destination, [&seen] { ++seen; });
        QCOMPARE(test::readFile(destination), pattern(size));
        QCOMPARE(seen, checks);
        QCOMPARE(test::entries(dir.filePath(QStringLiteral("Media"))), QStringList{QStringLiteral("copy.MOV")});
        QCOMPARE(QFile::permissions(destination), QFile::permissions(source));
    }

    // With four chunks the checks run 1 to 5. Check 5 comes after all data has been written, just
    // before the read that finds the end, and still no file may remain.
    void cancelBetweenChunksLeavesNoFile_data()
    {
        QTest::addColumn<int>("cancelAtCheck");
        QTest::newRow("before the first chunk") << 1;
        QTest::newRow("after two chunks") << 3;
        QTest::newRow("before the end is read") << 5;
    }
    void cancelBetweenChunksLeavesNoFile()
    {
        QFETCH(int, cancelAtCheck);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("big.mp4"));
        QVERIFY(test::writeFile(source, pattern(4 * chunkSize)));
        QDir(dir.path()).mkdir(QStringLiteral("Media"));
        int seen = 0;
        auto check = [&seen, cancelAtCheck] {
            if (++seen == cancelAtCheck)
                throw CancellationError();
        };
        QVERIFY_THROWS_EXCEPTION(CancellationError,
                                 copyFile(source, dir.filePath(QStringLiteral("Media/big.mp4")), check));
        QCOMPARE(test::entries(dir.filePath(QStringLiteral("Media"))), QStringList());
        // Cancelling must leave the source untouched.
        QCOMPARE(test::readFile(source), pattern(4 * chunkSize));
    }

    // Each refusal must name the source in `FileError::path`, even when it is the destination that
    // is already taken or unwritable.
    void refusalsNameTheSourceAndLeaveNoPartialFile()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(test::writeFile(source, pattern(1000)));
        const QString media = dir.filePath(QStringLiteral("Media"));
        QDir(dir.path()).mkdir(QStringLiteral("Media"));

        // A file already there is not replaced.
        const QString taken = media + QStringLiteral("/taken.mp4");
        QVERIFY(test::writeFile(taken, "keep"));
        try {
            copyFile(source, taken, {});
            QFAIL("the copy replaced an existing file");
        } catch (const FileError &error) {
            QCOMPARE(error.path(), source);
        }
        // The existing file keeps its contents, and no second entry such as a partial copy may
        // appear beside it.
        QCOMPARE(test::readFile(taken), QByteArray("keep"));
        QCOMPARE(test::entries(media), QStringList{QStringLiteral("taken.mp4")});

        // A missing source.
        const QString missing = dir.filePath(QStringLiteral("missing.mp4"));
        try {
            copyFile(missing, media + QStringLiteral("/new.mp4"), {});
            QFAIL("a missing source was copied");
        } catch (const FileError &error) {
            QCOMPARE(error.path(), missing);
        }

        // A folder that cannot be written.
        const QString locked = dir.filePath(QStringLiteral("Locked"));
        QDir(dir.path()).mkdir(QStringLiteral("Locked"));
        // The folder keeps read and search permission but loses write permission, so a file cannot
        // be created in it.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        {
            const test::EnforcedPermissions enforced;
            // The throw is only required when `active()` reports that permission bits are enforced
            // for this process.
            if (enforced.active())
                QVERIFY_THROWS_EXCEPTION(FileError, copyFile(source, locked + QStringLiteral("/new.mp4"), {}));
        }
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The checks run after write permission is restored, and the folder must be empty whether
        // or not the refusal was enforced.
        QCOMPARE(test::entries(locked), QStringList());
        QCOMPARE(test::entries(media), QStringList{QStringLiteral("taken.mp4")});
    }
};

// Creates a `QCoreApplication` with no GUI and runs each private slot. The `moc` include is
// required for the `Q_OBJECT` class declared in this `.cpp` file.
QTEST_GUILESS_MAIN(tst_FileCopy)
#include "tst_FileCopy.moc"
