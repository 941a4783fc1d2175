/*
 * Tests MemoryBudget's sizing of a render's memory through four static functions. cgroupRoom is
 * handed a temporary directory as the cgroup file system plus the text of a process's cgroup
 * membership, and must give the least room left under any limit along the group's path, or nothing
 * when no limit applies. usable joins the machine's available memory with that room and keeps a
 * margin. availableIn parses meminfo text, and runsWithin turns a budget and one run's peak into a
 * count of parallel runs.
 */
#include "engine/pipeline/segments/MemoryBudget.h"
#include "support/Numbers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace kinoloom;
using test::gibibyte;

namespace {

// One file of a cgroup fixture: `group` below the cgroup file system, the file's name, its text.
struct CgroupFile
{
    // Begins with a slash, because the test appends it straight to the temporary root's path.
    QString group;
    QString name;
    QByteArray text;
};

} // namespace

// Lets QTest::addColumn and QFETCH carry lists of CgroupFile and optional byte counts.
Q_DECLARE_METATYPE(CgroupFile)
Q_DECLARE_METATYPE(std::optional<qint64>)

class tst_MemoryBudget : public QObject
{
    Q_OBJECT

private slots:
    void cgroupRoomIsTheLeastLeftUnderEveryLimit_data();
    void cgroupRoomIsTheLeastLeftUnderEveryLimit();
    void theRenderKeepsAMarginOfWhatIsFree_data();
    void theRenderKeepsAMarginOfWhatIsFree();
    void memAvailableIsReadFromMeminfo();
    void runsAtOnceFitTheirPeaks_data();
    void runsAtOnceFitTheirPeaks();
};

