#pragma once

#include "session/platform/RenderPipeline.h"

#include <QString>

#include <functional>
#include <optional>

namespace kinoloom::test {

// Where an export of session_helper stops for good, so that its test kills the process there.
enum class StopPoint {
    beforeFilmMove, // the film encoded and its thumbnails taken, nothing moved
    duringFilmMove, // a first thumbnail moved, the film not yet
    afterFilmMove, // the film at its path, its record not yet in the project
    filmInPlace, // the film just moved to its path, its render not yet complete (its job folders left)
    duringShort, // the film's record stored, the Short's segments rendering
    shortFails, // the Short fails and the job ends failed
};

// "before-film-move", "during-film-move", "after-film-move", "film-in-place", "during-short",
// "short-fails".
std::optional<StopPoint> stopPointNamed(const QString &name);

// Pipelines of the real engine that stop at `point`: `say` tells "reached <name>", then the
// engine's thread sleeps until the process is killed. At `shortFails` the Short's render throws
// instead, and the job goes on to its end.
PipelineFactory stoppingPipelines(StopPoint point, std::function<void(const QString &line)> say);

} // namespace kinoloom::test
