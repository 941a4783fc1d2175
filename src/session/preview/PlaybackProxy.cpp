/*
 * Builds and runs the FFmpeg commands that make a movie's playback copy, and handles the copies'
 * names and folder. Picture::of turns a probe into the conversion chain, the coding after it and
 * the target size. The helpers assemble the shared pieces, and softwareArguments and
 * hardwareArguments add the encoder. make tries hardware first when given a device and falls back
 * to software. Copy names carry a UUID, so isFileName and removeCopies tell copies apart from
 * other files in the folder.
 */
#include "session/preview/PlaybackProxy.h"

#include "engine/media/OutputColour.h"
#include "engine/media/PictureConversion.h"
#include "engine/pipeline/delivery/HardwareEncoder.h"
#include "engine/process/ProcessRunner.h"
#include "model/FileError.h"
#include "model/Removal.h"
#include "model/json/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace kinoloom::PlaybackProxy {

namespace {

// The copy's coding: its picture's own matrix (BT.709 for R'G'B'), at limited range.
OutputColour copyColour(const ColourCoding &picture, bool hardware)
{
    // R'G'B' pictures take the matrix that videoCoding gives for a 1920×1080 frame.
    OutputColour colour = OutputColour::forVideo(
        {picture.isYCbCr() ? picture.matrix : OutputColour::videoCoding(QSize(1920, 1080)).matrix, false});
    if (hardware) {
        // For the hardware try the copy is coded NV12 and uploaded to the device, so the filter
        // output suits the VA-API encoder.
        colour.pixelFormat = QStringLiteral("nv12");
        colour.hardwareUpload = true;
    }
    return colour;
}

// The conversion first: deinterlacing needs the fields as they were stored. The scaling reads the
// picture with its own matrix and range and writes the copy's, with square pixels.
QString filters(const Picture &picture, bool hardware)
{
    // Lanczos scaling to picture.size, e.g. 1920:-2 for 1920 wide with an even height; setsar=1
    // marks the result as square pixels.
    const QString scaling = copyColour(picture.coding, hardware)
                                .pictureTail(picture.size + QStringLiteral(":flags=lanczos"), picture.coding)
        + QStringLiteral(",setsar=1");
    // Joined with a comma so the conversion runs before the scaling in one chain.
    return picture.conversion.isEmpty() ? scaling : picture.conversion + QLatin1Char(',') + scaling;
}

QStringList head(const QString &source)
{
    // Only the first video stream and, when present (the trailing ?), the first audio stream are
    // mapped; -y overwrites an existing file at the proxy path.
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-y"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-i"),
            source,
            QStringLiteral("-map"),
            QStringLiteral("0:v:0"),
            QStringLiteral("-map"),
            QStringLiteral("0:a:0?")};
}

QStringList sound()
{
    // +faststart moves the index to the front once encoding ends.
    return {QStringLiteral("-c:a"),      QStringLiteral("aac"),       QStringLiteral("-b:a"), QStringLiteral("192k"),
            QStringLiteral("-ar"),       QStringLiteral("48000"),     QStringLiteral("-ac"),  QStringLiteral("2"),
            QStringLiteral("-movflags"), QStringLiteral("+faststart")};
}

} // namespace

Picture Picture::of(const ProbeResult &probe)
{
    return {PictureConversion::filters(probe), PictureConversion::codingAfter(probe),
            PictureConversion::widthScale(probe, 1920)};
}

QString newFileName()
{
    // A fresh random UUID keeps one preview's name from colliding with another's.
    return QStringLiteral("Kinoloom-Preview-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".mp4");
}

bool isFileName(const QString &name)
{
    static const QString prefix = QStringLiteral("Kinoloom-Preview-");
    static const QString suffix = QStringLiteral(".mp4");
    // The middle part must parse as a UUID, so a file that only has the prefix and suffix is left
    // alone.
    return name.startsWith(prefix) && name.endsWith(suffix)
        && json::parseUuid(name.mid(prefix.size(), name.size() - prefix.size() - suffix.size())).has_value();
}

void removeCopies(const QString &root, const std::optional<QString> &inUse)
{
    const QString copies = folder(root);
    const QString kept = inUse ? QFileInfo(*inUse).fileName() : QString();
    // The copy in use is spared only when it lies in this folder; both paths are cleaned first, so
    // a trailing separator or a dot segment does not change the comparison.
    const bool keptHere = inUse && QDir::cleanPath(QFileInfo(*inUse).absolutePath()) == QDir::cleanPath(copies);
    try {
        // Only entries of kind file that carry a copy's name are removed; a FileError from the
        // removal is caught here.
        removeOwnEntries(copies, [&](const QString &name, EntryKind kind) {
            return kind == EntryKind::file && isFileName(name) && !(keptHere && name == kept);
        });
    } catch (const FileError &) {
        // Removed at the next opening of the project.
    }
}

QString folder(const std::optional<QString> &root)
{
    if (!root)
        return QDir::tempPath();
    // Relative to the project root, so root /p gives /p/Cache/Preview.
    return QDir(*root).filePath(QStringLiteral("Cache/Preview"));
}

QStringList baseArguments(const QString &source, const Picture &picture)
{
    QStringList arguments = head(source);
    // The software try asks for yuv420p after the filters, for 8-bit 4:2:0.
    arguments << QStringLiteral("-vf") << filters(picture, false) << QStringLiteral("-pix_fmt")
              << QStringLiteral("yuv420p");
    // Audio settings and colour tags follow the video filter, ahead of the encoder options that
    // softwareArguments appends.
    return arguments + sound() + copyColour(picture.coding, false).streamTags();
}

QStringList softwareArguments(const QString &source, const QString &proxy, const Picture &picture)
{
    return baseArguments(source, picture)
        + QStringList{QStringLiteral("-c:v"),      QStringLiteral("libx264"), QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"), QStringLiteral("-tune"),   QStringLiteral("zerolatency"),
                      QStringLiteral("-crf"),      QStringLiteral("23"),      proxy};
}

QStringList hardwareArguments(const QString &source, const QString &proxy, const QString &device,
                              const Picture &picture)
{
    QStringList arguments = head(source);
    arguments << QStringLiteral("-vf") << filters(picture, true);
    arguments += sound();
    arguments += copyColour(picture.coding, true).streamTags();
    // The VA-API encoder on the device at an 8M rate, with the output path added after it.
    arguments += hardwareEncoder::vaapiArguments(QStringLiteral("h264_vaapi"), device, QStringLiteral("8M"));
    arguments << proxy;
    return arguments;
}

void make(ProcessRunner &runner, const QString &source, const QString &proxy, const std::optional<QString> &device,
          const Picture &picture)
{
    try {
        if (device) {
            try {
                // A successful hardware run returns at once and skips the software try.
                runner.runFFmpeg(hardwareArguments(source, proxy, *device, picture));
                return;
            } catch (...) {
                // A hardware failure is dropped unless the runner was cancelled, in which case
                // checkCancellation throws and the software try never runs.
                runner.checkCancellation();
            }
        }
        runner.runFFmpeg(softwareArguments(source, proxy, picture));
    } catch (...) {
        // Any failure, including cancellation, removes the partial proxy before the exception is
        // rethrown.
        QFile::remove(proxy);
        throw;
    }
}

} // namespace kinoloom::PlaybackProxy
