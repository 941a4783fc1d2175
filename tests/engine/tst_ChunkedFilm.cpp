#include "engine/media/MediaService.h"
#include "engine/media/OutputColour.h"
#include "engine/media/ThumbnailCommand.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/assembly/AssemblyTimeline.h"
#include "engine/pipeline/chunks/FilmChunks.h"
#include "engine/pipeline/segments/SegmentArguments.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioError.h"
#include "model/StudioProject.h"
#include "support/Explained.h"
#include "support/MediaFacts.h"
#include "support/MediaFixtures.h"
#include "support/OneRunRender.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace kinoloom;

namespace {

// The time of every picture of `path` as shown, in order.
QStringList pictureTimes(const QString &path)
{
    const QByteArray out = test::toolOutput(QStringLiteral("ffprobe"),
                                            {QStringLiteral("-v"), QStringLiteral("error"),
                                             QStringLiteral("-select_streams"), QStringLiteral("v"),
                                             QStringLiteral("-show_entries"), QStringLiteral("frame=pts_time"),
                                             QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    QStringList times;
    // A frame with side data (an encoder's own notes) has more fields after its time.
    for (const QString &line : QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        times.append(line.section(QLatin1Char(','), 0, 0));
    return times;
}

// Every sample of the sound of `path`, decoded.
QByteArray sound(const QString &path)
{
    return test::toolOutput(QStringLiteral("ffmpeg"),
                            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                             QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-f"),
                             QStringLiteral("s32le"), QStringLiteral("-")});
}

// The PSNR of every frame of `film` against the same frame of `reference`, both taken to the
// film's 4:2:0. The frames are paired in the order they come: Matroska keeps their times in
// milliseconds, which the filter would otherwise pair a frame apart now and then.
QList<double> framePsnr(const QString &film, const QString &reference)
{
    const QByteArray out = test::toolOutput(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), film, QStringLiteral("-i"), reference,
         QStringLiteral("-lavfi"),
         QStringLiteral("[0:v]settb=AVTB,setpts=N,format=yuv420p[a];[1:v]settb=AVTB,setpts=N,format=yuv420p[b];"
                        "[a][b]psnr=stats_file=-"),
         QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    QList<double> values;
    for (const QByteArray &line : out.split('\n')) {
        const qsizetype at = line.indexOf("psnr_avg:");
        if (at < 0)
            continue;
        const QByteArray value = line.mid(at + 9).split(' ').constFirst();
        // Identical frames have no error at all.
        values.append(value == "inf" ? 100.0 : value.toDouble());
    }
    return values;
}

// How far apart two pictures of one size are: the mean difference of their red, green and blue
// values, from 0 to 255 (infinity for pictures of other sizes).
double meanDifference(const QImage &a, const QImage &b)
{
    if (a.isNull() || a.size() != b.size())
        return std::numeric_limits<double>::infinity();
    const QImage first = a.convertToFormat(QImage::Format_RGB888);
    const QImage second = b.convertToFormat(QImage::Format_RGB888);
    qint64 sum = 0;
    for (int y = 0; y < first.height(); ++y) {
        const uchar *p = first.constScanLine(y);
        const uchar *q = second.constScanLine(y);
        for (int x = 0; x < first.width() * 3; ++x)
            sum += std::abs(int(p[x]) - int(q[x]));
    }
    return double(sum) / (double(first.width()) * first.height() * 3);
}

MediaAsset movie(const QString &path, const QString &name, double start, double end, ClipRole role)
{
    MediaAsset clip = MediaAsset::create(path, name, 2.0, 320, 180, 30, true, false);
    clip.clipStart = start;
    clip.clipEnd = end;
    clip.role = role;
    return clip;
}

} // namespace

// A film encoded in chunks is the film encoded in one run: the same frames at the same times,
// the same sound to the sample, no error when decoded, and each picture as close to what was
// composited as the single encode's, also where one chunk meets the next.
class tst_ChunkedFilm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theSamePicturesAtTheSameTimes();
    void theSameSound();
    void itDecodesWithoutError();
    void everyFrameIsAsCloseToTheCompositeAsTheSingleEncode();
    void thumbnailsAreTheFilmsPictures();
    void thumbnailsComeFromTheCacheWhereTheirChunksDo();
    void theMixedSoundComesFromTheCacheWhileItIsTheSame();
    void anUnchangedExportCopiesTheFilmDeliveredBefore_data();
    void anUnchangedExportCopiesTheFilmDeliveredBefore();
    void aChunkMadeFromItsSegmentIsTheOneItsRunMade();
    void segmentsInTheFilmsPixelsKeepItsColours();
    void aClipCutShortFailsTheFilmWhereOnlyItsChunkIsWritten_data();
    void aClipCutShortFailsTheFilmWhereOnlyItsChunkIsWritten();

private:
    ExportRecord render(const StudioProject &project, ExportCodec codec, bool inChunks);

    QTemporaryDir m_media;
    QTemporaryDir m_root;
    StudioProject m_project;
    ExportRecord m_losslessRecord;
    QString m_lossless; // the composite, lossless
    QString m_single; // encoded in one run
    QString m_chunked;
    ExportRecord m_chunkedRecord;
    QList<FilmChunk> m_chunks;
    AssemblyTimeline m_timeline;
    QList<qint64> m_boundaries; // the first frame of every chunk but the first
};

ExportRecord tst_ChunkedFilm::render(const StudioProject &project, ExportCodec codec, bool inChunks)
{
    const Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
    StudioProject film = project;
    film.settings.exportCodec = codec;
    return test::explained([&] {
        return inChunks ? pipeline.render(film, m_root.path(), false, false, QSize(320, 180))
                        : test::renderInOneRun(pipeline, film, m_root.path(), false, false, QSize(320, 180));
    });
}

void tst_ChunkedFilm::initTestCase()
{
    const test::MediaFixtures fixtures(m_media.path());
    const QString clip = fixtures.clip();
    QVERIFY(!clip.isEmpty());
    StudioProject &project = m_project;
    // Hooks dissolving into the first clip, then clips of unequal lengths and a still, under the
    // title card and its fades, and clips after the card.
    project.assets = {movie(clip, QStringLiteral("a.mp4"), 0, 1.6, ClipRole::main),
                      movie(clip, QStringLiteral("b.mp4"), 0.3, 2.0, ClipRole::main),
                      MediaAsset::create(fixtures.still(), QStringLiteral("still.png"), 0, 320, 180, 0, false, true),
                      movie(clip, QStringLiteral("c.mp4"), 0.1, 1.3, ClipRole::main),
                      movie(clip, QStringLiteral("hook.mp4"), 0, 2.0, ClipRole::hook),
                      movie(clip, QStringLiteral("d.mp4"), 0, 2.0, ClipRole::main),
                      movie(clip, QStringLiteral("e.mp4"), 0.2, 1.9, ClipRole::main),
                      movie(clip, QStringLiteral("f.mp4"), 0, 1.5, ClipRole::main)};
    project.assets[2].role = ClipRole::main;
    ProcessingSettings &settings = project.settings;
    settings.title = QStringLiteral("Chunks");
    settings.subtitle = QStringLiteral("joined");
    settings.music = fixtures.audioOnly();
    settings.stillDuration = 3;
    settings.includeHooks = true;
    settings.softwareEncoding = true;
    settings.contrast = 1.1;
    settings.stylishLUT = fixtures.lut();
    settings.lutStrength = 60;
    settings.setGradeToAll(true);

    m_losslessRecord = render(project, ExportCodec::ffv1, true);
    m_lossless = m_losslessRecord.path;
    m_single = render(project, ExportCodec::h264, false).path;
    m_chunkedRecord = render(project, ExportCodec::h264, true);
    m_chunked = m_chunkedRecord.path;

    const QList<qint64> clips = AssemblyTimeline::clipLengths(project.sequence(), settings,
                                                              AssemblyTimeline::Output::film, 0);
    const QList<qint64> hooks = AssemblyTimeline::openingHookLengths({project.assets[4]}, FrameRate(30));
    m_timeline = AssemblyTimeline::make(clips, hooks, FrameRate(30), false);
    m_chunks = FilmChunks::plan(clips, hooks, m_timeline, true);
    for (qsizetype c = 1; c < m_chunks.size(); ++c)
        m_boundaries.append(m_chunks[c].firstFrame);
    QVERIFY2(m_boundaries.size() >= 2, "the film is in chunks");
    QVERIFY2(!m_chunks.constLast().showsTitles, "the last chunk comes after the card");
}

void tst_ChunkedFilm::theSamePicturesAtTheSameTimes()
{
    const QStringList times = pictureTimes(m_single);
    QVERIFY(times.size() > 150);
    QCOMPARE(pictureTimes(m_chunked), times);
    QCOMPARE(test::inspectMedia(m_chunked).videoFrames, test::inspectMedia(m_single).videoFrames);
}

void tst_ChunkedFilm::theSameSound()
{
    const QByteArray single = sound(m_single);
    QVERIFY(single.size() > 48000 * 2 * 4 * 5);
    QVERIFY(sound(m_chunked) == single);
}

void tst_ChunkedFilm::itDecodesWithoutError()
{
    QCOMPARE(test::decodingErrors(m_chunked), QString());
}

void tst_ChunkedFilm::everyFrameIsAsCloseToTheCompositeAsTheSingleEncode()
{
    const QList<double> single = framePsnr(m_single, m_lossless);
    const QList<double> chunked = framePsnr(m_chunked, m_lossless);
    QVERIFY(single.size() > 150);
    QCOMPARE(chunked.size(), single.size());
    QStringList worse;
    double sumSingle = 0;
    double sumChunked = 0;
    double furthest = -100;
    for (qsizetype n = 0; n < single.size(); ++n) {
        sumSingle += single[n];
        sumChunked += chunked[n];
        furthest = std::max(furthest, single[n] - chunked[n]);
        if (chunked[n] < single[n] - 1.0)
            worse << QStringLiteral("frame %1: %2 dB against %3 dB").arg(n).arg(chunked[n]).arg(single[n]);
    }
    qInfo("mean PSNR %.2f dB in chunks, %.2f dB in one run; at most %.2f dB below it", sumChunked / chunked.size(),
          sumSingle / single.size(), furthest);
    QVERIFY2(worse.isEmpty(), qPrintable(worse.join(QStringLiteral("; "))));
    // Where one chunk meets the next (a cut between clips, where any encode's quality moves), the
    // frames on either side dip below their neighbours no more than 2 dB further than they do in
    // the single encode.
    const auto dip = [](const QList<double> &film, qint64 boundary, qint64 frame) {
        double around = 0;
        int counted = 0;
        for (qint64 n = boundary - 6; n < boundary + 6; ++n) {
            if (n >= 0 && n < film.size() && (n < boundary - 1 || n > boundary)) {
                around += film[n];
                ++counted;
            }
        }
        return around / std::max(counted, 1) - film[frame];
    };
    for (const qint64 boundary : std::as_const(m_boundaries)) {
        for (const qint64 n : {boundary - 1, boundary}) {
            QVERIFY2(dip(chunked, boundary, n) <= dip(single, boundary, n) + 2.0,
                     qPrintable(QStringLiteral("frame %1 at a chunk boundary: %2 dB, %3 dB in the single encode")
                                    .arg(n)
                                    .arg(chunked[n])
                                    .arg(single[n])));
        }
    }
}

// Each candidate is the film's picture at its moment, decoded as a seek into the film finds it,
// where the film is lossless and where it is H.264 alike: the very picture, not the one its
// chunk's run encoded, which the film decodes to only within the encoding's loss.
void tst_ChunkedFilm::thumbnailsAreTheFilmsPictures()
{
    const QList<double> times = Pipeline::thumbnailTimes(m_timeline.total(), m_timeline.offset(), true);
    const QTemporaryDir folder;
    const auto filmPicture = [&](const QString &film, double seconds) {
        const QString path = folder.filePath(QStringLiteral("film.jpg"));
        test::toolOutput(QStringLiteral("ffmpeg"),
                         thumbnailCommand(film, path, std::max(seconds, 0.0), QStringLiteral("1280:-2"),
                                          OutputColour::videoCoding(QSize(320, 180)),
                                          {QStringLiteral("-q:v"), QStringLiteral("3")}));
        return QImage(path);
    };
    QCOMPARE(m_losslessRecord.thumbnails.size(), times.size());
    QCOMPARE(m_chunkedRecord.thumbnails.size(), times.size());
    int moving = 0;
    for (qsizetype n = 0; n < times.size(); ++n) {
        const QString at = QStringLiteral("at %1 s").arg(times[n]);
        const QImage lossless(m_losslessRecord.thumbnails[n]);
        QVERIFY2(!lossless.isNull() && lossless == filmPicture(m_lossless, times[n]), qPrintable(at));

        const QImage taken(m_chunkedRecord.thumbnails[n]);
        const QImage film = filmPicture(m_chunked, times[n]);
        QVERIFY2(!taken.isNull() && taken == film,
                 qPrintable(at + QStringLiteral(": %1 off the film's picture").arg(meanDifference(taken, film))));
        const double before = meanDifference(film, filmPicture(m_chunked, times[n] - 1.0 / 30));
        const double after = meanDifference(film, filmPicture(m_chunked, times[n] + 1.0 / 30));
        moving += std::min(before, after) > 0.5 ? 1 : 0;
    }
    // The pictures beside each differ from it, so that another than the film's would show.
    QVERIFY2(moving >= 4, "most moments move from one picture to the next");
}

// A re-export takes a thumbnail candidate from the render cache where the chunk its picture
// comes from is the one cached, never a damaged copy, and takes again only the candidates of a
// chunk that changed.
void tst_ChunkedFilm::thumbnailsComeFromTheCacheWhereTheirChunksDo()
{
    QCOMPARE(m_chunkedRecord.thumbnails.size(), 8);
    const QDir cache(QDir(m_root.path()).filePath(QStringLiteral("Cache/Render/Thumbnails")));
    const auto cached = [&cache] { return cache.entryList({QStringLiteral("*.jpg")}, QDir::Files); };
    // The lossless film's eight and the chunked H.264 film's eight; the film encoded in one run
    // keeps none.
    QCOMPARE(cached().size(), 16);

    QImage mark(16, 9, QImage::Format_RGB32);
    mark.fill(Qt::magenta);
    QBuffer markBytes;
    QVERIFY(markBytes.open(QIODevice::WriteOnly) && mark.save(&markBytes, "JPEG"));
    const QByteArray planted = markBytes.data();
    const auto plant = [&] {
        for (const QString &name : cached())
            QVERIFY(test::writeFile(cache.filePath(name), planted));
    };
    const auto delivered = [](const ExportRecord &record) {
        QList<QByteArray> pictures;
        for (const QString &thumbnail : record.thumbnails)
            pictures.append(test::readFile(thumbnail));
        return pictures;
    };

    plant();
    QCOMPARE(delivered(render(m_project, ExportCodec::h264, true)), QList<QByteArray>(8, planted));

    // Cut short, a cached picture is taken again, from its chunk as it is cached: the picture a
    // seek into the film finds.
    for (const QString &name : cached())
        QVERIFY(QFile::resize(cache.filePath(name), 100));
    const ExportRecord again = render(m_project, ExportCodec::h264, true);
    const QList<double> moments = Pipeline::thumbnailTimes(m_timeline.total(), m_timeline.offset(), true);
    QCOMPARE(again.thumbnails.size(), moments.size());
    const QTemporaryDir folder;
    for (qsizetype n = 0; n < moments.size(); ++n) {
        const QString fromFilm = folder.filePath(QStringLiteral("film-%1.jpg").arg(n));
        test::toolOutput(QStringLiteral("ffmpeg"),
                         thumbnailCommand(m_chunked, fromFilm, moments[n], QStringLiteral("1280:-2"),
                                          OutputColour::videoCoding(QSize(320, 180)),
                                          {QStringLiteral("-q:v"), QStringLiteral("3")}));
        const QImage retaken(again.thumbnails[n]);
        QVERIFY2(!retaken.isNull() && retaken == QImage(fromFilm),
                 qPrintable(QStringLiteral("at %1 s").arg(moments[n])));
    }

    // After a change to one clip, the candidates inside its chunk are taken again, the others
    // come from the cache.
    plant();
    // Each clip graded on its own as the whole film was, but one.
    StudioProject changed = m_project;
    changed.settings.setGradeToAll(false);
    for (MediaAsset &asset : changed.assets)
        asset.grade = ClipGrade::fromSettings(changed.settings);
    changed.assets[3].grade->brightness += 0.1;
    const QList<QByteArray> afterChange = delivered(render(changed, ExportCodec::h264, true));
    const auto chunk = std::find_if(m_chunks.cbegin(), m_chunks.cend(),
                                    [](const FilmChunk &candidate) { return candidate.segments.contains(3); });
    QVERIFY(chunk != m_chunks.cend());
    const bool showingTitle = true;
    const QList<double> times = Pipeline::thumbnailTimes(m_timeline.total(), m_timeline.offset(), showingTitle);
    int inside = 0;
    for (qsizetype n = 0; n < times.size(); ++n) {
        const bool retaken = times[n] >= chunk->start(30) - 1.0 / 30
            && times[n] < chunk->start(30) + chunk->length(30) + 1.0 / 30;
        inside += retaken ? 1 : 0;
        QVERIFY2((afterChange[n] == planted) != retaken, qPrintable(QStringLiteral("candidate %1").arg(n + 1)));
    }
    QVERIFY(inside > 0);
}

// The film's sound, mixed once from the clips' own sound and the music, is taken from the render
// cache while the clips' sound, the music and the mix are the same (a grade changes none of
// them), mixed again when one changed, and never taken from a damaged copy.
void tst_ChunkedFilm::theMixedSoundComesFromTheCacheWhileItIsTheSame()
{
    const QDir cache(QDir(m_root.path()).filePath(QStringLiteral("Cache/Render/Sounds")));
    const auto kept = [&cache] { return cache.entryList({QStringLiteral("*.mp4")}, QDir::Files); };
    const QByteArray mixed = sound(m_chunked);
    QCOMPARE(kept().size(), 1);
    const QString file = cache.filePath(kept().constFirst());

    // A silent sound in its place shows that the film takes it from there.
    QCOMPARE(QProcess::execute(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=48000"),
                                QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-c:a"),
                                QStringLiteral("aac"), cache.filePath(QStringLiteral("silence.mp4"))}),
             0);
    const QByteArray original = test::readFile(file);
    QVERIFY(test::writeFile(file, test::readFile(cache.filePath(QStringLiteral("silence.mp4")))));
    QVERIFY(QFile::remove(cache.filePath(QStringLiteral("silence.mp4"))));
    StudioProject regraded = m_project;
    regraded.settings.contrast = 1.2;
    QVERIFY(sound(render(regraded, ExportCodec::h264, true).path) != mixed);
    QCOMPARE(kept().size(), 1);

