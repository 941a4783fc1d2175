#pragma once

#include <QString>
#include <QStringList>

namespace kinoloom::MediaFileTypes {

// The files Kinoloom imports, by lower-case extension: the movie containers of cameras, phones,
// screen and browser recorders, then the still images. The import panels and the source-folder scan
// offer exactly these. Whether a file is a still is told by what FFmpeg reads of it
// (ProbeResult::still); a file named as an image is read as a picture first.
const QStringList &movieExtensions();
const QStringList &imageExtensions();
// Movies first, then images.
const QStringList &importableExtensions();

bool isImage(const QString &path);

} // namespace kinoloom::MediaFileTypes
