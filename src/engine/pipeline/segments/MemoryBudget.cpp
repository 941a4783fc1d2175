#include "engine/pipeline/segments/MemoryBudget.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace kinoloom {

namespace {

constexpr qint64 gibibyte = 1024LL * 1024 * 1024;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file of /proc or /sys reports no size or a made-up one: readAll reads to the end.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A cgroup file that holds one number, or "max" (nullopt); nullopt too when it cannot be read.
std::optional<qint64> number(const QString &path)
{
    bool ok = false;
    const qint64 value = readAll(path).trimmed().toLongLong(&ok);
    return ok && value >= 0 ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

qint64 MemoryBudget::marginOf(qint64 available)
{
    return std::max(gibibyte, available / 8);
}

qint64 MemoryBudget::usable(qint64 available, std::optional<qint64> cgroupRoom)
{
    if (available <= 0 && !cgroupRoom)
        return 0;
    qint64 free = available > 0 ? available : *cgroupRoom;
    if (cgroupRoom)
        free = std::min(free, *cgroupRoom);
    // Next to nothing left still lets one run go (runsWithin): 1 byte says that the memory is known.
    return std::max<qint64>(free - marginOf(free), 1);
}

namespace {

// How a cgroup version names a group's limit and use, where its groups lie below the cgroup file
// system, and whether the top of that hierarchy can hold a limit.
struct CgroupVersion
{
    QString hierarchy; // below the cgroup file system
    QString limit;
    QString used;
    // Version 1's memory hierarchy is often mounted at a container's own group, whose limit then
    // sits at the top; version 2's root group has no memory.max of its own.
    bool topCounts = false;
};

// Version 1 writes "no limit" as the largest page count it can hold, in bytes: far above any memory.
constexpr qint64 noVersion1Limit = qint64(1) << 62;

// The least room under the limits of `group` and the groups above it, in `version`'s files.
std::optional<qint64> roomUnder(const QString &root, const QString &group, const CgroupVersion &version)
{
    if (!group.startsWith(QLatin1Char('/')) || group.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    std::optional<qint64> room;
    for (QString path = QDir::cleanPath(group); !path.isEmpty(); path = QDir::cleanPath(path + QStringLiteral("/.."))) {
        const bool top = path == QStringLiteral("/");
        if (!top || version.topCounts) {
            const QString folder = root + version.hierarchy + (top ? QString() : path);
            const std::optional<qint64> limit = number(folder + QLatin1Char('/') + version.limit);
            if (limit && *limit < noVersion1Limit) {
                const qint64 used = number(folder + QLatin1Char('/') + version.used).value_or(0);
                const qint64 left = std::max<qint64>(*limit - used, 0);
                room = room ? std::min(*room, left) : left;
            }
        }
        if (top)
            break;
    }
    return room;
}

} // namespace

std::optional<qint64> MemoryBudget::cgroupRoom(const QString &root, const QByteArray &membership)
{
    static const CgroupVersion two{QString(), QStringLiteral("memory.max"), QStringLiteral("memory.current"), false};
    static const CgroupVersion one{QStringLiteral("/memory"), QStringLiteral("memory.limit_in_bytes"),
                                   QStringLiteral("memory.usage_in_bytes"), true};
    std::optional<qint64> room;
    const auto take = [&room](std::optional<qint64> left) {
        if (left)
            room = room ? std::min(*room, *left) : left;
    };
    // A machine may run both versions side by side: a limit in either holds.
    for (const QByteArray &line : membership.split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3)
            continue;
        const QString group = QString::fromUtf8(line.mid(fields.at(0).size() + fields.at(1).size() + 2)).trimmed();
        if (fields.at(0) == "0" && fields.at(1).isEmpty())
            take(roomUnder(root, group, two));
        else if (fields.at(1).split(',').contains("memory"))
            take(roomUnder(root, group, one));
    }
    return room;
}

qint64 MemoryBudget::availableIn(const QByteArray &meminfo)
{
    for (const QByteArray &line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        const qint64 kibibytes = fields.size() >= 2 ? fields.at(1).toLongLong(&ok) : 0;
        return ok && kibibytes > 0 ? kibibytes * 1024 : 0;
    }
    return 0;
}

qint64 MemoryBudget::now()
{
    return usable(availableIn(readAll(QStringLiteral("/proc/meminfo"))),
                  cgroupRoom(QStringLiteral("/sys/fs/cgroup"), readAll(QStringLiteral("/proc/self/cgroup"))));
}

int MemoryBudget::runsWithin(qint64 peak, qint64 budget, int most)
{
    most = std::max(most, 1);
    if (budget <= 0 || peak <= 0)
        return most;
    return int(std::clamp<qint64>(budget / peak, 1, most));
}

} // namespace kinoloom
