#include "engine/pipeline/PartsPlan.h"
#include "engine/pipeline/segments/MemoryBudget.h"
#include "support/Numbers.h"

#include <QtTest>

#include <algorithm>

using namespace kinoloom;
using test::gibibyte;

Q_DECLARE_METATYPE(kinoloom::PartsPlan::Input)

namespace {

// The film a user makes most: six clips of 4 s, two hooks of 3 s dissolving into the first clip,
// the title card fading over the second and third (so they share a chunk), 1080p30.
PartsPlan::Input film(int processors)
{
    PartsPlan::Input input;
    for (int n = 0; n < 6; ++n)
        input.segments.append({QStringLiteral("clip %1 · clip-%2.mp4").arg(n + 1).arg(n), 4.0});
    for (int n = 6; n < 8; ++n)
        input.segments.append({QStringLiteral("clip %1 · hook-%2.mp4").arg(n + 1).arg(n - 6), 3.0});
    input.chunks = {{QStringLiteral("the hook opening"), {6, 7, 0}, 9.0, true},
                    {QStringLiteral("clips 2\u20133"), {1, 2}, 8.0, false},
                    {QStringLiteral("clip 4 · clip-3.mp4"), {3}, 4.0, false},
                    {QStringLiteral("clip 5 · clip-4.mp4"), {4}, 4.0, false},
                    {QStringLiteral("clip 6 · clip-5.mp4"), {5}, 4.0, false}};
    input.chunksFound = QList<bool>(input.chunks.size(), false);
    input.segmentsFound = QList<bool>(input.segments.size(), false);
    input.fps = 30;
    input.frame = QSize(1920, 1080);
    input.machine = {processors, 16 * gibibyte};
    return input;
}

// What the caches hold after the film was rendered once and then the segments of `changed`
// (and so the chunks they play in) were made anew.
PartsPlan::Input changed(PartsPlan::Input input, const QList<int> &changed)
{
    for (qsizetype c = 0; c < input.chunks.size(); ++c) {
        const QList<int> &members = input.chunks.at(c).segments;
        input.chunksFound[c] = std::none_of(members.cbegin(), members.cend(),
                                            [&](int n) { return changed.contains(n); });
    }
    for (qsizetype n = 0; n < input.segments.size(); ++n)
        input.segmentsFound[n] = !changed.contains(int(n));
    return input;
}

// A vertical Short: the two hooks as its clips, each a chunk of its own, no opening.
PartsPlan::Input verticalShort()
{
    PartsPlan::Input input = film(8);
    input.segments = {{QStringLiteral("clip 1 · hook-0.mp4"), 3.0}, {QStringLiteral("clip 2 · hook-1.mp4"), 3.0}};
    input.chunks = {{QStringLiteral("clip 1 · hook-0.mp4"), {0}, 3.0, false},
                    {QStringLiteral("clip 2 · hook-1.mp4"), {1}, 3.0, false}};
    input.chunksFound = {false, false};
    input.segmentsFound = {false, false};
    input.frame = QSize(1080, 1920);
    return input;
}

// The five-second preview of the first clip, whose segment the film takes up.
PartsPlan::Input preview()
{
    PartsPlan::Input input = film(8);
    input.keepsSegments = true;
    input.segments = {{QStringLiteral("clip 1 · clip-0.mp4"), 5.0}};
    input.chunks = {{QStringLiteral("clip 1 · clip-0.mp4"), {0}, 5.0, false}};
    input.chunksFound = {false};
    input.segmentsFound = {false};
    return input;
}

// Four clips of 4 s of `source`, each its own chunk, in a film of `frame` on `machine`: a
// segment's run writes its chunk too, the largest run a film has.
PartsPlan::Input cameraFilm(const RunMemory::Source &source, QSize frame, SegmentConcurrency::Machine machine)
{
    PartsPlan::Input input;
    for (int n = 0; n < 4; ++n) {
        input.segments.append({QStringLiteral("clip %1").arg(n + 1), 4.0, source});
        input.chunks.append({QStringLiteral("clip %1").arg(n + 1), {n}, 4.0, false});
    }
    input.chunksFound = QList<bool>(4, false);
    input.segmentsFound = QList<bool>(4, false);
    input.frame = frame;
    input.machine = machine;
    return input;
}

// Each run as "s4+c4 1p 2t" (segment 4 writing chunk 4 in its run, in one piece, on two
// threads), "s4>c4 1p 2t" (the same run keeping only the chunk) or "c1 4t" (chunk 1 made from its
// segments), numbered from 1, "o" marking the opening's.
QStringList runsOf(const PartsPlan &plan)
{
    QStringList runs;
    for (const PartsPlan::Run &run : plan.runs) {
        QString text = run.segment >= 0 ? QStringLiteral("s%1").arg(run.segment + 1) : QString();
        if (run.chunk >= 0)
            text += (text.isEmpty()        ? QStringLiteral("c%1")
                         : run.segmentKept ? QStringLiteral("+c%1")
                                           : QStringLiteral(">c%1"))
                        .arg(run.chunk + 1);
        if (run.opening)
            text += QLatin1Char('o');
        if (run.segment >= 0)
            text += QStringLiteral(" %1p").arg(run.pieces);
        runs.append(text + QStringLiteral(" %1t").arg(run.threads));
    }
    return runs;
}

QString sources(const QList<PartsPlan::Source> &list)
{
    QString text;
    for (PartsPlan::Source source : list)
        text += source == PartsPlan::Source::made ? QLatin1Char('m')
            : source == PartsPlan::Source::reused ? QLatin1Char('r')
                                                  : QLatin1Char('-');
    return text;
}

} // namespace

