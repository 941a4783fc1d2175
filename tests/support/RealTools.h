#pragma once

#include "engine/media/MediaService.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/process/ProcessRunner.h"
#include "model/ToolPaths.h"

#include <memory>

namespace kinoloom::test {

// The engine as the application builds it, running the FFmpeg found on the machine. Header-only,
// so that the support library itself need not link the engine.
inline Pipeline realPipeline()
{
    return Pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
}

inline MediaService realMedia()
{
    return MediaService{ToolPaths(), std::make_shared<ProcessRunner>()};
}

} // namespace kinoloom::test
