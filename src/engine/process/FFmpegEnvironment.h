#pragma once

#include <QStringList>

namespace kinoloom {

// The environment an FFmpeg child runs in: `environment` ("NAME=value" entries) with the C
// library told to back its large allocations with huge pages.
//
// FFmpeg takes a fresh buffer of tens of megabytes for each 4K frame it encodes or converts; by
// default each is mapped and zeroed again page by page, which costs a quarter of a 4K segment's
// time and makes runs side by side contend in the kernel. Huge pages change nothing in what FFmpeg
// writes. A C library without this setting ignores it; a setting the user made is kept.
QStringList ffmpegEnvironment(const QStringList &environment);

} // namespace kinoloom
