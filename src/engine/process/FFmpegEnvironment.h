#pragma once

#include <QStringList>

namespace kinoloom {

// The environment an FFmpeg child runs in: `environment` ("NAME=value" entries) with the C
// library told to keep the large buffers it frees for the next ones, and to back those it maps
// with huge pages.
//
// FFmpeg takes a fresh buffer of megabytes for each frame it encodes or converts. By default each
// is mapped and zeroed again page by page: that cost a quarter of a 4K segment's time and a tenth
// of four 1080p pieces' side by side, and makes runs side by side contend in the kernel. Kept, a
// buffer of up to 32 MB is zeroed once; a larger one (4K) is still mapped each time, in huge
// pages. None of this changes what FFmpeg writes. A C library without these settings ignores
// them; a setting the user made is kept.
QStringList ffmpegEnvironment(const QStringList &environment);

} // namespace kinoloom