    // Cut short, it is mixed again, to the same sound.
    QVERIFY(test::writeFile(file, original.left(original.size() / 2)));
    QVERIFY(sound(render(regraded, ExportCodec::h264, true).path) == mixed);
    QCOMPARE(test::readFile(file), original);

    // Another level of the clips' sound is another mix.
    StudioProject louder = m_project;
    louder.settings.audioPercent = m_project.settings.audioPercent + 20;
    const QByteArray louderMix = sound(render(louder, ExportCodec::h264, true).path);
    QVERIFY(louderMix != mixed);
    QCOMPARE(kept().size(), 2);

    // The same clip from a little later, as long: its sound from there, another mix.
    StudioProject later = louder;
    later.assets[3].clipStart = 0.2;
    later.assets[3].clipEnd = 1.4;
    QVERIFY(sound(render(later, ExportCodec::h264, true).path) != louderMix);
    QCOMPARE(kept().size(), 3);

    // The same picture without sound, as long as the clip it stands for, brings other sound into
    // its place: another mix.
    StudioProject silent = louder;
    silent.assets[3] = movie(test::MediaFixtures(m_media.path()).silentClip(), QStringLiteral("c.mp4"), 0.1, 1.3,
                             ClipRole::main);
    silent.assets[3].hasAudio = false;
    QVERIFY(sound(render(silent, ExportCodec::h264, true).path) != louderMix);
    QCOMPARE(kept().size(), 4);
}

