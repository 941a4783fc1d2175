#pragma once

#include "engine/media/ColourCoding.h"
#include "engine/media/ProbeResult.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kinoloom {

class ProcessRunner;

// The H.264 copy a movie is played through when its own file does not play as it should: a
// Matroska movie (a lossless film export, for one), which does not play smoothly; an HDR or
// interlaced movie, whose picture the player would show washed out or combed; and anamorphic
// footage, which the player would show squeezed. 1920 pixels wide with square pixels, 8-bit
// 4:2:0, stereo AAC, index at the front. Made by FFmpeg with the VA-API encoder where one works,
// else (and after a failed hardware try) with libx264.
namespace PlaybackProxy {

// What the copy is made of, from the source's probe.
struct Picture
{
    // The filter chain that makes the picture progressive SDR BT.709 (the engine's picture
    // conversion), empty when it needs none. It runs first, as in a render.
    QString conversion;
    // How the picture is coded after it (PictureConversion::codingAfter): the copy keeps that
    // matrix, at limited range, named in its tags, so that the live grade on top of it works on
    // the Y'CbCr a render works on.
    ColourCoding coding;
    // The scale's size option: 1920 wide, in the shape the picture is shown in.
    QString size = QStringLiteral("1920:-2");

    static Picture of(const ProbeResult &probe);
};

// "Kinoloom-Preview-<UUID>.mp4", the UUID in upper case; a new one each call.
QString newFileName();
// Whether `name` is one: the only files of the folder that are removed as copies.
bool isFileName(const QString &name);

// Removes the copies in "Cache/Preview" of the project folder `root` but `inUse`: a copy is made
// for one preview and is of no use once it ends. "Cache/Preview" may be a link to where the user
// keeps it; nothing else there is touched. Never throws.
void removeCopies(const QString &root, const std::optional<QString> &inUse = std::nullopt);

// "Cache/Preview" of the project folder, or the system's temporary folder without a project.
QString folder(const std::optional<QString> &root);

// The arguments up to the encoder, the same for both tries.
QStringList baseArguments(const QString &source, const Picture &picture);
// The software try: libx264, fast to make and to decode.
QStringList softwareArguments(const QString &source, const QString &proxy, const Picture &picture);
// The hardware try on the VA-API device `device`. Its picture reaches the encoder through the
// upload filter, so it asks for no "-pix_fmt" (with one after the upload every run fails).
QStringList hardwareArguments(const QString &source, const QString &proxy, const QString &device,
                              const Picture &picture);

// Makes the proxy: the hardware try when `device` is given, then the software try if that one
// failed for any reason (its error is dropped). Blocks; throws the last try's failure, or
// CancellationError once the runner is cancelled. A failed or cancelled run leaves no file.
void make(ProcessRunner &runner, const QString &source, const QString &proxy, const std::optional<QString> &device,
          const Picture &picture);

} // namespace PlaybackProxy

} // namespace kinoloom
