#pragma once

#include <QStringList>

namespace kinoloom {

// The files an FFmpeg command line writes: its absolute paths that are not an input's ("-i").
// The program's commands name every file by its absolute path and read other files only from
// inside a filter graph, an option's value that is not a path of its own.
QStringList ffmpegOutputFiles(const QStringList &arguments);

} // namespace kinoloom