class tst_PartsPlan : public QObject
{
    Q_OBJECT

private slots:
    void planOfARender_data();
    void planOfARender();
    void theFilmEncodedInOneRunNeedsEverySegment();
    void thePlanReadsAsText();
    void aRunTakesTheProcessorsLeftWhenItStarts_data();
    void aRunTakesTheProcessorsLeftWhenItStarts();
    void theRunsAtOnceFitInTheMemory_data();
    void theRunsAtOnceFitInTheMemory();
    void anOpeningNeedsMoreWithEveryThread_data();
    void anOpeningNeedsMoreWithEveryThread();
};

void tst_PartsPlan::planOfARender_data()
{
    QTest::addColumn<PartsPlan::Input>("input");
    QTest::addColumn<QString>("segments"); // m: made, r: reused, -: not needed
    QTest::addColumn<QString>("chunks");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<int>("runsAtOnce");
    QTest::addColumn<int>("tasksAtOnce");

    // Cold: everything is made. The opening's chunk starts first, from its sources, and takes half
    // the machine; a chunk of one segment is written by that segment's run; a chunk of several
    // starts right after the last of them, not once every segment has started. The opening's
    // segments are not made at all.
    QTest::newRow("cold film, eight cores")
        << film(8) << "-mmmmm--"
        << "mmmmm"
        << QStringList{"c1o 4t", "s2 4p 1t", "s3 4p 1t", "c2 1t", "s4>c3 1p 1t", "s5>c4 1p 1t", "s6>c5 1p 1t"} << 8
        << 8;
    QTest::newRow("cold film, two cores")
        << film(2) << "-mmmmm--"
        << "mmmmm"
        << QStringList{"c1o 1t", "s2 1p 1t", "s3 1p 1t", "c2 1t", "s4>c3 1p 1t", "s5>c4 1p 1t", "s6>c5 1p 1t"} << 2
        << 3;
    // A hook changed: the opening's chunk is made from its sources first, before the longer clip
    // whose grade changed too.
    PartsPlan::Input hookAndClip = changed(film(2), {7, 3});
    hookAndClip.segments[3].seconds = 6.0;
    QTest::newRow("a hook and a longer clip changed, two cores")
        << hookAndClip << "---m----"
        << "mrmrr" << QStringList{"c1o 1t", "s4>c3 1p 1t"} << 2 << 3;
    // A chunk whose segments are all there already starts first.
    PartsPlan::Input chunkLost = changed(film(2), {5});
    chunkLost.chunksFound[1] = false;
    QTest::newRow("a shared chunk lost beside a changed clip")
        << chunkLost << "-rr--m--"
        << "rmrrm" << QStringList{"c2 1t", "s6>c5 1p 1t"} << 2 << 3;
    // One clip's grade changed: only its chunk is made, in one run with the whole machine, and
    // nothing else is even looked for. Pieces would keep the segment only to encode the chunk from
    // it afterwards, alone; asked for, they still do.
    QTest::newRow("one clip changed, eight cores") << changed(film(8), {4}) << "----m---"
                                                   << "rrrmr" << QStringList{"s5>c4 1p 0t"} << 8 << 2;
    QTest::newRow("one clip changed, two cores") << changed(film(2), {4}) << "----m---"
                                                 << "rrrmr" << QStringList{"s5>c4 1p 0t"} << 2 << 2;
    PartsPlan::Input piecesAsked = changed(film(8), {4});
    piecesAsked.piecesAsked = 4;
    QTest::newRow("one clip changed, pieces asked") << piecesAsked << "----m---"
                                                    << "rrrmr" << QStringList{"s5+c4 4p 3t"} << 8 << 2;
    // A clip in a chunk of two: its neighbour's segment is taken from the cache for the chunk,
    // which takes the threads of the runs it shares the machine with.
    QTest::newRow("one clip of a shared chunk changed") << changed(film(8), {2}) << "-rm-----"
                                                        << "rmrrr" << QStringList{"s3 4p 3t", "c2 2t"} << 8 << 3;
    QTest::newRow("unchanged") << changed(film(8), {}) << "--------"
                               << "rrrrr" << QStringList{} << 8 << 2;
    QTest::newRow("Short") << verticalShort() << "mm"
                           << "mm" << QStringList{"s1>c1 1p 4t", "s2>c2 1p 4t"} << 8 << 3;
    QTest::newRow("preview") << preview() << "m"
                             << "m" << QStringList{"s1+c1 4p 3t"} << 8 << 2;
    // No piece too small to be worth the start of its run: a small film's clip stays whole, and
    // its run keeps FFmpeg's own choice of threads.
    PartsPlan::Input small = preview();
    small.frame = QSize(320, 180);
    QTest::newRow("preview of a small film") << small << "m"
                                             << "m" << QStringList{"s1+c1 1p 0t"} << 8 << 2;
}