void tst_ChunkedFilm::anUnchangedExportCopiesTheFilmDeliveredBefore_data()
{
    QTest::addColumn<QString>("mishap");
    QTest::addColumn<bool>("copied");

    QTest::newRow("none") << QString() << true;
    QTest::newRow("the film written again, the same bytes") << QStringLiteral("rewritten") << false;
    QTest::newRow("another film in its place") << QStringLiteral("replaced") << false;
    QTest::newRow("the film removed") << QStringLiteral("removed") << false;
    QTest::newRow("its chunks made again") << QStringLiteral("chunks") << false;
}

// An export that changed nothing copies the film the previous one delivered instead of joining the
// same chunks again; the join would make the very same bytes. A film that is not as it was
// delivered is never copied, nor one joined from chunks that were made again since.
void tst_ChunkedFilm::anUnchangedExportCopiesTheFilmDeliveredBefore()
{
    QFETCH(QString, mishap);
    QFETCH(bool, copied);

    QTemporaryDir root;
    QStringList stages;
    Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
    pipeline.update = [&stages](const QString &stage, std::optional<double> fraction) {
        if (!fraction)
            stages.append(stage);
    };
    StudioProject film = m_project;
    film.settings.exportCodec = ExportCodec::h264;
    const auto exported = [&] {
        stages.clear();
        return test::explained([&] { return pipeline.render(film, root.path(), false, false, QSize(320, 180)); });
    };
    const QString first = exported().path;
    QVERIFY(stages.contains(QStringLiteral("Joining the clips and their sound")));
    const QByteArray joined = test::readFile(first);
    QVERIFY(joined.size() > 10000);

    const QString other = QDir(root.path()).filePath(QStringLiteral("other.mp4"));
    if (mishap == QStringLiteral("rewritten")) {
        QVERIFY(QFile::remove(first));
        QVERIFY(test::writeFile(first, joined));
    } else if (mishap == QStringLiteral("replaced")) {
        QVERIFY(QFile::copy(m_single, other));
        QVERIFY(QFile::remove(first));
        QVERIFY(QFile::rename(other, first));
    } else if (mishap == QStringLiteral("removed")) {
        QVERIFY(QFile::remove(first));
    } else if (mishap == QStringLiteral("chunks")) {
        QDir chunks(QDir(root.path()).filePath(QStringLiteral("Cache/Render/Chunks")));
        QVERIFY(!chunks.entryList(QDir::Files).isEmpty());
        QVERIFY(chunks.removeRecursively());
    }
    const QByteArray before = test::readFile(first);

    const QString second = exported().path;
    QVERIFY(second != first);
    QCOMPARE(stages.contains(QStringLiteral("Reusing the film joined before")), copied);
    QCOMPARE(stages.contains(QStringLiteral("Joining the clips and their sound")), !copied);
    QVERIFY2(test::readFile(second) == joined, "the film the chunks join into");
    QVERIFY2(test::readFile(first) == before, "what stands at the earlier film's place is left as it is");
}

