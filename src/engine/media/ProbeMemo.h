#pragma once

#include "engine/media/ProbeResult.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kinoloom {

// What ffprobe said of a file, kept for the life of the process. Every render, preview and
// re-export reads the film's clips again, and each read starts ffprobe: a tenth of a second of
// processor time, more on a busy machine, for an answer that cannot have changed.
//
// - A file counts as unchanged while its device, inode, size, modification time and
//   status-change time (to the nanosecond) are; a file written again or replaced by another is
//   read again. The reading program counts as well (its path and its file's times), so another
//   ffprobe found on PATH reads for itself.
// - Only answers are kept, never failures: a file that could not be read is tried again.
// - Any thread.
namespace ProbeMemo {

// Empty when `program` or `path` cannot be read: nothing is then found or kept.
QByteArray identity(const QString &program, const QString &path);
// Of `program` alone, for what it says of itself.
QByteArray identity(const QString &program);
std::optional<ProbeResult> find(const QByteArray &identity);
void keep(const QByteArray &identity, const ProbeResult &probe);

} // namespace ProbeMemo

} // namespace kinoloom
