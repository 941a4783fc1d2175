#pragma once

#include <QString>

namespace kinoloom {

class ProcessRunner;

// The first line of `ffmpeg -version` of the FFmpeg that `runner` starts, which the render
// cache's keys hold. Every render asks, and each start of FFmpeg costs a tenth of a second of
// processor time or more, for an answer that cannot change while the program's file stays as it
// is (ProbeMemo::identity): it is asked once for the life of the process, and again where another
// ffmpeg is found on PATH or the program was replaced. Any thread; throws what the run throws.
QString ffmpegVersion(ProcessRunner &runner);

} // namespace kinoloom