// A chunk is made in its segment's run where the segment is rendered, and from the segment where
// that comes from the cache: both ways give it the same pictures, bit for bit, which the cache and
// a resume rely on, whatever else runs beside it. The segments of the chunks the card does not
// reach are kept in the film's own pixels, the others in R'G'B'. A run that keeps only its chunk
// writes the same pictures, and a cache of segments without their chunks is still read.
void tst_ChunkedFilm::aChunkMadeFromItsSegmentIsTheOneItsRunMade()
{
    QTemporaryDir root;
    Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
    StudioProject film = m_project;
    film.settings.exportCodec = ExportCodec::h264;
    const auto render = [&](int processors) {
        pipeline.processors = processors;
        return test::explained([&] { return pipeline.render(film, root.path(), false, false, QSize(320, 180)); });
    };
    // Pieces asked for keep every segment beside its chunk.
    pipeline.piecesAtOnce = 1;
    const ExportRecord inTheirRuns = render(4);
    const QDir segments(Pipeline::cacheRoot(root.path()) + QStringLiteral("/Segments"));
    QStringList formats;
    for (const QString &name : segments.entryList({QStringLiteral("*.mkv")}))
        formats.append(test::inspectMedia(segments.filePath(name)).pixelFormat);
    QVERIFY(formats.contains(SegmentArguments::filmPixelFormat));
    QVERIFY(formats.contains(SegmentArguments::eightBitPixelFormat));

    const QDir chunks(Pipeline::cacheRoot(root.path()) + QStringLiteral("/Chunks"));
    QVERIFY(QDir(chunks).removeRecursively());
    pipeline.piecesAtOnce = 0;
    const ExportRecord fromSegments = render(1);
    const QByteArray pictures = test::decodedHashes(inTheirRuns.path, QStringLiteral("0:v"));
    QVERIFY(pictures.count('\n') > 150);
    QCOMPARE(test::decodedHashes(fromSegments.path, QStringLiteral("0:v")), pictures);

    QVERIFY(QDir(chunks).removeRecursively());
    QVERIFY(QDir(segments).removeRecursively());
    const ExportRecord chunksAlone = render(4);
    QCOMPARE(test::decodedHashes(chunksAlone.path, QStringLiteral("0:v")), pictures);
    // Only the segments that a chunk of several is made from are kept: not the opening's, which
    // is made from their sources.
    qsizetype shared = 0;
    for (const FilmChunk &chunk : std::as_const(m_chunks))
        shared += chunk.segments.size() > 1 && !chunk.opening ? chunk.segments.size() : 0;
    QVERIFY(shared > 0);
    QCOMPARE(segments.entryList({QStringLiteral("*.mkv")}).size(), shared);
}

