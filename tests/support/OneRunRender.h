#pragma once

#include "model/ExportRecord.h"

#include <QSize>
#include <QString>

#include <optional>

namespace kinoloom {

struct Pipeline;
struct StudioProject;

namespace test {

// Renders as Pipeline::render does, but with the output's segments joined and encoded in one run
// (the opening and titles composited in one graph, the thumbnails taken from the finished movie)
// instead of in chunks: the way the engine made every output before, which the equality tests and
// the render benchmark compare the chunks with. With `pipeline.legacyRendering`, also the segments
// and thumbnails as the engine made them before its faster ways. Takes up no interrupted delivery.
ExportRecord renderInOneRun(const Pipeline &pipeline, const StudioProject &project, const QString &projectFolder,
                            bool isShort, bool preview, std::optional<QSize> testSize = std::nullopt);

} // namespace test
} // namespace kinoloom
