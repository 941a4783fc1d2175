// Preview against export: how closely the live grade of a frame matches what the render makes of
// it, the lossless segment and the finished film. Three generated clips, tagged as cameras and
// phones tag them (1080p BT.709, SD BT.601, and 1080p HLG in BT.2020 at 10 bits, a phone's HDR),
// are decoded as the player receives them (the HLG clip through the converted copy the preview
// plays it from) and graded live, and rendered with the same grade into a segment and into films
// at the clip's size, lossless (FFV1) and as exported by default (H.264); the segment is read as
// it is stored and each film as a player decodes it, by its tags. Prints, per clip and grade and
// measured in one run, the PSNR in dB of the live grade against each and the time the live grade
// took for the frame. An argument measures only the clips whose name holds it ("HLG").

#include "engine/media/MediaService.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/process/ProcessRunner.h"
#include "fixture/DecodedFrames.h"
#include "model/MediaAsset.h"
#include "model/StudioProject.h"
#include "model/settings/ProcessingSettings.h"
#include "session/preview/LiveGrade.h"
#include "session/preview/PlaybackProxy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace kinoloom;

namespace {

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

QByteArray ffmpeg(const QStringList &arguments)
{
    return run(
        QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")}
            + arguments);
}

struct Source
{
    const char *name;
    QSize size;
    QString matrix; // as tagged, "bt709" or "smpte170m"; "bt2020nc" for HLG
    bool hlg = false; // HLG in BT.2020 at 10 bits, made from the SDR BT.709 picture
};

// A fifth of a second: the test pattern over soft colour waves, so the frame has both hard edges
// and the smooth tones where a grade shows.
QString makeSource(const QString &folder, const Source &source)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(source.name) + QStringLiteral(".mp4"));
    const int w = source.size.width();
    const int h = source.size.height();
    const QString scaler = source.matrix == QStringLiteral("bt709") ? QStringLiteral("bt709") : QStringLiteral("bt601");
    // A phone's HLG: SDR white at HDR reference white (75 % HLG, ITU-R BT.2408).
    const QString coding = source.hlg
        ? QStringLiteral("zscale=tin=bt709:pin=bt709:min=gbr:rin=full:t=linear:p=bt709:m=gbr:r=full:npl=203,"
                         "format=gbrpf32le,zscale=tin=linear:pin=bt709:min=gbr:rin=full:t=arib-std-b67:p=bt2020:"
                         "m=bt2020nc:r=limited:npl=203,format=yuv420p10le")
        : QStringLiteral("scale=out_color_matrix=%1:out_range=tv,format=yuv420p").arg(scaler);
    const QString picture = QStringLiteral(
                                "testsrc2=s=%1x%2:r=30:d=0.2,format=gbrp[pattern];"
                                "nullsrc=s=%1x%2:r=30:d=0.2,format=gbrp,"
                                "geq=r='128+100*sin(X/%3)':g='128+100*sin(Y/%4+1)':b='128+100*sin((X+Y)/%5+2)'[soft];"
                                "[soft][pattern]blend=all_expr='A*0.6+B*0.4',")
                                .arg(w)
                                .arg(h)
                                .arg(w / 6.4)
                                .arg(h / 5.4)
                                .arg(w / 4.8)
        + coding;
    QStringList encoding{QStringLiteral("-c:v"),
                         QStringLiteral("libx264"),
                         QStringLiteral("-crf"),
                         QStringLiteral("12"),
                         QStringLiteral("-colorspace"),
                         source.matrix,
                         QStringLiteral("-color_primaries"),
                         source.matrix,
                         QStringLiteral("-color_trc"),
                         source.matrix};
    if (source.hlg) {
        encoding = {QStringLiteral("-c:v"),
                    QStringLiteral("libx265"),
                    QStringLiteral("-crf"),
                    QStringLiteral("12"),
                    QStringLiteral("-x265-params"),
                    QStringLiteral("log-level=error"),
                    QStringLiteral("-colorspace"),
                    QStringLiteral("bt2020nc"),
                    QStringLiteral("-color_primaries"),
                    QStringLiteral("bt2020"),
                    QStringLiteral("-color_trc"),
                    QStringLiteral("arib-std-b67"),
                    QStringLiteral("-color_range"),
                    QStringLiteral("tv")};
    }
    ffmpeg(QStringList{QStringLiteral("-filter_complex"), picture} + encoding + QStringList{path});
    return path;
}

