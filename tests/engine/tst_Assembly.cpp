/*
 * Renders small projects through a Pipeline that runs the real ffmpeg and ffprobe, then judges the
 * films it writes with ffprobe and with the stages the render reported. Reports gives each render
 * a fresh Pipeline whose progress callbacks record stage names and overall fractions under a
 * mutex; tests then count stages by prefix to tell what was rendered, reused or skipped.
 * jobFolders looks into the hidden .KinoloomRender folder beside the output to see which job
 * folders a render removed or kept. Some tests put a script on the path in place of ffmpeg or
 * ffprobe, to log which files are read or to fail chosen runs. initTestCase must make the media
 * fixtures before any other slot uses them.
 */
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/jobs/CompleteFile.h"
#include "engine/process/ProcessFailure.h"
#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"
#include "model/StudioError.h"
#include "model/StudioProject.h"
#include "support/Explained.h"
#include "support/FakeFFmpegOnPath.h"
#include "support/MediaFacts.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <mutex>

using namespace kinoloom;

namespace {

// What ffprobe reports of a file: fields keep their empty or zero defaults when ffprobe says
// nothing of them.
struct Probe
{
    QString videoCodec;
    QString audioCodec;
    int width = 0;
    int height = 0;
    double duration = 0;
};

// Asks ffprobe for JSON of every stream's type, codec and size and of the container's duration; a
// run that fails or times out yields no JSON, so the empty object leaves every field at its
// default and the comparisons that follow fail on it.
Probe probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_type,codec_name,width,height:format=duration"), QStringLiteral("-of"),
                   QStringLiteral("json"), path});
    ffprobe.waitForFinished(kinoloom::test::patience(30000));
    const QJsonObject report = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    Probe result;
    // Only the first video stream sets the codec and size, as the empty check keeps it; for audio
    // each later stream overwrites the earlier one, so the last audio stream wins.
    for (const QJsonValue &value : report.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QStringLiteral("codec_type")).toString() == QStringLiteral("video")
            && result.videoCodec.isEmpty()) {
            result.videoCodec = stream.value(QStringLiteral("codec_name")).toString();
            result.width = stream.value(QStringLiteral("width")).toInt();
            result.height = stream.value(QStringLiteral("height")).toInt();
        } else if (stream.value(QStringLiteral("codec_type")).toString() == QStringLiteral("audio")) {
            result.audioCodec = stream.value(QStringLiteral("codec_name")).toString();
        }
    }
    result.duration =
        report.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    return result;
}

// A fixture clip of 2 s (0 for an image) at 320×180 and 30 fps in the given role; with an end it
// is trimmed to 0…end, and without one it keeps whatever range MediaAsset::create gives.
MediaAsset asset(const QString &path, ClipRole role, std::optional<double> end, bool audio = true, bool image = false)
{
    MediaAsset clip = MediaAsset::create(path, QFileInfo(path).fileName(), image ? 0 : 2.0, 320, 180, 30, audio, image);
    clip.role = role;
    if (end) {
        clip.clipStart = 0;
        clip.clipEnd = *end;
    }
    return clip;
}

// Stages and fractions a render reports, gathered from whatever thread reports them.
struct Reports
{
    // The test reads stages and overall without the lock, which holds only once the render has
    // returned and no callback runs any more.
    std::mutex lock;
    QStringList stages;
    QList<double> overall;

    // Each call makes a new Pipeline with default tool paths and its own ProcessRunner, so a
    // cancelled runner never carries over to the next render; the callbacks capture this, so the
    // Reports must outlive the pipeline.
    Pipeline pipeline()
    {
        Pipeline result{ToolPaths(), std::make_shared<ProcessRunner>()};
        result.update = [this](const QString &stage, std::optional<double>) {
            const std::lock_guard guard(lock);
            // Repeated reports of one stage, as progress within it, are recorded once: "Rendering
            // clip 1" reported at 0.2, 0.6 and 1.0 counts as a single stage.
            if (stages.isEmpty() || stages.last() != stage) {
                stages.append(stage);
                // With KINOLOOM_TRACE set, each new stage is printed with minutes, seconds and
                // milliseconds, to see how long a stage took.
                if (qEnvironmentVariableIsSet("KINOLOOM_TRACE"))
                    qDebug().noquote() << QTime::currentTime().toString(QStringLiteral("mm:ss.zzz")) << stage;
            }
        };
        result.overallUpdate = [this](double fraction) {
            const std::lock_guard guard(lock);
            overall.append(fraction);
        };
        return result;
    }

