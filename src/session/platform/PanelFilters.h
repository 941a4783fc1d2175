#pragma once

#include <QString>
#include <QStringList>

namespace kinoloom::panelFilters {

// The type filters of the file panels, each "Name (*.ext *.EXT ...)": name filters match case
// by case on Linux, and cameras write "CLIP0001.MOV" as often as phones write "clip.mp4". A
// panel offers "All files" after them.

// Movies and stills together first, so that the panel shows both at once, then each alone.
QStringList media();
// 3D LUTs in the .cube format, the one the render reads.
QStringList luts();
QStringList audio();
QStringList gyroflowPresets();
QStringList json();
// JPEG and PNG, what the video platform takes as a thumbnail.
QStringList thumbnails();
// One movie type: "MP4 movie (*.mp4)" for "mp4".
QStringList movie(const QString &extension);

} // namespace kinoloom::panelFilters