YCbCrMatrix matrixNamed(const QString &name)
{
    if (name == QStringLiteral("bt709"))
        return YCbCrMatrix::bt709;
    if (name.startsWith(QStringLiteral("bt2020")))
        return YCbCrMatrix::bt2020;
    return YCbCrMatrix::bt601;
}

// The first video stream's pixel format and matrix tag, as ffprobe names them.
std::pair<QString, QString> pictureOf(const QString &path)
{
    const QJsonObject probe = QJsonDocument::fromJson(
                                  run(QStringLiteral("ffprobe"),
                                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                       QStringLiteral("v:0"), QStringLiteral("-show_streams"), QStringLiteral("-of"),
                                       QStringLiteral("json"), path}))
                                  .object();
    const QJsonObject stream = probe.value(QStringLiteral("streams")).toArray().first().toObject();
    return {stream.value(QStringLiteral("pix_fmt")).toString(), stream.value(QStringLiteral("color_space")).toString()};
}

// A segment as it is stored: 8-bit R'G'B' as it is, 16-bit Y'CbCr by its matrix.
QImage segmentFrame(const QString &path, QSize size)
{
    const auto [format, matrix] = pictureOf(path);
    if (format == QStringLiteral("bgr0")) {
        const QByteArray rgb = ffmpeg({QStringLiteral("-i"), path, QStringLiteral("-frames:v"), QStringLiteral("1"),
                                       QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                       QStringLiteral("rgb24"), QStringLiteral("pipe:1")});
        if (rgb.size() != qsizetype(size.width()) * size.height() * 3)
            return {};
        return QImage(reinterpret_cast<const uchar *>(rgb.constData()), size.width(), size.height(), size.width() * 3,
                      QImage::Format_RGB888)
            .copy();
    }
    return test::decodedFrame(path, size, QStringLiteral("yuv444p16le"), matrixNamed(matrix));
}

// A film as a player shows it: decoded by the matrix it is tagged with (4:2:0 as encoded, a
// lossless one at 16 bits).
QImage filmFrame(const QString &path, QSize size)
{
    const auto [format, matrix] = pictureOf(path);
    const QString read = format == QStringLiteral("yuv420p") ? format : QStringLiteral("yuv444p16le");
    return test::decodedFrame(path, size, read, matrixNamed(matrix));
}

struct Case
{
    const char *name;
    std::function<void(ClipGrade &)> grade;
    double cropScale = 1;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QTemporaryDir folder;

    const QList<Case> cases = {
        {"neutral", [](ClipGrade &) {}},
        {"brightness +0.1", [](ClipGrade &g) { g.brightness = 0.1; }},
        {"brightness -0.2", [](ClipGrade &g) { g.brightness = -0.2; }},
        {"contrast 1.5", [](ClipGrade &g) { g.contrast = 1.5; }},
        {"contrast 0.5", [](ClipGrade &g) { g.contrast = 0.5; }},
        {"saturation 1.8", [](ClipGrade &g) { g.saturation = 1.8; }},
        {"saturation 0", [](ClipGrade &g) { g.saturation = 0; }},
        {"gamma 1.6", [](ClipGrade &g) { g.gamma = 1.6; }},
        {"gamma 0.6", [](ClipGrade &g) { g.gamma = 0.6; }},
        {"temperature +0.5", [](ClipGrade &g) { g.temperature = 0.5; }},
        {"temperature -0.5", [](ClipGrade &g) { g.temperature = -0.5; }},
        {"contrast stretch 100", [](ClipGrade &g) { g.setContrastStretch(100); }},
        {"highlight recovery 100", [](ClipGrade &g) { g.setHighlightRecovery(100); }},
        {"all at once",
         [](ClipGrade &g) {
             g.brightness = 0.05;
             g.contrast = 1.2;
             g.saturation = 1.3;
             g.gamma = 0.9;
             g.temperature = 0.3;
             g.setContrastStretch(50);
             g.setHighlightRecovery(60);
         }},
        {"crop 1.5, neutral grade", [](ClipGrade &) {}, 1.5},
        {"crop 1.2, all at once",
         [](ClipGrade &g) {
             g.brightness = 0.05;
             g.contrast = 1.2;
             g.saturation = 1.3;
             g.temperature = -0.2;
             g.setContrastStretch(30);
         },
         1.2},
    };
    const QList<Source> sources = {{"BT.709 1080p", QSize(1920, 1080), QStringLiteral("bt709")},
                                   {"BT.601 SD", QSize(640, 360), QStringLiteral("smpte170m")},
                                   {"HLG 1080p", QSize(1920, 1080), QStringLiteral("bt2020nc"), true}};

