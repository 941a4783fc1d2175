/*
 * Checks media handling against the real FFmpeg and ffprobe, and against fake tools put first on
 * PATH. The tests cover probing, the reuse of probe answers and of FFmpeg's version, telling
 * stills from movies, the thumbnail command line, imports by reference and by copy, the wording of
 * every refusal, cleanup after a failed import, import identities, the dependency report and
 * rendered-movie validation. All tests share one temporary folder, `m_dir`, and the fixtures made
 * in it. Each call to `service()` builds a fresh service with its own runner, yet probe answers
 * are still reused across those instances, so that cache lives outside any one service object.
 */
#include "engine/media/FFmpegVersion.h"
#include "engine/media/MediaService.h"
#include "engine/media/ThumbnailCommand.h"
#include "engine/process/ProcessFailure.h"
#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"
#include "model/FileError.h"
#include "model/json/Json.h"
#include "support/FakeFFmpegOnPath.h"
#include "support/FakeTools.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>
#include <utility>

using namespace kinoloom;

namespace {

// The default Gyroflow path points nowhere, so unless a test passes one, Gyroflow reports as not
// found. Each call gets a new ProcessRunner, so cancelling one service's runner never touches
// another's.
MediaService service(const QString &gyroflow = QStringLiteral("/nonexistent/Gyroflow"))
{
    return MediaService{ToolPaths{gyroflow}, std::make_shared<ProcessRunner>()};
}

// A project folder with the subfolders an import writes into.
QString projectFolder(const QTemporaryDir &dir, const QString &name, bool withCache = true)
{
    // `Media` is always made; `Cache` only when `withCache` is true. Leaving it out lets a copy
    // import succeed and then fail at the thumbnail, as `failedImportLeavesNothing` needs.
    const QString root = dir.filePath(name);
    QDir().mkpath(root + QStringLiteral("/Media"));
    if (withCache)
        QDir().mkpath(root + QStringLiteral("/Cache"));
    return root;
}

// How many lines `path` holds: one for each run of a counting fake.
int lineCount(const QString &path)
{
    // A file that cannot be opened counts as zero lines, so a counting fake that has never run
    // reads as 0 rather than failing the test.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

QSize imageSize(const QString &path)
{
    // Anything but a readable JPEG gives an invalid QSize. A comparison with 480×270 therefore
    // checks both that a JPEG was written and its size.
    QImageReader reader(path);
    return reader.format() == "jpeg" ? reader.size() : QSize();
}

} // namespace

class tst_MediaService : public QObject
{
    Q_OBJECT

private:
    // Declared before `m_media`, whose initializer reads `m_dir.path()`. Members are built in
    // declaration order, so swapping these two would hand the fixtures a folder that does not
    // exist yet.
    QTemporaryDir m_dir;
    test::MediaFixtures m_media{m_dir.path()};
    // Three seconds with a key frame every ten pictures and B-pictures between them, so that
    // seeks start from different key frames and pictures leave the decoder out of order.
    QString m_keyFramed;

private Q_SLOTS:
    // Every fixture is made once here, and an empty path means its generation failed. Later tests
    // then only read these files.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const QString &path : {m_media.clip(), m_media.silentClip(), m_media.still(), m_media.audioOnly()})
            QVERIFY(!path.isEmpty());
        // Three seconds at 30 pictures a second, with `-g 10`, gives a key frame every ten
        // pictures, and `-bf 2` puts B-pictures between them. The seek comparisons below need
        // both.
        m_keyFramed = m_dir.filePath(QStringLiteral("key-framed.mp4"));
        service().runner->runFFmpeg(
            test::words("-v error -f lavfi -i testsrc2=size=320x180:rate=30:duration=3 -c:v libx264 "
                        "-g 10 -bf 2 -pix_fmt yuv420p")
            << m_keyFramed);
    }

