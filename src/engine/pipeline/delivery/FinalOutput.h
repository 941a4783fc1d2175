#pragma once

#include <QString>

#include <optional>

namespace kinoloom {

struct ProcessingSettings;
struct StudioProject;

// The film's final output path, which an export never writes over.
namespace FinalOutput {

// The path as a render writes it: absolute and clean; none when the film goes into the project's
// "Exports" (no path, or an empty one).
std::optional<QString> path(const ProcessingSettings &settings);

// Whether something stands at `path` (a file, a folder, or a link, even a broken one).
bool taken(const QString &path);

// What keeps a film export of `project` (in the project folder `root`) from writing its final
// output: the path, when something stands there that the export would not take as its own;
// none when the path is free or there is none. When `resuming`, the very film that an interrupted
// render of this project delivered there (its delivery note, DeliveryNote) is the export's own:
// the resume takes it up. Asked before an export starts, so that one that must fail does not
// render first; what it returns is what a user would have to move out of the way.
std::optional<QString> obstacle(const StudioProject &project, const QString &root, bool resuming);

} // namespace FinalOutput

} // namespace kinoloom
