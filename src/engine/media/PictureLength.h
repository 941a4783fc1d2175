#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kinoloom::PictureLength {

// How long a movie's picture lasts where its file states no length: a WebM written by a
// browser's recorder or any program that writes to a stream, a Matroska recording cut off or
// still being written. Its packets carry their times: the picture lasts from its first to the end
// of its last.
//
// The ffprobe arguments that list the times and lengths of the packets of the first picture
// stream of `path` from its last key frame on, which hold the last picture (a picture shown later
// than one decoded after it comes after a key frame too). FFmpeg finds that key frame by the
// file's index, or, in a file written to a stream, which has none, by reading it through without
// decoding it.
QStringList lastPacketsArguments(const QString &path);
// The same for every packet, for a file whose index FFmpeg cannot seek by.
QStringList allPacketsArguments(const QString &path);

// Where the last picture of `listing` (of either run above: "<time>,<length>" a line) ends, in the
// file's clock: the latest packet time plus its length, a picture at `fps` a second where the
// packet states none. None for a listing without a time.
std::optional<double> end(const QString &listing, double fps);

} // namespace kinoloom::PictureLength
