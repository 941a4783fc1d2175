#include "engine/media/MediaService.h"

#include "engine/media/FFmpegText.h"
#include "engine/media/FileCopy.h"
#include "engine/media/FileNameBytes.h"
#include "engine/media/LUTFile.h"
#include "engine/media/MediaFileTypes.h"
#include "engine/media/PictureConversion.h"
#include "engine/media/PictureLength.h"
#include "engine/media/ProbeMemo.h"
#include "engine/media/ThumbnailCommand.h"
#include "engine/process/ProcessFailure.h"
#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"
#include "model/FileError.h"
#include "model/FileOperations.h"
#include "model/MessageValue.h"
#include "model/PathText.h"
#include "model/json/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace kinoloom {

namespace {

// Names in the listing of `ffmpeg -filters`: " T.C drawtext  V->V  Draw text ...".
QSet<QString> filterNames(const QString &listing)
{
    QSet<QString> names;
    for (const QString &line : listing.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() >= 3 && fields.at(2).contains(QLatin1String("->")))
            names.insert(fields.at(1));
    }
    return names;
}

// Runs `check`; true when it succeeds. Only cancellation passes through.
template <typename Check>
bool runs(Check check)
{
    try {
        check();
        return true;
    } catch (const CancellationError &) {
        throw;
    } catch (const std::exception &) {
        return false;
    }
}

// What a file that is neither a movie with a picture and a length nor a picture is refused with.
// A HEIC photo, which phones take by default, is named as such: Debian's FFmpeg has no reader for
// it, and the user can do something about that.
QString unreadable(const QString &path)
{
    const QString name = path::lastComponent(path);
    const QString extension = path::extension(path).toLower();
    if (extension == QStringLiteral("heic") || extension == QStringLiteral("heif"))
        return QStringLiteral("HEIC photos cannot be read here, so “%1” was not imported. Export it as JPEG (any "
                              "photo app can) and import the JPEG: that works.")
            .arg(messageValue(name));
    return ProbeResult::unreadable(name);
}

QString available(bool present, const QString &absent = QStringLiteral("not found"))
{
    return present ? QStringLiteral("available") : absent;
}

} // namespace

bool MediaService::isImage(const QString &path)
{
    return MediaFileTypes::isImage(path);
}

ProbeResult MediaService::probe(const QString &path) const
{
    runner->checkCancellation();
    const QByteArray identity = ProbeMemo::identity(QStandardPaths::findExecutable(QStringLiteral("ffprobe")), path);
    if (std::optional<ProbeResult> known = ProbeMemo::find(identity))
        return *std::move(known);
    ProbeResult probe = probeUncached(path);
    ProbeMemo::keep(identity, probe);
    return probe;
}

ProbeResult MediaService::probeUncached(const QString &path) const
{
    const QString name = path::lastComponent(path);
    const QStringList streams{QStringLiteral("-v"),           QStringLiteral("quiet"), QStringLiteral("-show_streams"),
                              QStringLiteral("-show_format"), QStringLiteral("-of"),   QStringLiteral("json")};
    // Read as one picture: a photo's EXIF orientation shows only on its decoded frame.
    const auto asPicture = [&] {
        return ProbeResult::fromFFprobeJson(runner
                                                ->runFFprobe(streams + QStringList{QStringLiteral("-show_frames")}
                                                             + singlePictureFormat() + QStringList{path})
                                                .toUtf8(),
                                            name, true);
    };
    const auto decoded = [](const ProbeResult &probe) { return probe.width > 0 && probe.height > 0; };
    // A file named as a picture is most likely one, and FFmpeg's guess by name would take a "%d"
    // in its folder's name for a frame number.
    if (isImage(path)) {
        const ProbeResult picture = asPicture();
        if (decoded(picture))
            return picture;
        // No picture after all: a movie under a picture's name is read as the movie it is.
    }
    // FFmpeg's guess by name claims only files named as pictures, so a picture under any other
    // name is told by its bytes, whatever its folder's name holds.
    ProbeResult probe = ProbeResult::fromFFprobeJson(runner->runFFprobe(streams + QStringList{path}).toUtf8(), name);
    if (!probe.still && !(probe.duration > 0))
        probe.duration = measuredLength(path, probe);
    // A picture told so (BMP, PPM, QOI, ... under another name) is read again as the picture reader
    // reads it, as every still is read after: for its orientation, and so that it is known to read.
    if (probe.still && !isImage(path)) {
        try {
            if (const ProbeResult picture = asPicture(); decoded(picture))
                return picture;
        } catch (const ProcessFailure &) {
        }
    }
    return probe;
}