    void probesGeneratedMedia_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("fps");
        QTest::addColumn<bool>("hasAudio");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("audioCodec");
        QTest::newRow("clip") << m_media.clip() << 2.0 << 30.0 << true << QStringLiteral("h264")
                              << QStringLiteral("aac");
        QTest::newRow("silent clip") << m_media.silentClip() << 2.0 << 30.0 << false << QStringLiteral("h264")
                                     << QStringLiteral("unknown");
        // A still has no length, so 0 is expected. The frame rate of 25 is what the probe reports
        // for a single image, not a property of the PNG.
        QTest::newRow("still") << m_media.still() << 0.0 << 25.0 << false << QStringLiteral("png")
                               << QStringLiteral("unknown");
    }
    void probesGeneratedMedia()
    {
        QFETCH(QString, path);
        QFETCH(double, duration);
        QFETCH(double, fps);
        QFETCH(bool, hasAudio);
        QFETCH(QString, codec);
        QFETCH(QString, audioCodec);
        const ProbeResult probed = service().probe(path);
        // Duration comes from the container and may be off by part of a frame, so it gets 0.05 s
        // of slack. Size, frame rate and codecs must match exactly.
        QVERIFY2(qAbs(probed.duration - duration) < 0.05, qPrintable(QString::number(probed.duration)));
        QCOMPARE(probed.width, 320);
        QCOMPARE(probed.height, 180);
        QCOMPARE(probed.fps, fps);
        QCOMPARE(probed.hasAudio, hasAudio);
        QCOMPARE(probed.codec, codec);
        QCOMPARE(probed.audioCodec, audioCodec);
    }

    void probeFailures()
    {
        try {
            // A file with sound and no picture is refused with a StudioError that names only the
            // file's name, not its folder.
            service().probe(m_media.audioOnly());
            QFAIL("sound alone was accepted");
        } catch (const StudioError &error) {
            QCOMPARE(error.message(), QStringLiteral("No readable video or image in tone.m4a."));
        }
        const QString fake = m_dir.filePath(QStringLiteral("notes.mp4"));
        QVERIFY(test::writeFile(fake, "not a movie"));
        // A file of text with a movie's extension, and a path that does not exist, both fail
        // inside ffprobe. Each surfaces as a ProcessFailure carrying the same user-facing
        // sentence.
        for (const QString &path : {fake, m_dir.filePath(QStringLiteral("missing.mp4"))}) {
            try {
                service().probe(path);
                QFAIL("probe succeeded");
            } catch (const ProcessFailure &failure) {
                QCOMPARE(failure.executable(), QStringLiteral("ffprobe library"));
                QCOMPARE(
                    failure.userMessage(),
                    QStringLiteral(
                        "The video details could not be read. Check that the file is available and complete, then try again."));
            }
        }
    }

    // ffprobe runs once for a file that stays as it was, and again for one that changed, for a
    // failure and for another ffprobe on PATH.
    void aFileIsProbedOnceWhileItStaysTheSame()
    {
        QTemporaryDir dir;
        const QString runs = dir.filePath(QStringLiteral("runs"));
        // The fake is a shell script that appends one line to `runs`, then hands its arguments to
        // the real ffprobe. So every probe that reaches ffprobe adds exactly one line, and one
        // that is answered from the cache adds none.
        const auto ffprobeCounting = [&runs](const QString &folder) {
            return std::make_unique<test::FakeFFmpegOnPath>(
                folder, "echo run >> '" + QFile::encodeName(runs) + "'\nexec /usr/bin/ffprobe \"$@\"\n",
                QStringLiteral("ffprobe"));
        };
        const auto runCount = [&runs] { return lineCount(runs); };
        auto counting = ffprobeCounting(dir.filePath(QStringLiteral("bin")));
        const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(QFile::copy(m_media.clip(), clip));

        const ProbeResult first = service().probe(clip);
        const ProbeResult again = service().probe(clip);
        // Two probes through two separate services cost a single run: the answer was reused.
        QCOMPARE(runCount(), 1);
        QVERIFY(again == first);

        // The same bytes under another name are another file.
        const QString copy = dir.filePath(QStringLiteral("copy.mp4"));
        QVERIFY(QFile::copy(m_media.clip(), copy));
        // The copy has the same bytes and the same answer, but it is still probed, raising the
        // count to 2. The cache key therefore includes the path, not just the contents.
        QVERIFY(service().probe(copy) == first);
        QCOMPARE(runCount(), 2);

        // Written again in place, then replaced by a rename: each read again.
        QVERIFY(QFile::remove(clip) && QFile::copy(m_media.silentClip(), clip));
        // Removing the file and copying the silent clip to the same path makes it a different
        // file. The cache must not return the old answer with sound, and the count goes to 3.
        QVERIFY(!service().probe(clip).hasAudio);
        QCOMPARE(runCount(), 3);
        const QString next = dir.filePath(QStringLiteral("next.mp4"));
        QVERIFY(QFile::copy(m_media.clip(), next));
        // Renaming a fresh file over the old path also counts as a change, giving 4.
        QVERIFY(::rename(QFile::encodeName(next).constData(), QFile::encodeName(clip).constData()) == 0);
        QVERIFY(service().probe(clip).hasAudio);
        QCOMPARE(runCount(), 4);

        // A failure is not kept.
        const QString broken = dir.filePath(QStringLiteral("broken.mp4"));
        QVERIFY(test::writeFile(broken, "not a movie"));
        for (int attempt = 0; attempt < 2; ++attempt)
            QVERIFY_THROWS_EXCEPTION(ProcessFailure, service().probe(broken));
        // Two failed probes of the same broken file run ffprobe twice (5, then 6), because a
        // failure is never stored.
        QCOMPARE(runCount(), 6);

        // Another ffprobe reads for itself; a cancelled job reads nothing.
        counting.reset();
        // A new fake in another folder is another ffprobe, so the cached answer for `clip` is
        // ignored and the count goes to 7.
        counting = ffprobeCounting(dir.filePath(QStringLiteral("other")));
        service().probe(clip);
        QCOMPARE(runCount(), 7);
        const MediaService cancelled = service();
        cancelled.runner->cancel();
        // The cancelled runner throws, even though `clip` was just probed and its answer is
        // cached. Cancellation is checked before the cache is consulted, and no run is added.
        QVERIFY_THROWS_EXCEPTION(CancellationError, cancelled.probe(clip));
        QCOMPARE(runCount(), 7);
    }

    // FFmpeg is asked its version once while the program stays as it is, and again when it is
    // replaced or another one comes first on PATH.
    void ffmpegIsAskedItsVersionOnce()
    {
        QTemporaryDir dir;
        const QString runs = dir.filePath(QStringLiteral("runs"));
        // This fake prints a version line and a second line, and counts its runs the same way as
        // the ffprobe fake above.
        const auto ffmpegSaying = [&runs](const QString &folder, const QByteArray &version) {
            return std::make_unique<test::FakeFFmpegOnPath>(folder,
                                                            "echo run >> '" + QFile::encodeName(runs)
                                                                + "'\necho 'ffmpeg version " + version
                                                                + " Copyright'\necho 'built with gcc'\n");
        };
        ProcessRunner runner;
        auto fake = ffmpegSaying(dir.filePath(QStringLiteral("bin")), "6.1");
        // Only the first line of FFmpeg's output is returned. The second call is answered without
        // running FFmpeg, so the count stays 1.
        QCOMPARE(ffmpegVersion(runner), QStringLiteral("ffmpeg version 6.1 Copyright"));
        QCOMPARE(ffmpegVersion(runner), QStringLiteral("ffmpeg version 6.1 Copyright"));
        QCOMPARE(lineCount(runs), 1);

        fake.reset();
        // A replacement in the same folder is a changed program and is asked again. A different
        // folder on PATH is asked again too, for three runs in all.
        fake = ffmpegSaying(dir.filePath(QStringLiteral("bin")), "7.0.2");
        QCOMPARE(ffmpegVersion(runner), QStringLiteral("ffmpeg version 7.0.2 Copyright"));
        fake.reset();
        fake = ffmpegSaying(dir.filePath(QStringLiteral("other")), "7.0");
        QCOMPARE(ffmpegVersion(runner), QStringLiteral("ffmpeg version 7.0 Copyright"));
        QCOMPARE(lineCount(runs), 3);
    }

    void tellsStillsFromMovies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("image");
        // The extension decides, in any case. A name that is only ".png" (a hidden file) and an
        // extension on a folder name both count as movies.
        QTest::newRow("upper-case JPG") << QStringLiteral("/a/photo.JPG") << true;
        QTest::newRow("heic") << QStringLiteral("/a/IMG_1.heic") << true;
        QTest::newRow("tiff") << QStringLiteral("/a/scan.TIFF") << true;
        QTest::newRow("movie") << QStringLiteral("/a/Clip.MOV") << false;
        QTest::newRow("hidden file named like an extension") << QStringLiteral("/a/.png") << false;
        QTest::newRow("image extension in a folder name") << QStringLiteral("/a/b.png/clip") << false;
    }
    void tellsStillsFromMovies()
    {
        QFETCH(QString, path);
        QFETCH(bool, image);
        QCOMPARE(MediaService::isImage(path), image);
    }

    void thumbnailArguments_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("middle");
        QTest::addColumn<ProbeResult>("probe");
        QTest::addColumn<QStringList>("seek");
        QTest::addColumn<QString>("filters");
        const QString ss = QStringLiteral("-ss");
        // Every picture reaches the JPEG writer in JPEG's own coding, read with its own.
        const QString jpeg = QStringLiteral("out_color_matrix=bt601:out_range=pc,format=yuvj444p,"
                                            "setparams=colorspace=bt470bg:range=pc,setsar=1");
        // Standard-definition input is read as BT.601 limited range and scaled to 480 wide; `-2`
        // keeps the aspect ratio with an even height.
        const QString sd = QStringLiteral("scale=480:-2:in_color_matrix=bt601:in_range=tv:") + jpeg;
        ProbeResult movie;
        movie.storedWidth = movie.width = 320;
        movie.storedHeight = movie.height = 180;
        movie.pixelFormat = QStringLiteral("yuv420p");
        // Short movies seek a third of the way in (1.5 s gives 0.5), long ones one second in, and
        // `middle` asks for half the length (12 s gives 6.0).
        QTest::newRow("short movie: a third in")
            << 1.5 << false << false << movie << QStringList{ss, QStringLiteral("0.5")} << sd;
        QTest::newRow("long movie: one second in")
            << 12.0 << false << false << movie << QStringList{ss, QStringLiteral("1.0")} << sd;
        QTest::newRow("middle frame") << 12.0 << false << true << movie << QStringList{ss, QStringLiteral("6.0")} << sd;
        ProbeResult png = movie;
        png.pixelFormat = QStringLiteral("rgb24");
        // A still is not seeked. An RGB pixel format gets no input matrix or range, because only
        // the YUV inputs here carry `in_color_matrix`.
        QTest::newRow("still: no seek, R'G'B' as it is")
            << 0.0 << true << true << png << QStringList() << QStringLiteral("scale=480:-2:") + jpeg;
        ProbeResult interlaced = movie;
        interlaced.fieldOrder = QStringLiteral("tt");
        // Field order "tt" puts a bwdif deinterlace with top field first ahead of the scale, so
        // the fields are joined before the picture is resized.
        QTest::newRow("interlaced movie: fields first")
            << 12.0 << false << false << interlaced << QStringList{ss, QStringLiteral("1.0")}
            << QStringLiteral("bwdif=mode=send_frame:parity=tff:deint=all,") + sd;
        ProbeResult hd = movie;
        hd.storedWidth = hd.width = 1920;
        hd.storedHeight = hd.height = 1080;
        hd.colourSpace = QStringLiteral("bt709");
        QTest::newRow("HD movie in BT.709") << 12.0 << false << false << hd << QStringList{ss, QStringLiteral("1.0")}
                                            << QStringLiteral("scale=480:-2:in_color_matrix=bt709:in_range=tv:") + jpeg;
        hd.colourSpace.clear();
        // When no colour space is tagged, HD input is first tagged as BT.709 with `setparams`,
        // then read as BT.709 by the scale.
        QTest::newRow("untagged HD movie: BT.709, as players take it")
            << 12.0 << false << false << hd << QStringList{ss, QStringLiteral("1.0")}
            << QStringLiteral("setparams=colorspace=bt709,scale=480:-2:in_color_matrix=bt709:in_range=tv:") + jpeg;
        // Anamorphic pixels: 480 wide in the shape the picture is shown in, not the stored one.
        ProbeResult widescreenDV = movie;
        // Stored at 720×576 and shown at 1024×576 (pixel aspect 64:45). Scaling the shown shape to
        // 480 wide gives 576 × 480 / 1024 = 270, so the height is written out rather than left as
        // -2.
        widescreenDV.storedWidth = 720;
        widescreenDV.storedHeight = widescreenDV.height = 576;
        widescreenDV.width = 1024;
        widescreenDV.pixelAspectNumerator = 64;
        widescreenDV.pixelAspectDenominator = 45;
        QTest::newRow("16:9 DV") << 12.0 << false << false << widescreenDV << QStringList{ss, QStringLiteral("1.0")}
                                 << QStringLiteral("scale=480:270:in_color_matrix=bt601:in_range=tv:") + jpeg;
    }
    void thumbnailArguments()
    {
        QFETCH(double, duration);
        QFETCH(bool, image);
        QFETCH(bool, middle);
        QFETCH(ProbeResult, probe);
        QFETCH(QStringList, seek);
        QFETCH(QString, filters);
        // A still is read as the one picture at its path, its format told by its bytes.
        const QStringList format = image ? QStringList{QStringLiteral("-f"), QStringLiteral("image2pipe")}
                                         : QStringList();
        // The expected order: global options, then the seek, then the input format, input,
        // filters, one frame, one thread, and `-update 1` so that a single image file is written
        // to the output path.
        const QStringList expected = QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                                 QStringLiteral("-nostdin"), QStringLiteral("-y")}
            + seek + format + QStringList{QStringLiteral("-i"),        QStringLiteral("/in/a.mov"),
                                          QStringLiteral("-vf"),       filters,
                                          QStringLiteral("-frames:v"), QStringLiteral("1"),
                                          QStringLiteral("-threads"),  QStringLiteral("1"),
                                          QStringLiteral("-update"),   QStringLiteral("1"),
                                          QStringLiteral("/out/a.jpg")};
        QCOMPARE(MediaService::thumbnailArguments(QStringLiteral("/in/a.mov"), QStringLiteral("/out/a.jpg"), duration,
                                                  image, middle, probe),
                 expected);
    }

    void importsByReference()
    {
        const QString root = projectFolder(m_dir, QStringLiteral("reference"));
        const MediaAsset asset = service().importAsset(m_media.clip(), root, false);
        // The thumbnail is named by the asset's new id in `Cache`. By reference, `Media` stays
        // empty and `Cache` holds that one JPEG and nothing else.
        const QString id = json::uuidText(asset.id);
        QCOMPARE(asset.path, m_media.clip());
        QCOMPARE(asset.name, QStringLiteral("clip.mp4"));
        QCOMPARE(asset.thumbnail, root + QStringLiteral("/Cache/") + id + QStringLiteral(".jpg"));
        // The 320×180 source scaled to 480 wide gives 480×270.
        QCOMPARE(imageSize(*asset.thumbnail), QSize(480, 270));
        QCOMPARE(test::entries(root + QStringLiteral("/Media")), QStringList());
        QCOMPARE(test::entries(root + QStringLiteral("/Cache")), QStringList{id + QStringLiteral(".jpg")});
        QCOMPARE(asset.importIdentity, MediaService::importIdentity(m_media.clip()));
        QCOMPARE(asset.width, 320);
        QCOMPARE(asset.height, 180);
        QCOMPARE(asset.fps, 30.0);
        QVERIFY(qAbs(asset.duration - 2.0) < 0.05);
        QVERIFY(asset.hasAudio);
        QVERIFY(!asset.isImage);
        QCOMPARE(asset.role, ClipRole::main);
        QCOMPARE(asset.preparation, QStringLiteral("Original"));
        // A fresh import carries no grade, no preparation, no trim and no crop/scale; each of
        // these optionals is unset.
        QVERIFY(!asset.grade && !asset.preparedPath && !asset.preparationKey && !asset.clipStart && !asset.clipEnd
                && !asset.cropScaleValue);
    }

    void importsByCopy()
    {
        const QString root = projectFolder(m_dir, QStringLiteral("copy"));
        const QString source = m_dir.filePath(QStringLiteral("Clip.MOV"));
        QVERIFY(QFile::copy(m_media.silentClip(), source));
        // The third argument requests a copy. The copy is named by the id and keeps the source's
        // extension as written, upper case included.
        const MediaAsset asset = service().importAsset(source, root, true, true);
        const QString id = json::uuidText(asset.id);
        QCOMPARE(asset.path, root + QStringLiteral("/Media/") + id + QStringLiteral(".MOV"));
        QCOMPARE(test::readFile(asset.path), test::readFile(source));
        QCOMPARE(asset.name, QStringLiteral("Clip.MOV"));
        QCOMPARE(asset.thumbnail, root + QStringLiteral("/Cache/") + id + QStringLiteral(".jpg"));
        QCOMPARE(imageSize(*asset.thumbnail), QSize(480, 270));
        QCOMPARE(asset.importIdentity, MediaService::importIdentity(source));
        QVERIFY(!asset.hasAudio);
    }

    void importsStill()
    {
        const QString root = projectFolder(m_dir, QStringLiteral("still"));
        const MediaAsset asset = service().importAsset(m_media.still(), root, true);
        QVERIFY(asset.isImage);
        // A still imported as a copy keeps its `.png` extension under `Media`.
        QVERIFY(asset.path.endsWith(QStringLiteral(".png")));
        QCOMPARE(imageSize(*asset.thumbnail), QSize(480, 270));
    }

    // FFmpeg's image reader takes "%d" in a path for a frame number; a still is one file whatever
    // its folder and name hold, and its format is told by its bytes, not its extension.
    void importsStillsWhateverTheirPathHolds_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("folder 50%done") << QStringLiteral("Trip 50%done") << QStringLiteral("still.png");
        QTest::newRow("name with %03d") << QStringLiteral("plain") << QStringLiteral("frame%03d.png");
        QTest::newRow("a PNG named .jpg") << QStringLiteral("take%d") << QStringLiteral("photo.jpg");
    }
    void importsStillsWhateverTheirPathHolds()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QTemporaryDir dir;
        // The folder and file names here contain `%` sequences, and one PNG carries a `.jpg` name.
        // The import must still read this one file.
        const QString source = dir.filePath(folder + QLatin1Char('/') + name);
        QVERIFY(test::writeFile(source, test::readFile(m_media.still())));
        const MediaAsset asset = service().importAsset(source, projectFolder(dir, folder + QStringLiteral(" project")),
                                                       false);
        QVERIFY(asset.isImage);
        QCOMPARE(QSize(asset.width, asset.height), QSize(320, 180));
        // The codec is reported as png whatever the extension, showing that the format was told
        // from the bytes.
        QCOMPARE(service().probe(source).codec, QStringLiteral("png"));
        QCOMPARE(imageSize(*asset.thumbnail), QSize(480, 270));
    }

    // A still is a file FFmpeg reads as one picture, in any format it reads and whatever the file
    // is named: a BMP is no 0-second movie.
    void importsStillsOfEveryFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("path");
        QTest::newRow("BMP") << QStringLiteral("bmp") << QStringLiteral("photo.bmp");
        QTest::newRow("TGA") << QStringLiteral("tga") << QStringLiteral("photo.tga");
        QTest::newRow("PPM") << QStringLiteral("ppm") << QStringLiteral("photo.ppm");
        QTest::newRow("PGM") << QStringLiteral("pgm") << QStringLiteral("photo.PGM");
        QTest::newRow("QOI") << QStringLiteral("qoi") << QStringLiteral("photo.qoi");
        QTest::newRow("JPEG XL") << QStringLiteral("jxl") << QStringLiteral("photo.jxl");
        QTest::newRow("BMP named as a movie") << QStringLiteral("bmp") << QStringLiteral("photo.mov");
        QTest::newRow("BMP named as nothing, in a folder 50%done")
            << QStringLiteral("bmp") << QStringLiteral("Trip 50%done/photo.dat");
    }
    void importsStillsOfEveryFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, path);
        // `stillAs` makes the fixture still in the named format. Its bytes are then copied under
        // the row's name, which may have a misleading extension or sit in a folder with `%` in its
        // name.
        const QString made = m_media.stillAs(format);
        QVERIFY(!made.isEmpty());
        QTemporaryDir dir;
        const QString source = dir.filePath(path);
        QVERIFY(test::writeFile(source, test::readFile(made)));
        const MediaAsset asset = service().importAsset(source, projectFolder(dir, QStringLiteral("project")), false);
        QVERIFY(asset.isImage);
        QCOMPARE(QSize(asset.width, asset.height), QSize(320, 180));
        QCOMPARE(imageSize(*asset.thumbnail), QSize(480, 270));
        // The probe flags the file as a still even when it is named like a movie, so it is not
        // taken as a zero-length movie.
        QVERIFY(service().probe(source).still);
    }

    // A file that is neither a movie nor a still is refused by its name, and nothing of it is
    // written into the project.
    void refusesWhatIsNeitherAMovieNorAStill_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("noise named as a movie") << QStringLiteral("noise.mp4");
        QTest::newRow("noise named as a still") << QStringLiteral("noise.bmp");
        QTest::newRow("noise named as a photo") << QStringLiteral("noise.jpg");
        QTest::newRow("noise named as nothing") << QStringLiteral("noise");
    }
    void refusesWhatIsNeitherAMovieNorAStill()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString source = dir.filePath(name);
        // A fixed seed makes the noise the same on every run. 65536 bytes are filled as 16384
        // 32-bit words.
        QRandomGenerator noise(57);
        QByteArray bytes(65536, Qt::Uninitialized);
        noise.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QVERIFY(test::writeFile(source, bytes));
        const QString root = projectFolder(dir, QStringLiteral("project"));
        try {
            // This is a copy import, so a refusal that came after copying would leave traces. Both
            // folders must stay empty.
            service().importAsset(source, root, true);
            QFAIL("noise was imported");
        } catch (const StudioError &error) {
            QCOMPARE(error.message(), QStringLiteral("No readable video or image in ") + name + QLatin1Char('.'));
        }
        QCOMPARE(test::entries(root + QStringLiteral("/Media")), QStringList());
        QCOMPARE(test::entries(root + QStringLiteral("/Cache")), QStringList());
    }

    // A valid file whose metadata runs to megabytes: a cut answer could not be read.
    void largeMetadataIsRead()
    {
        const QString metadata = m_dir.filePath(QStringLiteral("large-metadata.txt"));
        // A 2.5 MB comment, well above typical pipe buffers, makes ffprobe's description of the
        // file several megabytes long.
        QVERIFY(test::writeFile(metadata, ";FFMETADATA1\ncomment=" + QByteArray(2'500'000, 'x') + '\n'));
        const QString movie = m_dir.filePath(QStringLiteral("large-metadata.mkv"));
        const MediaService media = service();
        // This copies the clip's streams unchanged (`-map 0`, `-c copy`) and takes the metadata
        // from the second input (`-map_metadata 1`). Only the metadata grows.
        media.runner->runFFmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), m_media.clip(),
                                 QStringLiteral("-f"), QStringLiteral("ffmetadata"), QStringLiteral("-i"), metadata,
                                 QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map_metadata"),
                                 QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("copy"), movie});
        const ProbeResult probed = media.probe(movie);
        QCOMPARE(QSize(probed.width, probed.height), QSize(320, 180));
        QVERIFY(probed.hasAudio);
    }

    void metadataPastTheCeilingIsRefused()
    {
        QTemporaryDir bin;
        // The fake ffprobe writes 70,000,000 bytes, more than the 64 MB in the message. Reading
        // must stop with a StudioError instead of taking the whole answer.
        const test::FakeFFmpegOnPath endless(bin.path(), "head -c 70000000 /dev/zero\n", QStringLiteral("ffprobe"));
        try {
            service().probe(m_media.clip());
            QFAIL("an answer past the ceiling was taken");
        } catch (const StudioError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("The details of “clip.mp4” are too large to read: ffprobe describes it in more "
                                    "than 64 MB."));
        }
    }

    void thumbnailOfMovieWhoseSoundOutlastsThePicture()
    {
        // The container lasts 2 s, the picture 0.2 s: the usual seek (0.67 s) finds no picture.
        const QString movie = m_dir.filePath(QStringLiteral("short-picture.mkv"));
        const MediaService media = service();
        media.runner->runFFmpeg(
            test::words("-v error -f lavfi -i testsrc2=size=320x180:rate=30:duration=0.2 -f lavfi -i "
                        "sine=duration=2 -c:v ffv1 -c:a pcm_s16le")
            << movie);
        // Importing probes the file and makes the thumbnail. The clip's duration follows the
        // picture stream (0.2 s), not the container's 2 s.
        const MediaAsset asset = media.importAsset(movie, projectFolder(m_dir, QStringLiteral("short-picture")), false);
        // The clip lasts as long as its picture.
        QVERIFY2(qAbs(asset.duration - 0.2) < 0.01, qPrintable(QString::number(asset.duration)));
        QCOMPARE(imageSize(*asset.thumbnail), QSize(480, 270));
        // A length that reaches past the picture (a clip imported before) still gets its thumbnail.
        const QString thumbnail = m_dir.filePath(QStringLiteral("short-picture.jpg"));
        // A length of 2 s puts the seek past the last picture, yet a 480×270 thumbnail is still
        // written.
        media.generateThumbnail(movie, thumbnail, 2, false, false);
        QCOMPARE(imageSize(thumbnail), QSize(480, 270));
    }

    // A film's candidates come from one pass over it, or from one run that seeks to each: each is
    // the picture one seek to its moment would give, wherever its moment falls among the key
    // frames and the others' moments.
    void onePassTakesTheSamePicturesAsSeeks_data()
    {
        QTest::addColumn<QList<double>>("moments");
        QTest::newRow("in order, across groups of pictures") << QList<double>{0.2, 0.9, 1.5, 2.6};
        QTest::newRow("out of order and repeated") << QList<double>{2.0, 0.5, 2.0, 0.5, 1.234};
        QTest::newRow("the first and the last picture") << QList<double>{0.0, 2.96};
        QTest::newRow("between two pictures") << QList<double>{1.01, 1.02, 1.05};
    }
    void onePassTakesTheSamePicturesAsSeeks()
    {
        QFETCH(QList<double>, moments);
        QTemporaryDir dir;
        const QString &movie = m_keyFramed;
        const MediaService media = service();
        // One quality setting, scale and colour coding are passed to all three command builders,
        // so any difference in output bytes can only come from how pictures are chosen.
        const QStringList quality{QStringLiteral("-q:v"), QStringLiteral("3")};
        const ColourCoding sd{QStringLiteral("smpte170m"), false};
        QList<ThumbnailMoment> all;
        for (qsizetype n = 0; n < moments.size(); ++n) {
            // "%d" in a name stays a name.
            all.append({moments[n], dir.filePath(QStringLiteral("pass-%1-%d.jpg").arg(n))});
            // The reference is one run per moment, each a single seek. The one-pass command and
            // the seeks-in-one-run command each cover all moments at once.
            media.runner->runFFmpeg(thumbnailCommand(movie, dir.filePath(QStringLiteral("seek-%1.jpg").arg(n)),
                                                     moments[n], QStringLiteral("160:-2"), sd, quality));
        }
        media.runner->runFFmpeg(thumbnailsCommand(movie, all, QStringLiteral("160:-2"), sd, quality));
        QList<ThumbnailMoment> seeks;
        for (qsizetype n = 0; n < moments.size(); ++n)
            seeks.append({moments[n], dir.filePath(QStringLiteral("seeks-%1-%d.jpg").arg(n))});
        media.runner->runFFmpeg(thumbnailSeeksCommand(movie, seeks, QStringLiteral("160:-2"), sd, quality));
        const auto bytes = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        for (qsizetype n = 0; n < moments.size(); ++n) {
            const QByteArray seek = bytes(dir.filePath(QStringLiteral("seek-%1.jpg").arg(n)));
            QVERIFY(!seek.isEmpty());
            // Each moment's JPEG from both batch commands must match the single-seek JPEG byte for
            // byte, including for repeated and unordered moments.
            QVERIFY2(bytes(all[n].destination) == seek, qPrintable(QString::number(moments[n])));
            QVERIFY2(bytes(seeks[n].destination) == seek, qPrintable(QString::number(moments[n])));
        }
    }

    void thumbnailGoesWhereItIsAsked()
    {
        // Without care the image writer reads "%d" in the path as a frame number: "take1".
        QTemporaryDir dir;
        // The sibling `take1` is exactly what `take%d` would expand to as a frame pattern. Its
        // Cache staying empty shows the thumbnail went to the literal path.
        const QString root = projectFolder(dir, QStringLiteral("take%d"));
        const QString sibling = projectFolder(dir, QStringLiteral("take1"));
        const MediaAsset asset = service().importAsset(m_media.clip(), root, false);
        QCOMPARE(asset.thumbnail, root + QStringLiteral("/Cache/") + json::uuidText(asset.id) + QStringLiteral(".jpg"));
        QCOMPARE(imageSize(*asset.thumbnail), QSize(480, 270));
        QCOMPARE(test::entries(sibling + QStringLiteral("/Cache")), QStringList());
    }

    void failedImportLeavesNothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("withCache");
        // Sound alone fails at the probe, before anything is copied.
        QTest::newRow("probe fails") << m_media.audioOnly() << true;
        // The copy is made, then the thumbnail cannot be written: the copy goes again.
        QTest::newRow("thumbnail fails after the copy") << m_media.clip() << false;
    }
    void failedImportLeavesNothing()
    {
        QFETCH(QString, source);
        QFETCH(bool, withCache);
        QTemporaryDir dir;
        // Without `Cache`, the thumbnail write fails after the copy into `Media`. The copy must
        // then be removed, and the project's top level must be listed exactly as before.
        const QString root = projectFolder(dir, QStringLiteral("project"), withCache);
        const QStringList before = test::entries(root);
        // The test catches std::exception because the two rows fail with different error types.
        QVERIFY_THROWS_EXCEPTION(std::exception, service().importAsset(source, root, true));
        QCOMPARE(test::entries(root), before);
        QCOMPARE(test::entries(root + QStringLiteral("/Media")), QStringList());
        if (withCache)
            QCOMPARE(test::entries(root + QStringLiteral("/Cache")), QStringList());
    }

    // Qt reads a name that is not UTF-8 (Latin-1's "é" is the byte 0xE9) with U+FFFD in its
    // place, and that path opens nothing: the import says the name is the problem, by reference
    // or as a copy, for the file's own name or its folder's, and writes nothing. A name that
    // holds U+FFFD as UTF-8 is an ordinary name.
    void aNameThatIsNotUTF8IsNamedAsTheProblem_data()
    {
        QTest::addColumn<QByteArray>("folder"); // below the test's folder; empty for none
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("refused"); // what is named: "file", "folder" or nothing
        QTest::newRow("by reference") << QByteArray() << QByteArray("Caf\xE9 1998.mp4") << false << "file";
        QTest::newRow("as a copy") << QByteArray() << QByteArray("Caf\xE9 1998.mp4") << true << "file";
        QTest::newRow("in a folder of such a name")
            << QByteArray("\xC9t\xE9 98") << QByteArray("clip.mp4") << true << "folder";
        QTest::newRow("U+FFFD written in UTF-8")
            << QByteArray() << QByteArray("Caf\xEF\xBF\xBD.mp4") << true << QString();
    }
    void aNameThatIsNotUTF8IsNamedAsTheProblem()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, file);
        QFETCH(bool, copy);
        QFETCH(QString, refused);
        QTemporaryDir dir;
        // Qt cannot reach these byte names, so they are deleted by bytes. The guard is declared
        // after `dir`, so it runs before `dir` is cleaned up.
        const auto removeFirst = qScopeGuard([&] { test::removeByBytes(dir.path()); });
        const QString root = projectFolder(dir, QStringLiteral("project"));
        QString parent = dir.filePath(QStringLiteral("archive"));
        QVERIFY(QDir().mkpath(parent + QStringLiteral("/sub")));
        if (!folder.isEmpty()) {
            // `renameToBytes` gives `archive/sub` the row's non-UTF-8 bytes and returns the new
            // path; empty means the rename failed.
            parent = test::renameToBytes(parent + QStringLiteral("/sub"), folder);
            QVERIFY(!parent.isEmpty());
        }
        const QString placed = dir.filePath(QStringLiteral("archive/clip.mp4"));
        QVERIFY(QFile::copy(m_media.clip(), placed));
        // The file goes into the folder by its bytes: Qt cannot reach a folder of such a name.
        const QByteArray bytes = QFile::encodeName(dir.filePath(QStringLiteral("archive"))) + '/'
            + (folder.isEmpty() ? file : folder + '/' + file);
        // The clip is moved into place with a byte path through the C library, because a QString
        // path cannot name these folders.
        QCOMPARE(::rename(QFile::encodeName(placed).constData(), bytes.constData()), 0);
        // Decoding puts U+FFFD where the bad bytes were. This is the path a user's selection would
        // hand to the import, and it opens nothing.
        const QString seen = QFile::decodeName(bytes);

        try {
            const MediaAsset asset = service().importAsset(seen, root, copy);
            QVERIFY2(refused.isEmpty(), "imported a path that opens nothing");
            // Only the row with a real U+FFFD in UTF-8 gets here. Its name decodes back exactly,
            // and the test ends without the empty-folder checks, since that import succeeded by
            // copy.
            QCOMPARE(asset.name, QFile::decodeName(file));
            return;
        } catch (const StudioError &error) {
            QVERIFY2(!refused.isEmpty(), qPrintable(error.message()));
            // The message names either the file or the folder as decoded, always places it in the
            // `archive` folder, and puts the word "file" or "folder" in both `%3` slots.
            const QString named = refused == QLatin1String("file") ? QFile::decodeName(file)
                                                                   : QFile::decodeName(folder);
            const QString where = dir.filePath(QStringLiteral("archive"));
            QCOMPARE(error.message(),
                     QStringLiteral("“%1” in “%2” cannot be opened: the %3 name is not UTF-8 text, as names copied "
                                    "from older systems often are, so its characters cannot be read. Rename the %3, "
                                    "for example in the file manager, then try again.")
                         .arg(named, where, refused));
        }
        // These checks run only after a refusal; neither the copy nor the thumbnail may be left
        // behind.
        QCOMPARE(test::entries(root + QStringLiteral("/Media")), QStringList());
        QCOMPARE(test::entries(root + QStringLiteral("/Cache")), QStringList());
    }

    void failedThumbnailKeepsThePreviousOne()
    {
        QTemporaryDir dir;
        const QString destination = dir.filePath(QStringLiteral("thumb.jpg"));
        // The existing file holds known bytes, so the check can tell whether the failed run
        // touched it.
        QVERIFY(test::writeFile(destination, "previous"));
        QVERIFY_THROWS_EXCEPTION(
            ProcessFailure,
            service().generateThumbnail(dir.filePath(QStringLiteral("missing.mp4")), destination, 2, false, false));
        // After the failure, the old contents are intact and no stray temporary file is left
        // beside them.
        QCOMPARE(test::readFile(destination), QByteArray("previous"));
        QCOMPARE(test::entries(dir.path()), QStringList{QStringLiteral("thumb.jpg")});

        // A successful run replaces the file in place, and the folder still holds only that one
        // name.
        service().generateThumbnail(m_media.clip(), destination, 2, false, false);
        QCOMPARE(imageSize(destination), QSize(480, 270));
        QCOMPARE(test::entries(dir.path()), QStringList{QStringLiteral("thumb.jpg")});
    }

    void importIdentityFollowsTheFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("clip.mov"));
        const QString link = dir.filePath(QStringLiteral("link.mov"));
        QVERIFY(test::writeFile(file, "12345"));
        QVERIFY(QFile::link(file, link));
        const QString identity = MediaService::importIdentity(file);
        // The identity begins with the canonical path and the size in bytes (5 here), separated by
        // `|`.
        QVERIFY2(identity.startsWith(QFileInfo(file).canonicalFilePath() + QStringLiteral("|5|")),
                 qPrintable(identity));
        // The last field must be written out in full, not in exponent form, so that equal files
        // always give equal text.
        QVERIFY(!identity.section(QLatin1Char('|'), -1).contains(QLatin1Char('e'))); // never exponent form
        // The link resolves to the same canonical path, so both give one identity.
        QCOMPARE(MediaService::importIdentity(link), identity);

        QVERIFY(test::writeFile(file, "123456"));
        // A changed size gives a different identity. A missing file throws FileError instead of
        // producing one.
        QVERIFY(MediaService::importIdentity(file) != identity);
        QVERIFY_THROWS_EXCEPTION(FileError, MediaService::importIdentity(dir.filePath(QStringLiteral("missing.mov"))));
    }

    void reportsDependencies()
    {
        const QStringList filters{QStringLiteral("drawtext: available"), QStringLiteral("lut3d: available"),
                                  QStringLiteral("vidstabdetect: available"),
                                  QStringLiteral("vidstabtransform: available")};
        // A fake tool given as the Gyroflow path is reported available. When FFmpeg is found, the
        // four filter lines follow the three tool lines.
        QCOMPARE(service(test::fakeTool(QStringLiteral("exits-two"))).dependencies(),
                 QStringList({QStringLiteral("FFmpeg library: available"), QStringLiteral("ffprobe library: available"),
                              QStringLiteral("Gyroflow (optional): available")})
                     + filters);
        // The test's folder exists but is not a Gyroflow program, and it is reported as not found.
        QCOMPARE(service(m_dir.path()).dependencies().at(2), QStringLiteral("Gyroflow (optional): not found"));

        const QByteArray path = qgetenv("PATH");
        // With PATH holding only the test's folder, neither FFmpeg nor ffprobe is found, and the
        // filter lines are left out. The guard puts PATH back even if a comparison fails.
        qputenv("PATH", m_dir.path().toLocal8Bit());
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
        QCOMPARE(service().dependencies(),
                 QStringList({QStringLiteral("FFmpeg library: not found"), QStringLiteral("ffprobe library: not found"),
                              QStringLiteral("Gyroflow (optional): not found")}));
    }

    void cancelledDependencyCheckReportsCancellation()
    {
        const MediaService media = service();
        // A cancelled runner makes the dependency check throw, rather than list every tool as not
        // found.
        media.runner->cancel();
        QVERIFY_THROWS_EXCEPTION(CancellationError, media.dependencies());
    }

    void validatesMovies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<bool>("passes");
        QTest::newRow("clip") << m_media.clip() << 320 << false << true;
        QTest::newRow("wrong size") << m_media.clip() << 640 << false << false;
        QTest::newRow("no sound") << m_media.silentClip() << 320 << false << false;
        QTest::newRow("not lossless") << m_media.clip() << 320 << true << false;
        QTest::newRow("still") << m_media.still() << 320 << false << false;
        // This file does not exist at first, so the test body makes it from the clip with lossless
        // FFV1 picture and 24-bit PCM sound.
        QTest::newRow("lossless") << m_dir.filePath(QStringLiteral("lossless.mkv")) << 320 << true << true;
    }
    void validatesMovies()
    {
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(bool, lossless);
        QFETCH(bool, passes);
        const MediaService media = service();
        // Only the lossless row's file can be missing, because every other row names an existing
        // fixture.
        if (!QFile::exists(path)) {
            media.runner->runFFmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                     m_media.clip(), QStringLiteral("-c:v"), QStringLiteral("ffv1"),
                                     QStringLiteral("-c:a"), QStringLiteral("pcm_s24le"), path});
        }
        try {
            // Each row is checked for a required width, a height of 180, and whether a lossless
            // codec is demanded. The H.264 clip fails when lossless is required, and so do the
            // still and the silent clip.
            const ProbeResult probed = media.validateMovie(path, width, 180, lossless);
            QVERIFY(passes);
            QCOMPARE(probed.width, width);
        } catch (const StudioError &error) {
            QVERIFY(!passes);
            // Every kind of mismatch gives this one sentence, so the message does not say which
            // check failed.
            QCOMPARE(error.message(),
                     QStringLiteral(
                         "The rendered movie did not pass duration, dimensions, audio, or lossless codec validation."));
        }
    }
};

// The tests run under a core application with no GUI; image reading and the tools need no
// windowing system.
QTEST_GUILESS_MAIN(tst_MediaService)
#include "tst_MediaService.moc"
