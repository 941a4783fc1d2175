#pragma once

// Cheap checks that a file was written to its end. ffprobe reads only the head of a file, so a
// Matroska file cut short (or left by a killed FFmpeg) still probes with its full duration.

#include <QString>

namespace kinoloom {

// The Segment element declares its size (FFmpeg fills it in when it finishes the file) and the
// file holds all of it.
bool completeMatroska(const QString &path);

// The file starts with the PNG signature and ends with the IEND chunk.
bool completePng(const QString &path);

// The file is a row of QuickTime (MP4) boxes, each of the size it declares, that fills it to
// its end and holds the index ("moov") and the media ("mdat").
bool completeQuickTime(const QString &path);

// The file starts with a JPEG's start-of-image marker and ends with its end-of-image marker.
bool completeJpeg(const QString &path);

// What a movie's own index says of it, read without starting a tool. A whole QuickTime (MP4, MOV)
// or Matroska file whose index names a video track and a length above zero has a picture; one cut
// short, or whose tracks are all read and none is video, has none. Any other file, or one whose
// index this does not read to the end, is for ffprobe to judge.
enum class MovieIndex {
    withPicture,
    withoutPicture,
    unread,
};
MovieIndex readMovieIndex(const QString &path);

} // namespace kinoloom