    const Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
    int index = 0;
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const Source &source : sources) {
        if (!QString::fromUtf8(source.name).contains(only))
            continue;
        const QString path = makeSource(folder.path(), source);
        const QSize size = source.size;
        // What the player hands over for this clip: 8-bit 4:2:0 in its own matrix. An HDR clip plays
        // from the copy the preview converts as a render does, in BT.709.
        QString played = path;
        YCbCrMatrix matrix = matrixNamed(source.matrix);
        if (source.hlg) {
            played = QDir(folder.path()).filePath(QStringLiteral("proxy.mp4"));
            try {
                ProcessRunner runner;
                PlaybackProxy::make(runner, path, played, std::nullopt,
                                    PlaybackProxy::Picture::of(
                                        MediaService{ToolPaths(), std::make_shared<ProcessRunner>()}.probe(path)));
            } catch (const std::exception &error) {
                std::fprintf(stderr, "playback copy failed: %s\n", error.what());
                return 1;
            }
            matrix = YCbCrMatrix::bt709;
        }
        const QImage playerFrame = test::decodedFrame(played, size, QStringLiteral("yuv420p"), matrix, true);
        if (playerFrame.isNull())
            return 1;

        std::printf("%s\n%-26s %12s %12s %12s %10s\n", source.name, "grade", "segment (dB)", "FFV1 (dB)", "H.264 (dB)",
                    "live (ms)");
        double lowestSegment = 1e9;
        double lowestLossless = 1e9;
        double lowestFilm = 1e9;
        for (const Case &c : cases) {
            MediaAsset clip = MediaAsset::create(path, QStringLiteral("source.mp4"), 0.2, size.width(), size.height(),
                                                 30, false, false);
            ClipGrade grade;
            c.grade(grade);
            clip.grade = grade;
            clip.setCropScale(c.cropScale);
            StudioProject project;
            project.assets = {clip};
            ProcessingSettings &settings = project.settings;
            settings.fps = 30;
            settings.exportResolution = ExportResolution::source;
            settings.softwareEncoding = true;

            const QString root = QDir(folder.path()).filePath(QStringLiteral("project-%1").arg(index));
            QDir().mkpath(root + QStringLiteral("/Cache"));
            const QString directory = Pipeline::renderJobFolder(root);
            QString segment;
            QString lossless;
            QString film;
            try {
                segment = pipeline.renderSegment(clip, settings, directory, Pipeline::cacheRoot(root), index,
                                                 size.width(), size.height(), 0.1, false, false);
                // At the clip's size whatever the crop, which would otherwise make the film smaller.
                settings.exportCodec = ExportCodec::ffv1;
                lossless = pipeline.render(project, root, false, false, size).path;
                settings.exportCodec = ExportCodec::h264;
                film = pipeline.render(project, root, false, false, size).path;
            } catch (const std::exception &error) {
                std::fprintf(stderr, "render failed: %s\n", error.what());
                return 1;
            }
            ++index;

            const LiveGrade live = LiveGrade::forClip(clip, settings);
            QElapsedTimer timer;
            timer.start();
            const QImage graded = live.apply(playerFrame, matrix);
            const double milliseconds = timer.nsecsElapsed() / 1e6;
            const double toSegment = test::psnr(graded, segmentFrame(segment, size));
            const double toLossless = test::psnr(graded, filmFrame(lossless, size));
            const double toFilm = test::psnr(graded, filmFrame(film, size));
            lowestSegment = std::min(lowestSegment, toSegment);
            lowestLossless = std::min(lowestLossless, toLossless);
            lowestFilm = std::min(lowestFilm, toFilm);
            std::printf("%-26s %12.2f %12.2f %12.2f %10.1f\n", c.name, toSegment, toLossless, toFilm, milliseconds);
        }
        std::printf("lowest PSNR: %.2f dB against the segment, %.2f dB against the lossless film, %.2f dB against "
                    "the H.264 film\n\n",
                    lowestSegment, lowestLossless, lowestFilm);
    }
    return 0;
}
