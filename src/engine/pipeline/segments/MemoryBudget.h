#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace kinoloom {

// The memory a render's FFmpeg runs may take together, and how many of them fit in it. A render
// that asks for more than the machine has is stopped by the kernel's out-of-memory killer, with
// everything else the user had open at risk beside it; one that keeps within it is only slower.
namespace MemoryBudget {

// What is kept free of the render: the desktop, this program and whatever the user opens while
// the render runs grow too, and the kernel's page cache needs room to keep the files flowing.
qint64 marginOf(qint64 available);

// What the render may use of `available` bytes (the system's MemAvailable; 0: unknown) when its
// cgroup has room for `cgroupRoom` more (nullopt: no limit): the smaller of the two, less the
// margin. 0 when neither is known.
qint64 usable(qint64 available, std::optional<qint64> cgroupRoom);

// The room left under the memory limits of this process's cgroups: for its own group and every
// group above it up to `root` (the cgroup file system, /sys/fs/cgroup), the limit less what is
// used, the least of them. `membership` is the text of /proc/self/cgroup: its line "0::<path>"
// names the version 2 group (memory.max, memory.current), a line "<n>:memory:<path>" the version 1
// group below "memory" (memory.limit_in_bytes, memory.usage_in_bytes, its top included). nullopt
// where no group sets a limit, where the process is in no such group, or where the files cannot
// be read.
std::optional<qint64> cgroupRoom(const QString &root, const QByteArray &membership);

// "MemAvailable:" of the text of /proc/meminfo, in bytes; 0 when it is not there.
qint64 availableIn(const QByteArray &meminfo);

// What this process's render may use now (usable), from /proc/meminfo and its cgroup.
qint64 now();

// How many runs of `peak` bytes each may go at once within `budget` bytes (0: unknown, no limit):
// at least one, at most `most`. Every run of a render counts at the peak of its largest, as
// RunSlots may start any of them beside any other, and the pieces of the largest segment all
// together.
int runsWithin(qint64 peak, qint64 budget, int most);

} // namespace MemoryBudget

} // namespace kinoloom
