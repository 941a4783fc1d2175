#pragma once

#include <QString>

namespace kinoloom {

// Whether a system's or a tool's words say that a disk is full, or the user's quota on it used
// up: "No space left on device" (ENOSPC) or "Disk quota exceeded" (EDQUOT), in any letter case,
// as FFmpeg and other tools write them, or as the system gives them in this process's language
// (the reason of a FileError).
bool reportsFullDisk(const QString &text);

// What a write that ran out of space says when nothing more is known of the disk.
QString fullDiskSentence();

} // namespace kinoloom
