#pragma once

#include "engine/media/ProbeResult.h"
#include "model/MediaAsset.h"
#include "model/ToolPaths.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kinoloom {

class ProcessRunner;

// The engine's toolbox for single files: probing, import into a project, thumbnails, the
// identity of an imported file, and the report of which tools are present. A value made for one
// job; every tool run goes through the job's runner, so cancelling the job stops it.
//
// Every member blocks until done and throws what the runner throws (ProcessFailure,
// StudioError, CancellationError) or FileError for the file system.
struct MediaService
{
    ToolPaths tools;
    std::shared_ptr<ProcessRunner> runner;

    // Whether the file is named as a still (MediaFileTypes). Which files are stills is told by
    // what FFmpeg reads (ProbeResult::still); a file so named is first read as a picture.
    static bool isImage(const QString &path);

    // What ffprobe reads of the file: a file named as a picture as one picture (when it holds
    // one), any other as whatever its bytes are, so that a BMP under any name is a still. A movie
    // whose file states no length is measured by its packets. Kept for the life of the process
    // (ProbeMemo).
    ProbeResult probe(const QString &path) const;

    // "<path with links resolved>|<size>|<modification time in seconds since 1970>": the same file
    // reached through a link has the same identity, a rewritten file a new one.
    static QString importIdentity(const QString &path);

    // Probes `source`, copies it to "Media/<UUID>.<ext>" under `root` when `copy` is set, writes
    // its thumbnail to "Cache/<UUID>.jpg" and returns the new asset with that UUID, a still when
    // FFmpeg reads it as one picture. A file that is neither a movie with a picture and a length
    // nor a picture is refused with StudioError "No readable video or image in <name>." A failed
    // probe writes nothing; a later failure, or a cancel (also in the middle of the copy, which
    // checks the runner between chunks), removes what this import wrote. A source whose name is
    // not UTF-8 is refused with a sentence that says so (FileNameBytes).
    MediaAsset importAsset(const QString &source, const QString &root, bool copy,
                           bool middleFrameThumbnail = false) const;

    // One frame 480 pixels wide as JPEG: a third of the way in (at most one second) or from the
    // middle of a movie, the picture of a still. The picture is deinterlaced and tone mapped as
    // its probe asks (PictureConversion) and read with the matrix and range a player reads it
    // with, as in the film. An existing destination is replaced only once the new one is complete.
    void generateThumbnail(const QString &source, const QString &destination, double duration, bool image,
                           bool middle) const;
    // The FFmpeg arguments of that thumbnail, for a source whose probe is `probe`.
    static QStringList thumbnailArguments(const QString &source, const QString &destination, double duration,
                                          bool image, bool middle, const ProbeResult &probe);

    // Throws StudioError naming the file and what is wrong with it unless FFmpeg's lut3d can
    // read the file at `path` as a 3D LUT: a .cube file is read here as lut3d reads it
    // (CubeLUT), a LUT of another format through one FFmpeg run.
    void requireUsableLUT(const QString &path) const;

    // One line per tool and filter: "FFmpeg library: available", "ffprobe library: not found",
    // "Gyroflow (optional): available", "lut3d: not installed", ... Filter lines are left out when
    // ffmpeg does not run. Throws nothing but CancellationError.
    QStringList dependencies() const;

    // The movie's probe when it has a duration, exactly the expected size and sound, and, when
    // `lossless`, FFV1 video with 24-bit PCM sound; otherwise throws StudioError.
    ProbeResult validateMovie(const QString &path, int width, int height, bool lossless = false) const;

    // The pictures of the first video stream of `path` (cover pictures aside), counted packet by
    // packet, which is one a picture in the lossless intermediates; 0 when it has none.
    qint64 countPictures(const QString &path) const;

private:
    ProbeResult probeUncached(const QString &path) const;
    // How long the picture of a movie whose file states no length lasts, from its packets
    // (PictureLength); 0 where they tell nothing. Reads the file to its end where it has no index:
    // for an hour of 320 × 180 VP9 and Opus (153 MB) half a processor-second more than the import
    // of the same recording with its length stated takes (bench_unstated_length).
    double measuredLength(const QString &path, const ProbeResult &probe) const;
    void writeThumbnail(const QString &source, const QString &destination, double duration, bool image, bool middle,
                        const ProbeResult &probe) const;
};

} // namespace kinoloom
