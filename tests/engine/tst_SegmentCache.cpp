/*
 * Checks the Pipeline's segment cache against real files in temporary folders: when a cached or
 * interrupted segment counts as a hit, how job segments are committed and kept by hard link or by
 * a copy within a size budget, and how resources and prepared files are placed. The helpers build
 * sparse files shaped like whole Matroska files, so that multi-gigabyte sizes cost no disk space.
 * They also write the key files beside job segments, set folder modification times to order
 * interrupted jobs, and collect the stage messages and progress fractions a Pipeline reports. Each
 * slot makes its own temporary folder and cache root, so no state carries over between slots.
 */
#include "engine/pipeline/Pipeline.h"
#include "model/FileError.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace kinoloom;

namespace {

// Two distinct 64-character keys, so that a segment left under one key can be shown not to match a
// lookup under the other.
const QString key = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
const QString otherKey = QStringLiteral("fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210");

// A file of `size` bytes that takes no disk space, in the form of a whole Matroska file: an empty
// EBML header, then a Segment that declares the rest of the file. `cutShort` declares more than
// is there, as in a file whose writing stopped at a full disk.
bool sizedFile(const QString &path, qint64 size, bool cutShort = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The head holds 10 bytes here, and the loop below appends 7 more, so the declared length
    // covers everything after a 17-byte head.
    QByteArray head = QByteArray::fromHex("1A45DFA380"
                                          "18538067"
                                          "01");
    // For a 2,000,000-byte file this gives 1,999,983, exactly the bytes that follow the head. With
    // cutShort it gives 2,000,983, which claims 1000 bytes the file does not hold.
    const qint64 declared = size - head.size() - 7 + (cutShort ? 1000 : 0);
    // Writes `declared` as 7 bytes, most significant first, taking shifts 48, 40 and so on down to
    // 0.
    for (int shift = 48; shift >= 0; shift -= 8)
        head.append(char((declared >> shift) & 0xff));
    QFile file(path);
    // Resizing after the 17-byte head pads the file to `size` without writing the rest.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(head) == head.size()
        && file.resize(size);
}

// Returns the inode of `path`, or 0 when stat fails. Equal inodes show that two paths are hard
// links to one file.
ino_t inode(const QString &path)
{
    struct stat attributes = {};
    return ::stat(QFile::encodeName(path).constData(), &attributes) == 0 ? attributes.st_ino : 0;
}

// Folders cannot be opened as files, so their times are set directly.
void setModified(const QString &path, const QDateTime &when)
{
    // The first entry leaves the access time as it is, and the second sets the modification time
    // to whole seconds.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(when.toSecsSinceEpoch()), 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A render job folder left by an earlier render, holding segment `index`.
QString leftSegment(const QString &base, const QString &folderName, int index, qint64 size,
                    const std::optional<QString> &segmentKey, bool cutShort = false)
{
    // Job folders live under `<base>/.KinoloomRender/<folderName>`.
    const QString directory = base + QStringLiteral("/.KinoloomRender/") + folderName;
    // An empty result tells the caller the file could not be made, and callers check it with
    // isEmpty.
    if (!sizedFile(Pipeline::jobSegmentFile(directory, index), size, cutShort))
        return {};
    // Without a key no key file is written, which covers the case of a job segment whose key is
    // unknown.
    if (segmentKey)
        test::writeFile(Pipeline::jobSegmentKeyFile(directory, index), segmentKey->toLatin1() + '\n');
    return directory;
}

// Collects what a Pipeline reports. Its lambdas capture `this`, so a Recorder must outlive every
// Pipeline and callback it hands out.
struct Recorder
{
    QList<QPair<QString, std::optional<double>>> updates;
    QList<double> progress;

    Pipeline pipeline(bool resume)
    {
        Pipeline result;
        // Only with this switch set does findSegment look into job folders left by earlier
        // renders.
        result.reuseInterruptedJobCache = resume;
        result.update = [this](const QString &stage, std::optional<double> fraction) {
            updates.append({stage, fraction});
        };
        return result;
    }
    std::function<void(double)> progressCallback()
    {
        return [this](double fraction) { progress.append(fraction); };
    }
};

// A folder on another file system than the temporary folder, so that hard links fail.
QString otherVolume()
{
    // Compares the device of the temporary folder with that of /dev/shm. It returns an empty
    // string when either stat fails or both are on one device, and callers then skip.
    struct stat tmp = {};
    struct stat shm = {};
    if (::stat(QFile::encodeName(QDir::tempPath()).constData(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0
        || tmp.st_dev == shm.st_dev)
        return {};
    return QStringLiteral("/dev/shm");
}

} // namespace

class tst_SegmentCache : public QObject
{
    Q_OBJECT

private slots:
    // A cache file counts as a hit only above 1,000,000 bytes and only when its declared length is
    // all there. Both boundary sizes and a truncated file are rows.
    void cacheHitNeedsMoreThanAMillionBytes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<bool>("hit");
        QTest::newRow("one byte more") << qint64(1'000'001) << false << true;
        QTest::newRow("exactly a million") << qint64(1'000'000) << false << false;
        QTest::newRow("empty") << qint64(0) << false << false;
        // A render would take it and report success with a film that freezes where it ends.
        QTest::newRow("large but cut short") << qint64(5'000'000) << true << false;
    }

    void cacheHitNeedsMoreThanAMillionBytes()
    {
        QFETCH(qint64, size);
        QFETCH(bool, cutShort);
        QFETCH(bool, hit);
        QTemporaryDir temp;
        const QString cacheRoot = Pipeline::cacheRoot(temp.path());
        const QString cacheFile = Pipeline::segmentCacheFile(cacheRoot, key);
        // Fixes the cache layout at `<cacheRoot>/Segments/<key>.mkv`.
        QCOMPARE(cacheFile, cacheRoot + QStringLiteral("/Segments/") + key + QStringLiteral(".mkv"));
        // An empty file is written directly, because sizedFile with size 0 would compute a
        // negative length and then truncate away its own head.
        if (size == 0)
            QVERIFY(test::writeFile(cacheFile, QByteArray()));
        else
            QVERIFY(sizedFile(cacheFile, size, cutShort));

        Recorder recorder;
        const Pipeline pipeline = recorder.pipeline(false);
        // Index 2 appears as "clip 3" in the message, because the stage text counts clips from
        // one.
        const std::optional<QString> found = pipeline.findSegment(key, cacheRoot, 2, QStringLiteral("Beach"),
                                                                  std::nullopt, recorder.progressCallback());
        if (hit) {
            QCOMPARE(found, std::optional<QString>(cacheFile));
            QCOMPARE(
                recorder.updates,
                (QList<QPair<QString, std::optional<double>>>{{QStringLiteral("Reusing cached clip 3 · Beach"), 1.0}}));
            QCOMPARE(recorder.progress, QList<double>{1.0});
        } else {
            QCOMPARE(found, std::nullopt);
            // A rejected cache file is deleted on lookup, not left in place.
            QVERIFY(!QFileInfo::exists(cacheFile)); // deleted, to be rendered again
            QVERIFY(recorder.updates.isEmpty());
            QVERIFY(recorder.progress.isEmpty());
        }
    }

    void lookupCreatesTheSegmentsFolder()
    {
        QTemporaryDir temp;
        const QString cacheRoot = Pipeline::cacheRoot(temp.path());
        // A first lookup on a fresh cache root misses, and it creates the Segments folder.
        QCOMPARE(Pipeline().findSegment(key, cacheRoot, 0, QStringLiteral("A"), std::nullopt), std::nullopt);
        QVERIFY(QFileInfo(cacheRoot + QStringLiteral("/Segments")).isDir());

        // A cache whose folder went meanwhile (its project moved or deleted during the render)
        // is not made again.
        QVERIFY(QDir(cacheRoot).removeRecursively());
        // Once the cache root itself is gone, lookup throws FileError instead of recreating it.
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 Pipeline().findSegment(key, cacheRoot, 0, QStringLiteral("A"), std::nullopt));
        QVERIFY(!QFileInfo::exists(cacheRoot));
    }

    void interruptedCopyIsNeverAHit()
    {
        QTemporaryDir temp;
        const QString cacheRoot = Pipeline::cacheRoot(temp.path());
        const QString cacheFile = Pipeline::segmentCacheFile(cacheRoot, key);
        // What a copy cut short leaves behind: the temporary file, full size or not.
        QVERIFY(sizedFile(cacheFile + QStringLiteral(".partial"), 5'000'000));
        // A leftover `.partial` file is never taken as the cache file, even when it is large
        // enough.
        QCOMPARE(Pipeline().findSegment(key, cacheRoot, 0, QStringLiteral("A"), std::nullopt), std::nullopt);
        QVERIFY(!QFileInfo::exists(cacheFile));

        // A failed copy leaves neither the destination nor its temporary file.
        const QString missing = temp.filePath(QStringLiteral("missing.mkv"));
        // A copy from a missing source throws FileError and leaves no file behind at the
        // destination.
        QVERIFY_THROWS_EXCEPTION(FileError, Pipeline::linkOrCopy(missing, cacheFile));
        QVERIFY(!QFileInfo::exists(cacheFile));
    }

    void persistLinksWhateverTheBudget()
    {
        QTemporaryDir temp;
        const QString cacheRoot = Pipeline::cacheRoot(temp.path());
        // A 13,000,000,000-byte file already in the cache puts it over the budget that
        // budgetAndMargin uses.
        QVERIFY(sizedFile(cacheRoot + QStringLiteral("/Prepared/huge.mkv"), 13'000'000'000)); // over budget
        const QString segment = temp.filePath(QStringLiteral(".KinoloomRender/JOB/segment-0.mkv"));
        QVERIFY(sizedFile(segment, 2'000'000));
        const QString cacheFile = Pipeline::segmentCacheFile(cacheRoot, key);
        QDir().mkpath(QFileInfo(cacheFile).absolutePath());
        // Over budget, the segment could not be kept by copying, yet persisting still succeeds,
        // because on one volume it is hard-linked and takes no extra space.
        QVERIFY(!Pipeline::canKeepCacheFile(segment, cacheRoot));
        QVERIFY(Pipeline::persistSegmentCache(segment, cacheFile, cacheRoot));
        QCOMPARE(inode(cacheFile), inode(segment));

        // Removing the job folder leaves the cache file whole.
        QVERIFY(QDir(temp.filePath(QStringLiteral(".KinoloomRender"))).removeRecursively());
        // The cache file keeps all 2,000,000 bytes after the job folder goes, since the link is a
        // second name for the same data.
        QCOMPARE(QFileInfo(cacheFile).size(), qint64(2'000'000));
    }

    void persistCopiesAcrossVolumesWithinTheBudget()
    {
        const QString volume = otherVolume();
        if (volume.isEmpty())
            QSKIP("no second file system to copy from");
        QTemporaryDir elsewhere(volume + QStringLiteral("/kinoloom-XXXXXX"));
        QVERIFY(elsewhere.isValid());
        QTemporaryDir temp;
        // A copy needs the free-space margin plus the file, so volumes with less than
        // 3,000,000,000 bytes available skip this test.
        if (QStorageInfo(temp.path()).bytesAvailable() < 3'000'000'000)
            QSKIP("the temporary folder's volume has less than the free-space margin");
        const QString cacheRoot = Pipeline::cacheRoot(temp.path());
        const QString cacheFile = Pipeline::segmentCacheFile(cacheRoot, key);
        QDir().mkpath(QFileInfo(cacheFile).absolutePath());
        const QString segment = elsewhere.filePath(QStringLiteral("segment-0.mkv"));
        QVERIFY(test::writeFile(segment, QByteArray(1'500'000, 's')));

        QVERIFY(Pipeline::persistSegmentCache(segment, cacheFile, cacheRoot));
        // Different inodes prove that this time the data was copied, not linked.
        QVERIFY(inode(cacheFile) != inode(segment));
        QCOMPARE(test::readFile(cacheFile), test::readFile(segment));
        QVERIFY(!QFileInfo::exists(cacheFile + QStringLiteral(".partial")));

        // Past the budget nothing is written.
        const QString secondFile = Pipeline::segmentCacheFile(cacheRoot, otherKey);
        // This file alone fills the cache to exactly the budget, so even the 1,500,000-byte
        // segment would exceed it. Its leading dot does not keep it out of the count.
        QVERIFY(sizedFile(cacheRoot + QStringLiteral("/Prepared/.hidden-huge.mkv"), 12'884'901'888));
        QVERIFY(!Pipeline::persistSegmentCache(segment, secondFile, cacheRoot));
        QVERIFY(!QFileInfo::exists(secondFile));
        QVERIFY(!QFileInfo::exists(secondFile + QStringLiteral(".partial")));

        // Preparation goes through the same copy.
        const QString prepared = cacheRoot + QStringLiteral("/Prepared/clip.mkv");
        // Preparing a file into the cache still copies while the budget is full, so the budget
        // limits only persisted segments.
        Pipeline::linkOrCopy(segment, prepared);
        QCOMPARE(test::readFile(prepared), test::readFile(segment));
    }

    void budgetAndMargin_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<qint64>("usedBytes");
        QTest::addColumn<bool>("fits");
        const qint64 margin = 2'147'483'648;
        const qint64 budget = 12'884'901'888;
        const qint64 size = 1'000'000'000;
        // Fits when free ≥ margin + size and used + size ≤ budget. Here free is 3,147,483,648 and
        // used is 11,884,901,888, both exactly at their limits, and the file fits.
        QTest::newRow("both exactly at the limit") << size << margin + size << budget - size << true;
        QTest::newRow("one byte too little free") << size << margin + size - 1 << budget - size << false;
        QTest::newRow("one byte over budget") << size << margin + size << budget - size + 1 << false;
        QTest::newRow("plenty") << size << qint64(100'000'000'000) << qint64(0) << true;
    }

    // Feeds the numbers straight to cacheFileFits, so the rule is tested without touching a disk.
    void budgetAndMargin()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, freeBytes);
        QFETCH(qint64, usedBytes);
        QFETCH(bool, fits);
        QCOMPARE(Pipeline::cacheFileFits(size, freeBytes, usedBytes), fits);
    }

    // The copy lands on the cache's volume, so a full volume under the file itself does not matter.
    void freeSpaceIsMeasuredWhereTheCopyGoes()
    {
        QTemporaryDir temp;
        const QString cacheRoot = Pipeline::cacheRoot(temp.path());
        if (QStorageInfo(temp.path()).bytesAvailable() < 3'000'000'000)
            QSKIP("the temporary folder's volume has less than the free-space margin");
        // /proc/self/status sits on a volume reporting no free space, yet the check passes,
        // because free space is read on the cache's volume.
        QVERIFY(Pipeline::canKeepCacheFile(QStringLiteral("/proc/self/status"), cacheRoot)); // procfs reports 0 free
        // A source that does not exist can never be kept.
        QVERIFY(!Pipeline::canKeepCacheFile(temp.filePath(QStringLiteral("missing.mkv")), cacheRoot));
        // A cache root that does not exist gives no volume to measure, so the check fails.
        QVERIFY(
            !Pipeline::canKeepCacheFile(QStringLiteral("/proc/self/status"), temp.filePath(QStringLiteral("nowhere"))));
    }

    void commitJobSegment()
    {
        QTemporaryDir temp;
        const QString job = Pipeline::renderJobFolder(temp.path());
        QCOMPARE(Pipeline::jobSegmentFile(job, 4), job + QStringLiteral("/segment-4.mkv"));
        // A job segment is rendered under a separate partial name and renamed only once finished,
        // so a half-written file never carries the final name.
        QVERIFY(Pipeline::jobSegmentPartialFile(job, 4) != Pipeline::jobSegmentFile(job, 4));

        // Without a finished partial file nothing is committed.
        QVERIFY_THROWS_EXCEPTION(FileError, Pipeline::commitJobSegment(job, 4, key));
        QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentFile(job, 4)));

        QVERIFY(sizedFile(Pipeline::jobSegmentPartialFile(job, 4), 2'000'000));
        // Commit moves the partial file to the final name, removes the partial, and writes the key
        // file beside it.
        Pipeline::commitJobSegment(job, 4, key);
        QCOMPARE(QFileInfo(Pipeline::jobSegmentFile(job, 4)).size(), qint64(2'000'000));
        QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentPartialFile(job, 4)));
        QCOMPARE(test::readFile(Pipeline::jobSegmentKeyFile(job, 4)).trimmed(), key.toLatin1());
    }

    // Reuse of an interrupted segment needs a key file equal to the lookup key, more than
    // 1,000,000 bytes, and a declared length that is all present.
    void interruptedReuseNeedsTheSameKey_data()
    {
        QTest::addColumn<std::optional<QString>>("leftKey");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<bool>("reused");
        QTest::newRow("same key") << std::optional<QString>(key) << qint64(2'000'000) << false << true;
        QTest::newRow("other key") << std::optional<QString>(otherKey) << qint64(2'000'000) << false << false;
        QTest::newRow("no key") << std::optional<QString>() << qint64(2'000'000) << false << false;
        QTest::newRow("same key, a million bytes")
            << std::optional<QString>(key) << qint64(1'000'000) << false << false;
        QTest::newRow("same key, cut short") << std::optional<QString>(key) << qint64(2'000'000) << true << false;
    }

    void interruptedReuseNeedsTheSameKey()
    {
        QFETCH(std::optional<QString>, leftKey);
        QFETCH(qint64, size);
        QFETCH(bool, cutShort);
        QFETCH(bool, reused);
        QTemporaryDir temp;
        const QString root = temp.path();
        const QString cacheRoot = Pipeline::cacheRoot(root);
        // Leaves segment 1 in job folder A under the project root, with the row's key, size and
        // truncation.
        const QString job = leftSegment(root, QStringLiteral("A"), 1, size, leftKey, cutShort);
        QVERIFY(!job.isEmpty());

        Recorder recorder;
        // With resume on, an interrupted segment that qualifies is returned in place of a render.
        const std::optional<QString> found = recorder.pipeline(true).findSegment(
            key, cacheRoot, 1, QStringLiteral("Dunes"), std::nullopt, recorder.progressCallback());
        if (reused) {
            QCOMPARE(found, std::optional<QString>(Pipeline::jobSegmentFile(job, 1)));
            // Only the last update is checked, since the lookup may report other stages before it.
            QCOMPARE(recorder.updates.last(),
                     qMakePair(QStringLiteral("Reusing interrupted clip 2 · Dunes"), std::optional<double>(1.0)));
            QCOMPARE(recorder.progress, QList<double>{1.0});
        } else {
            QCOMPARE(found, std::nullopt);
            QVERIFY(recorder.progress.isEmpty());
        }
        // Without the resume switch no job folder is looked at.
        QCOMPARE(recorder.pipeline(false).findSegment(key, cacheRoot, 1, QStringLiteral("Dunes"), std::nullopt),
                 std::nullopt);
    }

    void interruptedReuseSearchesBothPlacesNewestFirst()
    {
        QTemporaryDir temp;
        const QString root = temp.filePath(QStringLiteral("Project"));
        const QString film = temp.filePath(QStringLiteral("Films/Trip.mp4"));
        // Four job folders: OLD under the project and NEW beside the film, both with `key`, NEWEST
        // with `otherKey`, and PARTIAL holding only an unfinished partial file.
        const QString older = leftSegment(root, QStringLiteral("OLD"), 0, 2'000'000, key);
        const QString newer = leftSegment(temp.filePath(QStringLiteral("Films")), QStringLiteral("NEW"), 0, 3'000'000,
                                          key);
        const QString newest = leftSegment(root, QStringLiteral("NEWEST"), 0, 3'000'000, otherKey);
        const QString unfinished = root + QStringLiteral("/.KinoloomRender/PARTIAL");
        QVERIFY(sizedFile(Pipeline::jobSegmentPartialFile(unfinished, 0), 3'000'000));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Folder times, not file times, order the jobs, with PARTIAL the most recent and OLD the
        // oldest.
        setModified(older, now.addSecs(-300));
        setModified(newer, now.addSecs(-200));
        setModified(newest, now.addSecs(-100));
        setModified(unfinished, now);

        const Pipeline pipeline;
        // With a film given, the project root and the film's folder are both searched. NEW at −200
        // s beats OLD at −300 s, while NEWEST has the other key and PARTIAL has no committed
        // segment.
        QCOMPARE(pipeline.interruptedJobSegment(0, root, film, key),
                 std::optional<QString>(Pipeline::jobSegmentFile(newer, 0)));
        // Without a film only the project root is searched, so OLD is the one match.
        QCOMPARE(pipeline.interruptedJobSegment(0, root, std::nullopt, key),
                 std::optional<QString>(Pipeline::jobSegmentFile(older, 0)));
        // Under `otherKey` the newest folder matches even though it holds the smallest share of
        // nothing else, because only its key file agrees.
        QCOMPARE(pipeline.interruptedJobSegment(0, root, film, otherKey),
                 std::optional<QString>(Pipeline::jobSegmentFile(newest, 0)));
        // No folder holds segment 1, so there is no match.
        QCOMPARE(pipeline.interruptedJobSegment(1, root, film, key), std::nullopt);
        // A project root that does not exist gives no match rather than an error.
        QCOMPARE(pipeline.interruptedJobSegment(0, temp.filePath(QStringLiteral("nowhere")), std::nullopt, key),
                 std::nullopt);
    }

    void copyResourceReplacesAnEarlierFile()
    {
        QTemporaryDir temp;
        const QString first = temp.filePath(QStringLiteral("first.cube"));
        const QString second = temp.filePath(QStringLiteral("second.cube"));
        QVERIFY(test::writeFile(first, "first"));
        QVERIFY(test::writeFile(second, "second"));
        const QString job = temp.filePath(QStringLiteral("job"));
        QVERIFY(QDir().mkpath(job));
        // copyResource returns the name the resource has inside the job folder, and a second copy
        // under the same name replaces the first.
        QCOMPARE(Pipeline::copyResource(first, QStringLiteral("look.cube"), job), QStringLiteral("look.cube"));
        QCOMPARE(Pipeline::copyResource(second, QStringLiteral("look.cube"), job), QStringLiteral("look.cube"));
        QCOMPARE(test::readFile(job + QStringLiteral("/look.cube")), QByteArray("second"));
        // The source is left as it was by the copy.
        QCOMPARE(test::readFile(second), QByteArray("second"));
        // A missing source throws FileError.
        QVERIFY_THROWS_EXCEPTION(
            FileError,
            Pipeline::copyResource(temp.filePath(QStringLiteral("gone.cube")), QStringLiteral("look."), job));
    }

    void linkOrCopyLinksOnOneVolume()
    {
        QTemporaryDir temp;
        const QString source = temp.filePath(QStringLiteral("job/prepared.mkv"));
        QVERIFY(test::writeFile(source, "prepared"));
        const QString destination = temp.filePath(QStringLiteral("Prepared-key.mkv"));
        Pipeline::linkOrCopy(source, destination);
        // On one volume the destination is a hard link to the source, not a copy.
        QCOMPARE(inode(destination), inode(source));
        // An existing destination is replaced rather than failing.
        QVERIFY(test::writeFile(temp.filePath(QStringLiteral("job/again.mkv")), "again"));
        // Linking again onto an existing destination replaces it with the new source's contents.
        Pipeline::linkOrCopy(temp.filePath(QStringLiteral("job/again.mkv")), destination);
        QCOMPARE(test::readFile(destination), QByteArray("again"));
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(tst_SegmentCache)
#include "tst_SegmentCache.moc"
