#pragma once

#include "model/ExportRecord.h"

#include <QSize>
#include <QString>

#include <optional>

namespace kinoloom {

struct Pipeline;
struct StudioProject;

namespace test {

// How the one-run road makes what it encodes.
enum class OneRun {
    // The segments as the engine makes them now.
    current,
    // Everything as the engine made it before its faster ways: 16-bit segments whatever the
    // source, the look mixed by blend's expression, each segment in one run, the title card read
    // again for every frame, the segments read with the matrix their frames are tagged with, and
    // the thumbnails taken one after another. The pipeline must make a segment in one run
    // (piecesAtOnce 1), as the engine did then.
    asBefore,
};

// Renders as Pipeline::render does, but with the output's segments joined and encoded in one run
// (the opening and titles composited in one graph, the thumbnails taken from the finished movie)
// instead of in chunks: the way the engine made every output before, which the equality tests and
// the render benchmark compare the chunks with. Takes up no interrupted delivery.
ExportRecord renderInOneRun(const Pipeline &pipeline, const StudioProject &project, const QString &projectFolder,
                            bool isShort, bool preview, std::optional<QSize> testSize = std::nullopt,
                            OneRun way = OneRun::current);

} // namespace test
} // namespace kinoloom
