#pragma once

#include "engine/media/ColourCoding.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kinoloom {

// The one FFmpeg command that takes a thumbnail, for an imported clip and for a finished movie
// alike: one picture of `source`, from `seek` seconds into a movie or, without a seek, the
// picture of a still, scaled to `size` (the scale's size option, "1280:-2" or
// PictureConversion::widthScale) with square pixels, written to `destination` as a JPEG.
// `picture` is how the picture is coded where the scaling reads it (after `conversion`), which
// it reads with that matrix and range, whatever its frames say. `encoding` goes before the
// output: a JPEG quality, a thread count. `conversion`: filters that come before the scaling
// (PictureConversion::filters), empty for none.
QStringList thumbnailCommand(const QString &source, const QString &destination, std::optional<double> seek,
                             const QString &size, const ColourCoding &picture, const QStringList &encoding = {},
                             const QString &conversion = {});

// The picture thumbnailCommand takes from a seek to `seconds` into a movie, for a movie that
// FFmpeg cannot seek in (ProbeResult::seeksSafely): read from its start, the pictures before
// `seconds` dropped.
QStringList thumbnailFromStartCommand(const QString &source, const QString &destination, double seconds,
                                      const QString &size, const ColourCoding &picture,
                                      const QStringList &encoding = {}, const QString &conversion = {});

// Several pictures of one movie in one pass over it: for each moment, the first picture at or
// after `seconds`, scaled and written as thumbnailCommand would write it from a seek to there.
struct ThumbnailMoment
{
    double seconds = 0;
    QString destination;
    // The file the picture is taken from, where it is not the command's own source (seeks only).
    QString source = {};
};
// `decoding` goes before the input, as for thumbnailSeeksCommand.
QStringList thumbnailsCommand(const QString &source, const QList<ThumbnailMoment> &moments, const QString &size,
                              const ColourCoding &picture, const QStringList &encoding = {},
                              const QStringList &decoding = {});

// Whether one pass (thumbnailsCommand) reads fewer pictures than a seek each
// (thumbnailSeeksCommand) to take the pictures at `seconds` into a movie of `fps` pictures a second
// whose key frames lie `keyInterval` pictures apart at most (1: every picture stands alone). The
// pass reads from the movie's first picture to the last one it keeps, a seek from the key frame
// before its picture to that picture: both take the same pictures.
bool onePassReadsLess(const QList<double> &seconds, int fps, qint64 keyInterval);

// Several pictures of one movie in one run, each from a seek of its own: the files that
// thumbnailCommand would write for each moment, for one start of FFmpeg instead of one each.
// A moment with a source of its own seeks in that file instead of `source`.
// `decoding` goes before each input: a thread count for its decoder.
QStringList thumbnailSeeksCommand(const QString &source, const QList<ThumbnailMoment> &moments, const QString &size,
                                  const ColourCoding &picture, const QStringList &encoding = {},
                                  const QStringList &decoding = {});

} // namespace kinoloom