void tst_PartsPlan::planOfARender()
{
    QFETCH(PartsPlan::Input, input);
    QFETCH(QString, segments);
    QFETCH(QString, chunks);
    QFETCH(QStringList, runs);
    QFETCH(int, runsAtOnce);
    QFETCH(int, tasksAtOnce);
    const PartsPlan plan = PartsPlan::make(input);
    QCOMPARE(sources(plan.segments), segments);
    QCOMPARE(sources(plan.chunks), chunks);
    QCOMPARE(runsOf(plan), runs);
    QCOMPARE(plan.shares.runsAtOnce, runsAtOnce);
    QCOMPARE(plan.tasksAtOnce(), tasksAtOnce);
    // What is looked for in the caches is what a missing chunk needs.
    const QList<bool> needed = PartsPlan::segmentsNeeded(input);
    for (qsizetype n = 0; n < needed.size(); ++n)
        QCOMPARE(needed.at(n), plan.segments.at(n) != PartsPlan::Source::unneeded);
}

void tst_PartsPlan::theFilmEncodedInOneRunNeedsEverySegment()
{
    PartsPlan::Input input = film(8);
    input.inChunks = false;
    input.segmentsFound[3] = true;
    const PartsPlan plan = PartsPlan::make(input);
    QCOMPARE(sources(plan.segments), QStringLiteral("mmmrmmmm"));
    QVERIFY(plan.chunks.isEmpty());
    // No chunk, so no opening to start first: the longest first. Seven segments leave a run of
    // the eight free, so each is cut into pieces that fill the runs as they come free.
    QCOMPARE(runsOf(plan),
             (QStringList{"s1 4p 1t", "s2 4p 1t", "s3 4p 1t", "s5 4p 1t", "s6 4p 1t", "s7 4p 1t", "s8 4p 1t"}));
    QCOMPARE(plan.tasksAtOnce(), 7);
}

void tst_PartsPlan::thePlanReadsAsText()
{
    const PartsPlan plan = PartsPlan::make(changed(film(8), {2}));
    QCOMPARE(
        plan.describe(),
        QStringLiteral("8 segments, 5 chunks; 8 processors, 8 runs at once, 3 tasks under way at once\n"
                       "memory: up to 3064 MiB for the runs at once, of 16384 MiB the render may use\n"
                       "reused: chunks 1, 3, 4, 5\n"
                       "reused: segment 2\n"
                       "not needed: segments 1, 4, 5, 6, 7, 8\n"
                       "made, in the order they start:\n"
                       "  1. segment 3 (clip 3 · clip-2.mp4), 4.00 s, in 4 pieces, 3 threads, up to 502 MiB a piece\n"
                       "  2. chunk 2 (clips 2\u20133), 8.00 s, from segments 2, 3 once they are there, 2 threads or "
                       "more, up to 1057 MiB\n"
                       "beside them: the film's sound, mixed once, 1 thread\n"
                       "joined: chunks 1\u20135 in order, with the sound, without encoding again\n"));
    // A clip of a chunk of its own: the run says that it keeps only the chunk.
    const QString alone = PartsPlan::make(changed(film(8), {4})).describe();
    QVERIFY2(alone.contains(QStringLiteral("  1. segment 5 (clip 5 · clip-4.mp4), 4.00 s, in one run, FFmpeg's own "
                                           "threads, up to ")),
             qPrintable(alone));
    QVERIFY2(alone.contains(QStringLiteral(", writing only chunk 4 (the segment is not kept)\n")), qPrintable(alone));
    // The opening's chunk says what it reads.
    const QString cold = PartsPlan::make(film(8)).describe();
    QVERIFY2(cold.contains(QStringLiteral("  1. chunk 1 (the hook opening), 9.00 s, from the sources of segments 7, 8, "
                                          "1 in one run, 4 threads or more, up to ")),
             qPrintable(cold));
    QVERIFY2(cold.contains(QStringLiteral("not needed: segments 1, 7, 8\n")), qPrintable(cold));
}