double MediaService::measuredLength(const QString &path, const ProbeResult &probe) const
{
    std::optional<double> end;
    try {
        end = PictureLength::end(runner->runFFprobe(PictureLength::lastPacketsArguments(path)), probe.fps);
    } catch (const ProcessFailure &) {
        // FFmpeg could not seek by the file's index.
    }
    try {
        if (!end)
            end = PictureLength::end(runner->runFFprobe(PictureLength::allPacketsArguments(path)), probe.fps);
    } catch (const ProcessFailure &) {
        return 0;
    }
    const double length = end ? *end - probe.firstPictureTime() : 0;
    return std::isfinite(length) && length > 0 ? length : 0;
}

QString MediaService::importIdentity(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    struct stat status;
    if (resolved.isEmpty() || ::stat(QFile::encodeName(resolved).constData(), &status) != 0)
        throw FileError(QStringLiteral("read the details of"), path,
                        resolved.isEmpty() ? QStringLiteral("No such file or directory") : systemReason());
    const double modified = double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9;
    return resolved + QLatin1Char('|') + QString::number(qint64(status.st_size)) + QLatin1Char('|')
        + ffmpegNumber(modified);
}

MediaAsset MediaService::importAsset(const QString &source, const QString &root, bool copy,
                                     bool middleFrameThumbnail) const
{
    const QString sourcePath = QFileInfo(source).absoluteFilePath();
    FileNameBytes::requireHeld(sourcePath);
    // A file that is neither a movie with a picture and a length nor a picture is refused by its
    // name here: taken in, it would fail the export instead.
    const StudioError refusal(unreadable(sourcePath));
    ProbeResult probed;
    try {
        probed = probe(sourcePath);
    } catch (const ProcessFailure &) {
        // ffprobe could read the file but not tell what it holds. One it could not open (gone, not
        // permitted) keeps the probe's own message.
        if (QFile file(sourcePath); file.open(QIODevice::ReadOnly))
            throw refusal;
        throw;
    } catch (const StudioError &error) {
        // No picture in it: refused as above (a HEIC photo by what it is).
        if (error.message() == ProbeResult::unreadable(path::lastComponent(sourcePath)))
            throw refusal;
        throw;
    }
    if (probed.width <= 0 || probed.height <= 0 || (!probed.still && !(probed.duration > 0)))
        throw refusal;

    const QUuid id = QUuid::createUuid();
    const QString idText = json::uuidText(id);
    const QDir project(root);

    // What this import writes goes again when a later step fails: nothing refers to it yet.
    QStringList written;
    auto removeWritten = qScopeGuard([&] {
        for (const QString &file : std::as_const(written))
            QFile::remove(file);
    });

    QString assetPath = sourcePath;
    if (copy) {
        const QString extension = path::extension(sourcePath);
        const QString name = extension.isEmpty() ? idText : idText + QLatin1Char('.') + extension;
        assetPath = project.absoluteFilePath(QStringLiteral("Media/") + name);
        const std::shared_ptr<ProcessRunner> copyRunner = runner;
        copyFile(sourcePath, assetPath, [copyRunner] { copyRunner->checkCancellation(); });
        written.append(assetPath);
    }

    const QString thumbnail = project.absoluteFilePath(QStringLiteral("Cache/") + idText + QStringLiteral(".jpg"));
    // A still by what FFmpeg reads, not by its name: a BMP is no 0-second movie.
    const bool image = probed.still;
    writeThumbnail(assetPath, thumbnail, probed.duration, image, middleFrameThumbnail, probed);
    written.append(thumbnail);

    const QString identity = importIdentity(sourcePath);

    MediaAsset asset = MediaAsset::create(assetPath, path::lastComponent(sourcePath), probed.duration, probed.width,
                                          probed.height, probed.fps, probed.hasAudio, image);
    asset.id = id;
    asset.thumbnail = thumbnail;
    asset.importIdentity = identity;
    removeWritten.dismiss();
    return asset;
}