// An HD film is coded in BT.709, and so are its segments kept in its own pixels, converted there in
// their own runs. Each frame of the film is as close to the lossless composite as its encode
// allows: a segment converted with another matrix takes the pattern's saturated colours far away.
void tst_ChunkedFilm::segmentsInTheFilmsPixelsKeepItsColours()
{
    const QString clip = test::MediaFixtures(m_media.path()).clip();
    StudioProject project;
    project.assets = {movie(clip, QStringLiteral("a.mp4"), 0, 1.0, ClipRole::main),
                      movie(clip, QStringLiteral("b.mp4"), 0.5, 1.5, ClipRole::main)};
    project.settings.softwareEncoding = true;
    project.settings.saturation = 1.2;
    project.settings.setGradeToAll(true);
    QTemporaryDir root;
    Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
    const auto render = [&](ExportCodec codec) {
        StudioProject film = project;
        film.settings.exportCodec = codec;
        return test::explained([&] { return pipeline.render(film, root.path(), false, false, QSize(1280, 720)); });
    };
    const ExportRecord lossless = render(ExportCodec::ffv1);
    const ExportRecord encoded = render(ExportCodec::h264);
    QCOMPARE(test::inspectMedia(encoded.path).colourSpace, QStringLiteral("bt709"));
    const QList<double> psnr = framePsnr(encoded.path, lossless.path);
    QVERIFY(psnr.size() >= 59);
    double worst = 100;
    for (const double value : psnr)
        worst = std::min(worst, value);
    QVERIFY2(worst > 40, qPrintable(QStringLiteral("%1 dB").arg(worst)));
}