void tst_PartsPlan::aRunTakesTheProcessorsLeftWhenItStarts_data()
{
    QTest::addColumn<PartsPlan::Input>("input");
    QTest::addColumn<QString>("run"); // as runsOf writes it
    QTest::addColumn<int>("going"); // runs going as it starts
    QTest::addColumn<int>("toStart"); // runs still to start after it
    QTest::addColumn<int>("threads");

    // While the runs fill the machine, each keeps its share.
    QTest::newRow("a clip among many") << film(8) << "s4>c3 1p 1t" << 0 << 8 << 1;
    QTest::newRow("the opening's chunk beside a clip, two cores") << film(2) << "c1o 1t" << 1 << 5 << 1;
    // Fewer go than the plan counted on: a run takes the share the finished ones left, and alone
    // the whole machine, not one thread beside an idle processor.
    QTest::newRow("the opening's chunk alone, two cores") << film(2) << "c1o 1t" << 0 << 0 << 0;
    QTest::newRow("the last clip alone, two cores") << film(2) << "s6>c5 1p 1t" << 0 << 0 << 0;
    QTest::newRow("the last clip beside another, eight cores") << film(8) << "s6>c5 1p 1t" << 1 << 0 << 4;
    QTest::newRow("the last chunk beside three, eight cores") << film(8) << "c2 1t" << 3 << 0 << 2;
    QTest::newRow("the opening's chunk keeps half the machine among many") << film(8) << "c1o 4t" << 5 << 2 << 4;
    // A segment's pieces keep their threads: they share the slots as they come free.
    QTest::newRow("a segment in pieces") << changed(film(8), {2}) << "s3 4p 3t" << 0 << 0 << 3;
}

void tst_PartsPlan::aRunTakesTheProcessorsLeftWhenItStarts()
{
    QFETCH(PartsPlan::Input, input);
    QFETCH(QString, run);
    QFETCH(int, going);
    QFETCH(int, toStart);
    QFETCH(int, threads);
    const PartsPlan plan = PartsPlan::make(input);
    const qsizetype at = runsOf(plan).indexOf(run);
    QVERIFY2(at >= 0, qPrintable(runsOf(plan).join(QStringLiteral(", "))));
    QCOMPARE(plan.threadsAtStart(plan.runs.at(at), going, toStart), threads);
}