QStringList MediaService::thumbnailArguments(const QString &source, const QString &destination, double duration,
                                             bool image, bool middle, const ProbeResult &probe)
{
    std::optional<double> seek;
    if (!image)
        seek = middle ? duration * 0.5 : std::min(duration / 3, 1.0);
    const QString size = PictureConversion::widthScale(probe, 480);
    const QStringList encoding{QStringLiteral("-threads"), QStringLiteral("1")};
    if (seek && !probe.seeksSafely())
        return thumbnailFromStartCommand(source, destination, *seek, size, PictureConversion::codingAfter(probe),
                                         encoding, PictureConversion::filters(probe));
    return thumbnailCommand(source, destination, seek, size, PictureConversion::codingAfter(probe), encoding,
                            PictureConversion::filters(probe));
}

void MediaService::generateThumbnail(const QString &source, const QString &destination, double duration, bool image,
                                     bool middle) const
{
    writeThumbnail(source, destination, duration, image, middle, probe(source));
}

void MediaService::writeThumbnail(const QString &source, const QString &destination, double duration, bool image,
                                  bool middle, const ProbeResult &probe) const
{
    // Written beside the destination under another name first, so that a failed run neither
    // leaves half a picture nor destroys the thumbnail that was there.
    // The extension stays last: it chooses the image format.
    const QFileInfo target(destination);
    const QString partial = target.dir().filePath(QStringLiteral("partial-") + target.fileName());
    auto removePartial = qScopeGuard([&] { QFile::remove(partial); });
    runner->runFFmpeg(thumbnailArguments(source, partial, duration, image, middle, probe));
    // A seek past the last picture (the sound outlasts the picture, the container's duration is
    // wrong) makes ffmpeg succeed without writing anything: take the first picture instead.
    if (!image && !QFileInfo(partial).isFile())
        runner->runFFmpeg(thumbnailArguments(source, partial, 0, false, false, probe));
    if (!QFileInfo(partial).isFile())
        throw StudioError(QStringLiteral("FFmpeg could not read a picture for the thumbnail of “%1”.")
                              .arg(messageValue(path::lastComponent(source))));
    renameFile(partial, destination, QStringLiteral("save"));
    removePartial.dismiss();
}

void MediaService::requireUsableLUT(const QString &path) const
{
    if (const std::optional<QString> problem = LUTFile::problem(path))
        throw StudioError(LUTFile::refusal(path, *problem));
    if (!LUTFile::readableByFFmpegOnly(path))
        return;
    try {
        runner->runFFmpeg(LUTFile::readArguments(QFileInfo(path).absoluteFilePath()));
    } catch (const ProcessFailure &failure) {
        throw StudioError(LUTFile::refusal(path, LUTFile::ffmpegProblem(failure.output())));
    }
}

QStringList MediaService::dependencies() const
{
    QSet<QString> filters;
    const bool ffmpeg = runs([&] {
        filters = filterNames(runner->runFFmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-filters")}));
    });
    const bool ffprobe = runs([&] {
        runner->runFFprobe({QStringLiteral("-hide_banner"), QStringLiteral("-version")});
    });

    QStringList lines{QStringLiteral("FFmpeg library: ") + available(ffmpeg),
                      QStringLiteral("ffprobe library: ") + available(ffprobe),
                      QStringLiteral("Gyroflow (optional): ")
                          + available(ProcessRunner::isExecutableFile(tools.gyroflow))};
    if (!ffmpeg)
        return lines;
    for (const QString &filter : {QStringLiteral("drawtext"), QStringLiteral("lut3d"), QStringLiteral("vidstabdetect"),
                                  QStringLiteral("vidstabtransform")})
        lines.append(filter + QStringLiteral(": ")
                     + available(filters.contains(filter), QStringLiteral("not installed")));
    return lines;
}

ProbeResult MediaService::validateMovie(const QString &path, int width, int height, bool lossless) const
{
    const ProbeResult result = probe(path);
    const bool passes = result.duration > 0 && result.width == width && result.height == height && result.hasAudio
        && (!lossless || (result.codec == QLatin1String("ffv1") && result.audioCodec == QLatin1String("pcm_s24le")));
    if (!passes)
        throw StudioError(QStringLiteral(
            "The rendered movie did not pass duration, dimensions, audio, or lossless codec validation."));
    return result;
}

qint64 MediaService::countPictures(const QString &path) const
{
    const QString output = runner->runFFprobe(
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("V:0"),
         QStringLiteral("-count_packets"), QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_packets"),
         QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    return output.trimmed().toLongLong();
}

} // namespace kinoloom