void tst_MemoryBudget::cgroupRoomIsTheLeastLeftUnderEveryLimit_data()
{
    QTest::addColumn<QByteArray>("membership");
    QTest::addColumn<QList<CgroupFile>>("files");
    QTest::addColumn<std::optional<qint64>>("room");
    // Version 2 membership: one line with hierarchy 0 and an empty controller list, followed by
    // the group's path.
    const QByteArray app = "0::/user.slice/user-1000.slice/app.slice/kinoloom.scope\n";
    const QString scope = QStringLiteral("/user.slice/user-1000.slice/app.slice/kinoloom.scope");
    const QString userSlice = QStringLiteral("/user.slice/user-1000.slice");
    // Written with the kernel's trailing newline, while other rows write bare numbers, so the
    // parser must accept both.
    const QByteArray six = QByteArray::number(6 * gibibyte) + '\n';
    // "max" at every level means unlimited, so no room is reported at all rather than a huge one.
    QTest::newRow("no limit anywhere") << app
                                       << QList<CgroupFile>{{scope, QStringLiteral("memory.max"), "max\n"},
                                                            {scope, QStringLiteral("memory.current"), "1048576\n"},
                                                            {userSlice, QStringLiteral("memory.max"), "max\n"}}
                                       << std::optional<qint64>();
    // 6 GiB limit minus 1 GiB used leaves 5 GiB.
    QTest::newRow("a container of 6 GiB, 1 GiB used")
        << QByteArray("0::/docker/4f1c\n")
        << QList<CgroupFile>{{QStringLiteral("/docker/4f1c"), QStringLiteral("memory.max"), six},
                             {QStringLiteral("/docker/4f1c"), QStringLiteral("memory.current"),
                              QByteArray::number(gibibyte)}}
        << std::optional<qint64>(5 * gibibyte);
    // The walk continues upward past the own group and the file-less app.slice level: 4 GiB minus
    // 3 GiB at the user slice gives 1 GiB.
    QTest::newRow("the limit two groups above, the own group without")
        << app
        << QList<CgroupFile>{{scope, QStringLiteral("memory.max"), "max\n"},
                             {userSlice, QStringLiteral("memory.max"), QByteArray::number(4 * gibibyte)},
                             {userSlice, QStringLiteral("memory.current"), QByteArray::number(3 * gibibyte)}}
        << std::optional<qint64>(gibibyte);
    // The scope leaves 8 − 1 = 7 GiB and the user slice 6 − 4 = 2 GiB; the smaller, 2 GiB, wins.
    QTest::newRow("the tighter of two limits")
        << app
        << QList<CgroupFile>{{scope, QStringLiteral("memory.max"), QByteArray::number(8 * gibibyte)},
                             {scope, QStringLiteral("memory.current"), QByteArray::number(gibibyte)},
                             {userSlice, QStringLiteral("memory.max"), six},
                             {userSlice, QStringLiteral("memory.current"), QByteArray::number(4 * gibibyte)}}
        << std::optional<qint64>(2 * gibibyte);
    // Usage of 7 GiB over a 6 GiB limit clamps to 0 instead of going negative.
    QTest::newRow("more used than the limit")
        << app
        << QList<CgroupFile>{{scope, QStringLiteral("memory.max"), six},
                             {scope, QStringLiteral("memory.current"), QByteArray::number(7 * gibibyte)}}
        << std::optional<qint64>(0);
    // Without a usage file the usage counts as zero, so the whole 6 GiB is room.
    QTest::newRow("no memory.current: the limit whole")
        << app << QList<CgroupFile>{{scope, QStringLiteral("memory.max"), six}} << std::optional<qint64>(6 * gibibyte);
    // No files at all, not even the group's directory: no limit, not an error.
    QTest::newRow("the group's folder is missing") << app << QList<CgroupFile>{} << std::optional<qint64>();
    // A memory.max that is neither "max" nor a number is ignored like an absent one.
    QTest::newRow("an unreadable limit counts as none")
        << app << QList<CgroupFile>{{scope, QStringLiteral("memory.max"), "lots\n"}} << std::optional<qint64>();
    // Membership at the root with nothing written gives no room.
    QTest::newRow("the root group") << QByteArray("0::/\n") << QList<CgroupFile>{} << std::optional<qint64>();
    // Version 1: its memory hierarchy has a folder of its own; "no limit" is a huge number.
    const QString v1 = QStringLiteral("/memory/process_api/5647");
    // Several version 1 lines; only the one whose controllers include memory selects the path, and
    // its files sit below "/memory".
    const QByteArray v1Membership = "9:name=systemd:/\n4:memory:/process_api/5647\n1:cpu:/\n0::/\n";
    // The group leaves 6 − 1 = 5 GiB; the enormous value at the top of the hierarchy counts as no
    // limit and does not win.
    QTest::newRow("version 1, a limit of 6 GiB, 1 GiB used")
        << v1Membership
        << QList<CgroupFile>{{v1, QStringLiteral("memory.limit_in_bytes"), six},
                             {v1, QStringLiteral("memory.usage_in_bytes"), QByteArray::number(gibibyte)},
                             {QStringLiteral("/memory"), QStringLiteral("memory.limit_in_bytes"),
                              "9223372036854771712\n"}}
        << std::optional<qint64>(5 * gibibyte);
    // The enormous limit on the own group means unlimited even though usage is known.
    QTest::newRow("version 1 without a limit")
        << v1Membership
        << QList<CgroupFile>{{v1, QStringLiteral("memory.limit_in_bytes"), "9223372036854771712\n"},
                             {v1, QStringLiteral("memory.usage_in_bytes"), QByteArray::number(gibibyte)}}
        << std::optional<qint64>();
    // In a container the hierarchy is mounted at its own group, which /proc/self/cgroup names by
    // the host's path: the limit is at the top.
    QTest::newRow("version 1, a container's limit at the top")
        << QByteArray("11:memory:/docker/4f1c\n")
        << QList<CgroupFile>{{QStringLiteral("/memory"), QStringLiteral("memory.limit_in_bytes"), six},
                             {QStringLiteral("/memory"), QStringLiteral("memory.usage_in_bytes"),
                              QByteArray::number(2 * gibibyte)}}
        << std::optional<qint64>(4 * gibibyte);
    // A version 1 membership only looks below "/memory", so a memory.max at the bare path is never
    // read.
    QTest::newRow("version 1 files in version 2's place are not read")
        << QByteArray("4:memory:/process_api/5647\n")
        << QList<CgroupFile>{{QStringLiteral("/process_api/5647"), QStringLiteral("memory.max"), six}}
        << std::optional<qint64>();
    // The controller list "cpu,memory" still matches memory. Version 2 leaves 6 GiB with no usage,
    // version 1 leaves 3 GiB, and the result is 3 GiB.
    QTest::newRow("both versions: the tighter")
        << QByteArray("4:cpu,memory:/job\n0::/job\n")
        << QList<CgroupFile>{{QStringLiteral("/job"), QStringLiteral("memory.max"), six},
                             {QStringLiteral("/memory/job"), QStringLiteral("memory.limit_in_bytes"),
                              QByteArray::number(3 * gibibyte)}}
        << std::optional<qint64>(3 * gibibyte);
    // A path climbing out with ".." must give nothing, even though a limit waits at "/etc" inside
    // the fixture, where a path pinned at the root would land.
    QTest::newRow("a path out of the cgroup file system")
        << QByteArray("0::/../../etc\n")
        << QList<CgroupFile>{{QStringLiteral("/etc"), QStringLiteral("memory.max"), six}} << std::optional<qint64>();
    // "/memory" plus "/../etc" would clean to exactly the fixture's "/etc", so only a check that
    // the path stays inside the file system keeps this at nothing.
    QTest::newRow("a version 1 path out of the cgroup file system")
        << QByteArray("4:memory:/../etc\n")
        << QList<CgroupFile>{{QStringLiteral("/etc"), QStringLiteral("memory.limit_in_bytes"), six}}
        << std::optional<qint64>();
}