    // Renders with a pipeline made for this call; the fraction each stage reports is dropped, only
    // the overall one is kept.
    ExportRecord render(const StudioProject &project, const QString &root, bool isShort, bool preview, QSize size)
    {
        return test::explained([&] { return pipeline().render(project, root, isShort, preview, size); });
    }

    // How many recorded stages start with prefix; since only consecutive repeats are dropped, a
    // stage that comes back after another counts again.
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &stage : stages)
            n += stage.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

// The names of the job folders under base's .KinoloomRender; an empty list also when that folder
// does not exist.
QStringList jobFolders(const QString &base)
{
    return QDir(QDir(base).filePath(QStringLiteral(".KinoloomRender"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

// Each slot renders into its own temporary root; the fixture files made once in initTestCase are
// shared by all slots and read only.
class tst_Assembly : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filmWithHooksMusicAndTitles();
    void everyCodec_data();
    void everyCodec();
    void previewAndShort();
    void finalOutputPathIsWrittenOnlyWhenComplete();
    void finalOutputNamedLikeAWorkingFile();
    void refusals();
    void usableMovieCheck_data();
    void usableMovieCheck();
    void eachFileIsProbedOnceUnderAStageOfItsOwn();
    void aFailureBesideTheChunksEndsTheRender_data();
    void aFailureBesideTheChunksEndsTheRender();

private:
    // The smallest film: half a second of the fixture clip as the one main clip, with software
    // encoding and no hooks.
    StudioProject shortFilm() const;

    // Holds the fixture files for the whole run; the five paths below point into it.
    QTemporaryDir m_media;
    QString m_clip, m_silent, m_still, m_music, m_lut;
};

void tst_Assembly::initTestCase()
{
    // An empty path means a fixture could not be made, and every slot needs all five.
    const test::MediaFixtures fixtures(m_media.path());
    m_clip = fixtures.clip();
    m_silent = fixtures.silentClip();
    m_still = fixtures.still();
    m_music = fixtures.audioOnly();
    m_lut = fixtures.lut();
    QVERIFY(!m_clip.isEmpty() && !m_silent.isEmpty() && !m_still.isEmpty() && !m_music.isEmpty() && !m_lut.isEmpty());
}

StudioProject tst_Assembly::shortFilm() const
{
    StudioProject project;
    project.assets = {asset(m_clip, ClipRole::main, 0.5)};
    project.settings.softwareEncoding = true;
    project.settings.includeHooks = false;
    return project;
}

void tst_Assembly::filmWithHooksMusicAndTitles()
{
    QTemporaryDir root;
    StudioProject project;
    project.assets = {
        asset(m_clip, ClipRole::hook, std::nullopt), asset(m_clip, ClipRole::main, 1.0),
        asset(m_silent, ClipRole::outro, 1.0),       asset(m_still, ClipRole::main, std::nullopt, false, true),
        asset(m_clip, ClipRole::intro, 1.5),         asset(m_clip, ClipRole::hook, std::nullopt)};
    // The intro runs from 0.5 s to 1.5 s, so it too lasts 1 s.
    project.assets[4].clipStart = 0.5;
    ProcessingSettings &settings = project.settings;
    settings.title = QStringLiteral("Alps");
    settings.subtitle = QStringLiteral("Summer 2026");
    settings.music = m_music;
    settings.audioPercent = 80;
    // Three seconds: a segment the cache keeps must be larger than 1,000,000 bytes, which a
    // graded still at this size is only from about two seconds on.
    settings.stillDuration = 3;
    settings.stylishLUT = m_lut;
    settings.lutStrength = 50;
    // Applies the grade and the look table to every clip, so the still is graded as well.
    settings.setGradeToAll(true);
    // softwareEncoding stays off: without a working hardware encoder the software one stands in.

    Reports reports;
    const ExportRecord record = reports.render(project, root.path(), false, false, QSize(320, 180));

    // Clips of 1 s and the 3 s still; hooks of 1.5 s and 2 s dissolve into the film over 52 frames.
    const double total = 6.0 + 3.5 - 52.0 / 30;
    // 6.0 + 3.5 − 52/30 = 9.5 − 1.733… ≈ 7.767 s; QCOMPARE on doubles tolerates the rounding of
    // that division.
    QCOMPARE(record.duration, total);
    // The kind and the name say 4K while ffprobe finds 320×180 below: the size passed to render
    // decides the frames, not the name.
    QCOMPARE(record.kind, QStringLiteral("4K movie"));
    QCOMPARE(QFileInfo(record.path).fileName(), QStringLiteral("Movie-4K.mp4"));
    // The film lies in a folder of its own inside root/Exports, so its grandparent is Exports.
    QCOMPARE(QFileInfo(QFileInfo(record.path).absolutePath()).absolutePath(),
             QDir(root.path()).filePath(QStringLiteral("Exports")));
    const Probe film = probe(record.path);
    QCOMPARE(film.videoCodec, QStringLiteral("h264"));
    QCOMPARE(film.audioCodec, QStringLiteral("aac"));
    QCOMPARE(QSize(film.width, film.height), QSize(320, 180));
    QVERIFY2(qAbs(film.duration - total) < 0.1, qPrintable(QString::number(film.duration)));
    // Eight thumbnails at 1280×720, whatever the size of the film.
    QCOMPARE(record.thumbnails.size(), 8);
    for (int n = 1; n <= 8; ++n) {
        QCOMPARE(QFileInfo(record.thumbnails[n - 1]).fileName(), QStringLiteral("Thumbnail-%1.jpg").arg(n));
        QCOMPARE(QImage(record.thumbnails[n - 1]).size(), QSize(1280, 720));
    }
    // The hooks dissolve into the first two clips: one chunk, made from their sources in one run;
    // the still and the end clip one each, in their own segments' runs.
    QCOMPARE(reports.count(QStringLiteral("Rendering clip ")), 2);
    QCOMPARE(reports.count(QStringLiteral("Encoding the hook opening")), 1);
    QCOMPARE(reports.count(QStringLiteral("Mixing the sound")), 1);
    QCOMPARE(reports.count(QStringLiteral("Joining the clips and their sound")), 1);
    QCOMPARE(reports.count(QStringLiteral("Taking thumbnail candidates")), 1);
    // An empty list of decoding errors means the whole film decodes, not only its head.
    QCOMPARE(test::decodingErrors(record.path), QString());
    QCOMPARE(reports.overall.last(), 1.0);
    // The overall fraction only grows (up to rounding where one segment's share meets the next).
    for (qsizetype i = 1; i < reports.overall.size(); ++i)
        QVERIFY(reports.overall[i] > reports.overall[i - 1] - 1e-12);
    // A completed render removes its job folder.
    QVERIFY(jobFolders(root.path()).isEmpty());

    // The same film again takes its three chunks as they are, and needs no segment at all.
    Reports again;
    // The second render writes a new file beside the first instead of overwriting it.
    const ExportRecord second = again.render(project, root.path(), false, false, QSize(320, 180));
    // The three chunks are reused whole, so no clip is rendered or looked up in the cache, no
    // stage starting "Encoding " runs and the sound is not mixed again.
    QCOMPARE(again.count(QStringLiteral("Reusing the encoding of ")), 3);
    QCOMPARE(again.count(QStringLiteral("Reusing cached clip ")), 0);
    QCOMPARE(again.count(QStringLiteral("Rendering clip ")), 0);
    QCOMPARE(again.count(QStringLiteral("Encoding ")), 0);
    QCOMPARE(again.count(QStringLiteral("Mixing the sound")), 0);
    QVERIFY(second.path != record.path);
    QVERIFY(QFileInfo::exists(second.path));
}

void tst_Assembly::everyCodec_data()
{
    // Each row gives the codec asked for, the video and audio codec names ffprobe should report,
    // and the file's extension; ProRes and FFV1 carry 24-bit PCM sound in QuickTime and Matroska.
    QTest::addColumn<ExportCodec>("codec");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("extension");
    QTest::newRow("h264") << ExportCodec::h264 << "h264"
                          << "aac"
                          << "mp4";
    QTest::newRow("hevc") << ExportCodec::hevc << "hevc"
                          << "aac"
                          << "mp4";
    QTest::newRow("av1") << ExportCodec::av1 << "av1"
                         << "aac"
                         << "mp4";
    QTest::newRow("prores") << ExportCodec::prores << "prores"
                            << "pcm_s24le"
                            << "mov";
    QTest::newRow("ffv1") << ExportCodec::ffv1 << "ffv1"
                          << "pcm_s24le"
                          << "mkv";
}

void tst_Assembly::everyCodec()
{
    QFETCH(ExportCodec, codec);
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QFETCH(QString, extension);
    QTemporaryDir root;
    StudioProject project = shortFilm();
    project.settings.exportCodec = codec;
    // At the source resolution the film is named after the size rendered, as Movie-320x180, and
    // its kind uses the source's short title.
    project.settings.exportResolution = ExportResolution::source;

    Reports reports;
    const ExportRecord record = reports.render(project, root.path(), false, false, QSize(320, 180));
    QCOMPARE(QFileInfo(record.path).fileName(), QStringLiteral("Movie-320x180.") + extension);
    QCOMPARE(record.kind, shortTitle(ExportResolution::source) + QStringLiteral(" movie"));
    const Probe film = probe(record.path);
    QCOMPARE(film.videoCodec, video);
    QCOMPARE(film.audioCodec, audio);
    QCOMPARE(QSize(film.width, film.height), QSize(320, 180));
    QVERIFY2(qAbs(film.duration - 0.5) < 0.1, qPrintable(QString::number(film.duration)));
    QCOMPARE(test::decodingErrors(record.path), QString());
    QCOMPARE(record.thumbnails.size(), 8);
    for (const QString &thumbnail : record.thumbnails)
        QVERIFY(QFileInfo(thumbnail).size() > 0);
    // Half a second of film is far below a megabyte, and still a film.
    if (codec == ExportCodec::av1 || codec == ExportCodec::h264)
        QVERIFY(QFileInfo(record.path).size() < 1000000);
    // Every codec's render removes its job folder once complete.
    QVERIFY(jobFolders(root.path()).isEmpty());
}

void tst_Assembly::previewAndShort()
{
    QTemporaryDir root;
    StudioProject project;
    // An untrimmed main clip and two hooks, one a still and one a clip.
    project.assets = {asset(m_clip, ClipRole::main, std::nullopt),
                      asset(m_still, ClipRole::hook, std::nullopt, false, true),
                      asset(m_clip, ClipRole::hook, std::nullopt)};
    project.settings.music = m_music;
    project.settings.title = QStringLiteral("Alps");

    Reports previewReports;
    // The preview makes no thumbnails; its 2.0 s is the main clip alone, and only that one clip is
    // rendered.
    const ExportRecord preview = previewReports.render(project, root.path(), false, true, QSize(320, 180));
    QCOMPARE(preview.kind, QStringLiteral("Preview"));
    QCOMPARE(QFileInfo(preview.path).fileName(), QStringLiteral("Preview.mp4"));
    QVERIFY(preview.path.startsWith(QDir(root.path()).filePath(QStringLiteral("Exports/"))));
    QVERIFY(preview.thumbnails.isEmpty());
    QCOMPARE(preview.duration, 2.0);
    QCOMPARE(previewReports.count(QStringLiteral("Joining the clips and their sound")), 1);
    QCOMPARE(previewReports.count(QStringLiteral("Rendering clip ")), 1);
    const Probe previewFacts = probe(preview.path);
    QCOMPARE(previewFacts.videoCodec, QStringLiteral("h264"));
    QCOMPARE(previewFacts.audioCodec, QStringLiteral("aac"));

    Reports shortReports;
    // The Short is asked at 180×320 and comes out in HEVC at that size, with eight thumbnails.
    const ExportRecord vertical = shortReports.render(project, root.path(), true, false, QSize(180, 320));
    QCOMPARE(vertical.kind, QStringLiteral("Short"));
    QCOMPARE(QFileInfo(vertical.path).fileName(), QStringLiteral("Short.mp4"));
    // Two hooks of the shortest hook's 2 s each.
    QCOMPARE(vertical.duration, 4.0);
    const Probe shortFacts = probe(vertical.path);
    QCOMPARE(shortFacts.videoCodec, QStringLiteral("hevc"));
    QCOMPARE(shortFacts.audioCodec, QStringLiteral("aac"));
    QCOMPARE(QSize(shortFacts.width, shortFacts.height), QSize(180, 320));
    QVERIFY(qAbs(shortFacts.duration - 4.0) < 0.1);
    QCOMPARE(vertical.thumbnails.size(), 8);
    for (const QString &thumbnail : vertical.thumbnails)
        QVERIFY(QFileInfo::exists(thumbnail));
    QVERIFY(jobFolders(root.path()).isEmpty());
}

void tst_Assembly::finalOutputPathIsWrittenOnlyWhenComplete()
{
    QTemporaryDir root;
    QTemporaryDir outside;
    // The folder Out does not exist before the render; the film written at last is the only thing
    // that shows up there.
    const QString out = outside.filePath(QStringLiteral("Out"));
    const QString final = QDir(out).filePath(QStringLiteral("Film.mp4"));
    StudioProject project = shortFilm();
    project.settings.finalOutputPath = final;

    // Music that is no sound fails the render as soon as the sound is mixed, which comes first.
    const QString notMusic = root.filePath(QStringLiteral("notes.m4a"));
    QVERIFY(test::writeFile(notMusic, "not a sound file\n"));
    project.settings.music = notMusic;
    Reports failed;
    QVERIFY_THROWS_EXCEPTION(ProcessFailure,
                             failed.pipeline().render(project, root.path(), false, false, QSize(320, 180)));
    QVERIFY(!QFileInfo::exists(final));

    // Stopped while the film is joined: no movie at the final path, the job folder and its
    // chunk are kept.
    project.settings.music = m_music;
    Reports stopped;
    // The update below calls the recorder copied from the Reports first, then cancels the shared
    // runner once joining starts; copying stopping.update before replacing it keeps the new
    // callback from calling itself.
    Pipeline stopping = stopped.pipeline();
    stopping.update = [runner = stopping.runner, update = stopping.update](const QString &stage,
                                                                           std::optional<double> fraction) {
        update(stage, fraction);
        if (stage.startsWith(QStringLiteral("Joining")))
            runner->cancel();
    };
    // The cancelled join ends the render with a CancellationError, after the joining stage was
    // reported.
    QVERIFY_THROWS_EXCEPTION(CancellationError, stopping.render(project, root.path(), false, false, QSize(320, 180)));
    QVERIFY(stopped.stages.contains(QStringLiteral("Joining the clips and their sound")));
    QVERIFY(!QFileInfo::exists(final));
    bool kept = false;
    // The job folders lie beside the final output, under Out, not under root: one of them must
    // still hold its first chunk.
    for (const QString &job : jobFolders(out))
        kept = kept || QDir(out).exists(QStringLiteral(".KinoloomRender/") + job + QStringLiteral("/chunk-0.mkv"));
    QVERIFY(kept);

    // The retry is not blocked and puts the film at its path, the thumbnails beside it.
    Reports retry;
    // Renders the same project once more, now with working music, and completes it at the final
    // path.
    const ExportRecord record = retry.render(project, root.path(), false, false, QSize(320, 180));
    QCOMPARE(record.path, final);
    QVERIFY(probe(final).duration > 0);
    QCOMPARE(record.thumbnails.size(), 8);
    // The thumbnails go into a folder named after the film beside it, such as
    // Out/Film-thumbnails-….
    const QString thumbnails = QFileInfo(record.thumbnails.first()).absolutePath();
    QCOMPARE(QFileInfo(thumbnails).absolutePath(), out);
    QVERIFY(QFileInfo(thumbnails).fileName().startsWith(QStringLiteral("Film-thumbnails-")));
    // The folders of the failed and the stopped render go with the completed one: nothing could
    // take from them any more.
    QCOMPARE(jobFolders(out), QStringList());

    // A third render would overwrite the film: refused before any work.
    Reports third;
    // The film from the retry now sits at the final path, so this render must throw a StudioError
    // with that sentence before it reports any stage.
    try {
        third.pipeline().render(project, root.path(), false, false, QSize(320, 180));
        QFAIL("an existing film was overwritten");
    } catch (const StudioError &error) {
        QCOMPARE(error.message(), QStringLiteral("Final output already exists. Choose a different path."));
    }
    QCOMPARE(jobFolders(out), QStringList());
    QVERIFY(third.stages.isEmpty());
}

// The movie is encoded inside the job folder; a final output that shares a working file's name
// must neither overwrite the segment being read nor be left where a resumed render takes it
// for that segment.
void tst_Assembly::finalOutputNamedLikeAWorkingFile()
{
    QTemporaryDir root;
    QTemporaryDir outside;
    // A final output named like the job's first segment, in a folder of its own.
    const QString final = outside.filePath(QStringLiteral("segment-0.mkv"));
    StudioProject project = shortFilm();
    project.settings.finalOutputPath = final;

    Reports reports;
    const ExportRecord record = reports.render(project, root.path(), false, false, QSize(320, 180));
    QCOMPARE(record.path, final);
    const Probe film = probe(final);
    QCOMPARE(film.videoCodec, QStringLiteral("h264"));
    QVERIFY(qAbs(film.duration - 0.5) < 0.1);
}

void tst_Assembly::refusals()
{
    QTemporaryDir root;
    Reports reports;
    const Pipeline pipeline = reports.pipeline();
    // The refusal's message, or an empty string when the render goes through; only a StudioError
    // is caught, so any other exception fails the slot.
    const auto message = [&](const StudioProject &project, bool isShort) {
        try {
            pipeline.render(project, root.path(), isShort, false, QSize(320, 180));
        } catch (const StudioError &error) {
            return error.message();
        }
        return QString();
    };

    // A Short with no hook is refused, and so is a film made only of hooks.
    StudioProject noHooks = shortFilm();
    QCOMPARE(message(noHooks, true), QStringLiteral("Assign at least one hook to create a Short."));
    StudioProject onlyHooks;
    onlyHooks.assets = {asset(m_clip, ClipRole::hook, std::nullopt)};
    QCOMPARE(message(onlyHooks, false), QStringLiteral("Add at least one main or intro clip to the sequence."));

    // A second main clip of zero length is named in the refusal.
    StudioProject empty = shortFilm();
    empty.assets.append(asset(m_clip, ClipRole::main, std::nullopt));
    empty.assets.last().name = QStringLiteral("empty.mp4");
    empty.assets.last().duration = 0;
    QCOMPARE(message(empty, false), QStringLiteral("Clip has no usable duration: empty.mp4"));
    // All three refusals come before any clip is rendered and before the Exports folder is made.
    QCOMPARE(reports.count(QStringLiteral("Rendering clip ")), 0);
    QVERIFY(!QFileInfo::exists(QDir(root.path()).filePath(QStringLiteral("Exports"))));

    // A cancelled job does not start.
    pipeline.runner->cancel();
    QVERIFY_THROWS_EXCEPTION(CancellationError,
                             pipeline.render(shortFilm(), root.path(), false, false, QSize(320, 180)));
}

// The films the render writes are judged from their own index, without starting ffprobe; any
// other file goes to ffprobe as before, and only a whole file with a picture and a length passes.
// ffprobe reads only a file's head: a Matroska file, or an MP4 with its index ahead of the media,
// cut short would pass it.
void tst_Assembly::usableMovieCheck_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("usable");
    // What readMovieIndex finds for the file: unread for those it does not read from an index,
    // which then go to ffprobe.
    QTest::addColumn<MovieIndex>("index");

    QTest::newRow("H.264 and AAC in MP4") << "clip.mp4" << true << MovieIndex::withPicture;
    QTest::newRow("H.264 without sound") << "silent.mp4" << true << MovieIndex::withPicture;
    QTest::newRow("index ahead of the media") << "faststart.mp4" << true << MovieIndex::withPicture;
    QTest::newRow("ProRes in QuickTime") << "prores.mov" << true << MovieIndex::withPicture;
    QTest::newRow("FFV1 and PCM in Matroska") << "lossless.mkv" << true << MovieIndex::withPicture;
    QTest::newRow("H.264 in an MPEG transport stream, for ffprobe") << "clip.ts" << true << MovieIndex::unread;
    QTest::newRow("sound only, in MP4") << "tone.m4a" << false << MovieIndex::withoutPicture;
    QTest::newRow("sound only, in Matroska") << "tone.mka" << false << MovieIndex::withoutPicture;
    QTest::newRow("Matroska cut short") << "cut.mkv" << false << MovieIndex::withoutPicture;
    QTest::newRow("MP4 cut short, its index ahead of the media") << "cut.mp4" << false << MovieIndex::withoutPicture;
    QTest::newRow("missing") << "missing.mp4" << false << MovieIndex::unread;
    QTest::newRow("empty") << "empty.mp4" << false << MovieIndex::unread;
    QTest::newRow("text") << "text.mp4" << false << MovieIndex::unread;
}

void tst_Assembly::usableMovieCheck()
{
    QFETCH(QString, file);
    QFETCH(bool, usable);
    QFETCH(MovieIndex, index);
    const test::MediaFixtures fixtures(m_media.path());
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    // Runs ffmpeg on source with the options, writing to path unless another output is given; the
    // output's extension picks the container, so "-c copy" to clip.ts makes an MPEG transport
    // stream, and waitForFinished(-1) waits with no limit.
    const auto ffmpeg = [&path](const QString &source, const QStringList &options, const QString &output = {}) {
        QProcess run;
        run.start(QStringLiteral("ffmpeg"),
                  QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), source} + options
                      + QStringList{output.isEmpty() ? path : output});
        return run.waitForFinished(-1) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    };
    const auto write = [&path](const QByteArray &bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    // The first two thirds of a whole file, as a copy interrupted on its way.
    const auto cut = [&write](const QString &whole) {
        QFile in(whole);
        // Keeps size × 2 / 3 bytes: of a 3,000,000-byte file, the first 2,000,000.
        return in.open(QIODevice::ReadOnly) && write(in.read(in.size() * 2 / 3));
    };
    const QStringList copy{QStringLiteral("-c"), QStringLiteral("copy")};
    // +faststart moves the MP4's index ahead of the media, so a cut copy still has a whole index
    // at its head.
    const QStringList indexFirst = copy + QStringList{QStringLiteral("-movflags"), QStringLiteral("+faststart")};
    // A file name matched by no branch leaves made true and the file unwritten.
    bool made = true;
    if (file == QLatin1String("clip.mp4"))
        made = QFile::copy(m_clip, path);
    else if (file == QLatin1String("silent.mp4"))
        made = QFile::copy(m_silent, path);
    else if (file == QLatin1String("faststart.mp4"))
        made = ffmpeg(m_clip, indexFirst);
    else if (file == QLatin1String("prores.mov"))
        made = QFile::copy(fixtures.proresMovie(), path);
    else if (file == QLatin1String("lossless.mkv"))
        made = QFile::copy(fixtures.losslessMovie(), path);
    else if (file == QLatin1String("clip.ts"))
        made = ffmpeg(m_clip, copy);
    else if (file == QLatin1String("tone.m4a"))
        made = QFile::copy(m_music, path);
    else if (file == QLatin1String("tone.mka"))
        made = ffmpeg(m_music, copy);
    else if (file == QLatin1String("cut.mkv"))
        made = cut(fixtures.losslessMovie());
    else if (file == QLatin1String("cut.mp4"))
        made = ffmpeg(m_clip, indexFirst, dir.filePath(QStringLiteral("whole.mp4")))
            && cut(dir.filePath(QStringLiteral("whole.mp4")));
    else if (file == QLatin1String("empty.mp4"))
        made = write({});
    else if (file == QLatin1String("text.mp4"))
        made = write(QByteArray(2000000, 'x'));
    QVERIFY2(made, qPrintable(file));

    // The index is checked first, then the pipeline's own judgement; a refusal must carry that one
    // sentence.
    QCOMPARE(readMovieIndex(path), index);
    const Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
    try {
        pipeline.requireUsableMovie(path);
        QVERIFY2(usable, "accepted");
    } catch (const StudioError &error) {
        QVERIFY2(!usable, "refused");
        QCOMPARE(error.message(), QStringLiteral("The rendered movie produced no usable output."));
    }
}

// Before the first segment, the render reads what it needs of every file its clips come from:
// each file once, however many clips it gives, under a stage that says so; and nothing else.
void tst_Assembly::eachFileIsProbedOnceUnderAStageOfItsOwn()
{
    QTemporaryDir root;
    QTemporaryDir bin;
    const QString log = bin.filePath(QStringLiteral("probed"));
    StudioProject project = shortFilm();
    // Four clips from three files: the clip twice, the second time from 0.5 s to 1.0 s, the silent
    // clip and the still.
    project.assets = {asset(m_clip, ClipRole::main, 0.5), asset(m_silent, ClipRole::main, 0.5),
                      asset(m_clip, ClipRole::main, 1.0), asset(m_still, ClipRole::main, std::nullopt, false, true)};
    project.assets[2].clipStart = 0.5;
    project.settings.stillDuration = 1;
    const QString real = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    const test::FakeFFmpegOnPath probes(QDir(bin.path()).filePath(QStringLiteral("tools")),
                                        "for a; do last=\"$a\"; done\nprintf '%s\\n' \"$last\" >> '"
                                            + QFile::encodeName(log) + "'\nexec '" + QFile::encodeName(real)
                                            + "' \"$@\"\n",
                                        QStringLiteral("ffprobe"));
    Reports reports;
    reports.render(project, root.path(), false, false, QSize(320, 180));
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList probed = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each file appears once in the log, though the clip's file gives two clips.
    for (const QString &source : {m_clip, m_silent, m_still})
        QVERIFY2(probed.count(source) == 1, qPrintable(source + QStringLiteral(": ") + probed.join(QLatin1Char(' '))));
    // Nothing else: the film made is judged from its own index.
    QVERIFY2(probed.size() == 3, qPrintable(probed.join(QLatin1Char(' '))));
    // Reading the clips is the first stage and comes only once.
    QCOMPARE(reports.stages.first(), QStringLiteral("Reading clips"));
    QCOMPARE(reports.count(QStringLiteral("Reading clips")), 1);
}

void tst_Assembly::aFailureBesideTheChunksEndsTheRender_data()
{
    // Shell patterns matched against every argument of an ffmpeg run; the last chunk is the third,
    // written as chunk-2.partial.mkv while it is made.
    QTest::addColumn<QByteArray>("failing");
    QTest::newRow("a thumbnail candidate") << QByteArray("*Thumbnail-*");
    QTest::newRow("the last chunk") << QByteArray("*chunk-2.partial.mkv");
    QTest::newRow("the sound") << QByteArray("*sound.mp4");
}

// The candidates are taken, and the sound is mixed, while the chunks are made: a run that fails
// on either side fails the render with its own error, and stops the other side instead of
// leaving it waiting.
void tst_Assembly::aFailureBesideTheChunksEndsTheRender()
{
    QFETCH(QByteArray, failing);
    QTemporaryDir root;
    QTemporaryDir bin;
    StudioProject project = shortFilm();
    project.assets = {asset(m_clip, ClipRole::main, 0.5), asset(m_silent, ClipRole::main, 0.5),
                      asset(m_clip, ClipRole::main, 1.0)};
    project.settings.music = m_music;
    const QString real = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // A script that prints "Conversion failed!" and exits with 1 when any argument matches the
    // pattern, and otherwise runs the real ffmpeg with every argument.
    const test::FakeFFmpegOnPath tools(QDir(bin.path()).filePath(QStringLiteral("tools")),
                                       "for a; do case \"$a\" in " + failing
                                           + ") echo 'Conversion failed!' >&2; exit 1;; esac; done\nexec '"
                                           + QFile::encodeName(real) + "' \"$@\"\n");
    Reports failed;
    try {
        failed.pipeline().render(project, root.path(), false, false, QSize(320, 180));
        QFAIL("the render went on");
    } catch (const ProcessFailure &failure) {
        // The ProcessFailure carries the output of the run that failed, not of the run that was
        // stopped beside it.
        QVERIFY2(failure.output().contains(QStringLiteral("Conversion failed!")), qPrintable(failure.output()));
    }
    // The failed render leaves its one job folder in place under root.
    QCOMPARE(jobFolders(root.path()).size(), 1);
}

QTEST_MAIN(tst_Assembly)
#include "tst_Assembly.moc"