void tst_PartsPlan::theRunsAtOnceFitInTheMemory_data()
{
    QTest::addColumn<PartsPlan::Input>("input");
    QTest::addColumn<int>("runsAtOnce");
    const struct
    {
        const char *name;
        SegmentConcurrency::Machine machine;
    } machines[] = {
        {"a 16 GB laptop", {8, MemoryBudget::usable(12 * gibibyte, std::nullopt)}},
        {"an 8 GB laptop", {4, MemoryBudget::usable(5 * gibibyte, std::nullopt)}},
        {"a 6 GiB container on a 64 GB host", {16, MemoryBudget::usable(60 * gibibyte, 6 * gibibyte)}},
        {"a 24 GB machine with 20 GiB free", {8, MemoryBudget::usable(20 * gibibyte, std::nullopt)}},
        {"unknown memory", {8, 0}},
    };
    const QSize hd(1920, 1080);
    const QSize uhd(3840, 2160);
    const struct
    {
        const char *name;
        RunMemory::Source source;
        QSize frame;
    } cameras[] = {
        {"1080p H.264", {hd, false}, hd},
        {"4K H.264", {uhd, false}, uhd},
        {"4K HEVC 10-bit", {uhd, true}, uhd},
        {"4K ProRes 422 HQ", {uhd, true}, uhd},
    };
    // Runs at once, a machine a line, the cameras in the order above: each clip's run writing only
    // its chunk, and writing its segment beside it (pieces asked for), which holds more.
    const int alone[][4] = {
        {8, 3, 3, 3}, // 16 GB laptop
        {3, 1, 1, 1}, // 8 GB laptop
        {4, 1, 1, 1}, // 6 GiB container
        {8, 6, 6, 6}, // 20 GiB free
        {8, 8, 8, 8}, // unknown
    };
    const int withSegment[][4] = {
        {7, 2, 2, 2}, // 16 GB laptop
        {2, 1, 1, 1}, // 8 GB laptop
        {3, 1, 1, 1}, // 6 GiB container
        {8, 4, 3, 3}, // 20 GiB free
        {8, 8, 8, 8}, // unknown
    };
    const int opening[][4] = {
        {8, 2, 2, 2}, // 16 GB laptop
        {3, 1, 1, 1}, // 8 GB laptop
        {3, 1, 1, 1}, // 6 GiB container
        {8, 4, 4, 4}, // 20 GiB free
        {8, 8, 8, 8}, // unknown
    };
    for (size_t m = 0; m < std::size(machines); ++m) {
        for (size_t c = 0; c < std::size(cameras); ++c) {
            const PartsPlan::Input film = cameraFilm(cameras[c].source, cameras[c].frame, machines[m].machine);
            QTest::addRow("%s, %s", machines[m].name, cameras[c].name) << film << alone[m][c];
            PartsPlan::Input keeping = film;
            keeping.piecesAsked = 1;
            QTest::addRow("%s, %s, the segment kept", machines[m].name, cameras[c].name)
                << keeping << withSegment[m][c];
            // The opening made from its sources holds both sides of its dissolve: the largest run.
            PartsPlan::Input opened = film;
            opened.segments.append({QStringLiteral("clip 5"), 4.0, cameras[c].source});
            opened.chunks[0] = {QStringLiteral("the hook opening"), {4, 0}, 6.0, true};
            opened.segmentsFound.append(false);
            QTest::addRow("%s, %s, opened by a hook", machines[m].name, cameras[c].name) << opened << opening[m][c];
        }
    }
}

void tst_PartsPlan::theRunsAtOnceFitInTheMemory()
{
    QFETCH(PartsPlan::Input, input);
    QFETCH(int, runsAtOnce);
    const PartsPlan plan = PartsPlan::make(input);
    QCOMPARE(plan.shares.runsAtOnce, runsAtOnce);
    QCOMPARE(plan.memoryBudget, input.machine.memory);
    // Whatever runs go together hold no more than the render may use; one always goes.
    if (input.machine.memory > 0 && plan.shares.runsAtOnce > 1)
        QVERIFY2(plan.memoryTogether <= input.machine.memory,
                 qPrintable(QStringLiteral("%1 of %2 bytes").arg(plan.memoryTogether).arg(input.machine.memory)));
    for (const PartsPlan::Run &run : plan.runs) {
        QVERIFY(run.memory > 0);
        QVERIFY(run.memory <= plan.shares.runMemory || plan.shares.runMemory == 0);
    }
}

void tst_PartsPlan::anOpeningNeedsMoreWithEveryThread_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<bool>("deep");
    QTest::newRow("4K, 8-bit") << QSize(3840, 2160) << false;
    QTest::newRow("4K, 10-bit") << QSize(3840, 2160) << true;
    QTest::newRow("1080p") << QSize(1920, 1080) << false;
}

// A hook opening holds a chunk made from its largest source and the dissolve's frames beside it:
// on a machine of many processors its figure keeps growing with its threads, and never falls
// below that chunk's alone.
void tst_PartsPlan::anOpeningNeedsMoreWithEveryThread()
{
    QFETCH(QSize, frame);
    QFETCH(bool, deep);
    const RunMemory::Source source{frame, deep};
    qint64 before = 0;
    for (int threads = 1; threads <= 96; ++threads) {
        const qint64 opening = RunMemory::opening({source, source}, frame, threads, 96);
        QVERIFY2(opening > before, qPrintable(QStringLiteral("%1 threads").arg(threads)));
        QVERIFY2(opening >= RunMemory::chunkAlone(source, frame, threads, 96),
                 qPrintable(QStringLiteral("%1 threads").arg(threads)));
        before = opening;
    }
}

QTEST_APPLESS_MAIN(tst_PartsPlan)
#include "tst_PartsPlan.moc"