// The pictures of an interrupted copy stop before its header's length. A clip whose run writes
// only its chunk is counted there: the film fails with the sentence, rather than end the clip early.
void tst_ChunkedFilm::aClipCutShortFailsTheFilmWhereOnlyItsChunkIsWritten_data()
{
    QTest::addColumn<bool>("hook");
    QTest::newRow("a clip whose run writes only its chunk") << false;
    // The opening is made from its sources in one run, which keeps no segment to count.
    QTest::newRow("a hook of the opening") << true;
}

void tst_ChunkedFilm::aClipCutShortFailsTheFilmWhereOnlyItsChunkIsWritten()
{
    QFETCH(bool, hook);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Cache")));
    const MediaService media{ToolPaths(), std::make_shared<ProcessRunner>()};
    const QString truncated = test::MediaFixtures(m_media.path()).truncatedClip();
    StudioProject project;
    project.assets = {test::explained([&] { return media.importAsset(truncated, root.path(), false); })};
    QCOMPARE(project.assets.first().duration, 2.0);
    if (hook) {
        project.assets.first().role = ClipRole::hook;
        project.assets.prepend(m_project.assets.first());
        project.settings.includeHooks = true;
    }
    project.settings.softwareEncoding = true;
    const Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
    try {
        pipeline.render(project, root.path(), false, false, QSize(320, 180));
        QFAIL("rendered");
    } catch (const StudioError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("seems to be incomplete")), qPrintable(error.message()));
        QVERIFY2(error.message().contains(project.assets.last().name), qPrintable(error.message()));
    }
    QCOMPARE(QDir(Pipeline::cacheRoot(root.path()) + QStringLiteral("/Chunks")).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(tst_ChunkedFilm)
#include "tst_ChunkedFilm.moc"
