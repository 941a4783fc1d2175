#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kinoloom::LUTFile {

// The extensions, lower case, by which FFmpeg's lut3d tells a LUT file's format; a LUT whose
// name ends otherwise cannot be read.
const QStringList &formats();

// What keeps the file at `path` from serving as a LUT, as far as it can be told without FFmpeg,
// worded as the end of a sentence: nothing there, a folder, a file that cannot be read, an
// extension lut3d does not know, a .cube it cannot read (CubeLUT). None when nothing is wrong
// so far. Throws the StudioError of FileNameBytes when the path names nothing because its name
// is not UTF-8.
std::optional<QString> problem(const QString &path);

// Whether only FFmpeg can tell whether lut3d reads the file: the formats other than .cube.
bool readableByFFmpegOnly(const QString &path);

// An FFmpeg run of one tiny frame through lut3d with the LUT at `lut` (absolute): it fails when
// lut3d cannot read the file, as it reads the whole file when the graph is set up.
QStringList readArguments(const QString &lut);

// What lut3d said in the output of a failed run of readArguments, as the end of a sentence.
QString ffmpegProblem(const QString &output);

// "“flat.cube” cannot be used as a LUT: <problem>." With a `consequence` ("so “clip.mp4” could
// not be rendered") after the name.
QString refusal(const QString &path, const QString &problem, const QString &consequence = {});

} // namespace kinoloom::LUTFile