void tst_MemoryBudget::cgroupRoomIsTheLeastLeftUnderEveryLimit()
{
    QFETCH(QByteArray, membership);
    QFETCH(QList<CgroupFile>, files);
    QFETCH(std::optional<qint64>, room);
    // The directory and every fixture file are removed when it leaves scope at the end of the row.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // std::as_const keeps the range-for from detaching the implicitly shared QList.
    for (const CgroupFile &file : std::as_const(files)) {
        // mkpath also creates every level in between, so intermediate groups exist as empty
        // directories.
        QVERIFY(QDir().mkpath(root.path() + file.group));
        QFile out(root.path() + file.group + QLatin1Char('/') + file.name);
        // The QFile closes, and so flushes, when it is destroyed at the end of each iteration,
        // before cgroupRoom reads it.
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.text);
    }
    QCOMPARE(MemoryBudget::cgroupRoom(root.path(), membership), room);
}

void tst_MemoryBudget::theRenderKeepsAMarginOfWhatIsFree_data()
{
    QTest::addColumn<qint64>("available");
    QTest::addColumn<std::optional<qint64>>("cgroupRoom");
    QTest::addColumn<qint64>("usable");
    // No cgroup: 12 GiB less a 1.5 GiB margin leaves 10.5 GiB.
    QTest::newRow("a 16 GB laptop, 12 GiB available")
        << 12 * gibibyte << std::optional<qint64>() << 12 * gibibyte - 3 * gibibyte / 2;
    // At 5 GiB available the margin is 1 GiB, leaving 4 GiB, so the margin is not a fixed fraction
    // here.
    QTest::newRow("an 8 GB laptop, 5 GiB available") << 5 * gibibyte << std::optional<qint64>() << 4 * gibibyte;
    // The lesser of 60 GiB and 6 GiB, less 1 GiB, gives 5 GiB.
    QTest::newRow("a 6 GiB container on a 64 GB host")
        << 60 * gibibyte << std::optional<qint64>(6 * gibibyte) << 5 * gibibyte;
    QTest::newRow("a roomy cgroup on a small machine")
        << 5 * gibibyte << std::optional<qint64>(40 * gibibyte) << 4 * gibibyte;
    // Available memory 0 means unknown, so the cgroup's 6 GiB alone is used.
    QTest::newRow("a cgroup without the machine's figure")
        << qint64(0) << std::optional<qint64>(6 * gibibyte) << 5 * gibibyte;
    // When less is free than the margin the result is 1 byte, not 0, which is kept for "unknown".
    QTest::newRow("less free than the margin") << gibibyte / 2 << std::optional<qint64>() << qint64(1);
    QTest::newRow("a full cgroup") << 60 * gibibyte << std::optional<qint64>(0) << qint64(1);
    // Both figures unknown gives 0.
    QTest::newRow("unknown") << qint64(0) << std::optional<qint64>() << qint64(0);
}

void tst_MemoryBudget::theRenderKeepsAMarginOfWhatIsFree()
{
    QFETCH(qint64, available);
    QFETCH(std::optional<qint64>, cgroupRoom);
    QFETCH(qint64, usable);
    QCOMPARE(MemoryBudget::usable(available, cgroupRoom), usable);
}

void tst_MemoryBudget::memAvailableIsReadFromMeminfo()
{
    const QByteArray meminfo = "MemTotal:       24681472 kB\n"
                               "MemFree:        13374464 kB\n"
                               "MemAvailable:   20591616 kB\n"
                               "Buffers:          110592 kB\n";
    // Values are in kB: 20591616 × 1024 bytes.
    QCOMPARE(MemoryBudget::availableIn(meminfo), qint64(20591616) * 1024);
    // Kernels before 3.14 have no MemAvailable: unknown, not "nothing free".
    QCOMPARE(MemoryBudget::availableIn("MemTotal:       24681472 kB\nMemFree:        13374464 kB\n"), qint64(0));
    // Reads the running machine, so only a positive figure is required.
    QVERIFY(MemoryBudget::now() > 0);
}

void tst_MemoryBudget::runsAtOnceFitTheirPeaks_data()
{
    QTest::addColumn<qint64>("peak");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<int>("most");
    QTest::addColumn<int>("runs");
    // 10 GiB divided by 3 GiB rounds down to 3, below the 8 processors.
    QTest::newRow("three fit, eight processors") << 3 * gibibyte << 10 * gibibyte << 8 << 3;
    QTest::newRow("exactly two") << 3 * gibibyte << 6 * gibibyte << 8 << 2;
    // 10 GiB holds 20 runs of 0.5 GiB, but the count is capped at 4 processors.
    QTest::newRow("the processors are fewer") << gibibyte / 2 << 10 * gibibyte << 4 << 4;
    // 1 GiB holds no 3 GiB run, yet the floor is one run.
    QTest::newRow("none fits: one still goes") << 3 * gibibyte << gibibyte << 8 << 1;
    // A budget of 0 is unknown memory, so the processor count alone decides.
    QTest::newRow("unknown memory: the processors") << 3 * gibibyte << qint64(0) << 8 << 8;
}

void tst_MemoryBudget::runsAtOnceFitTheirPeaks()
{
    QFETCH(qint64, peak);
    QFETCH(qint64, budget);
    QFETCH(int, most);
    QFETCH(int, runs);
    QCOMPARE(MemoryBudget::runsWithin(peak, budget, most), runs);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_MemoryBudget)
#include "tst_MemoryBudget.moc"
