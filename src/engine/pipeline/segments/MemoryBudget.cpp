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

std::optional<qint64> MemoryBudget::cgroupRoom(const QString &root, const QByteArray &membership)
{
    QString group;
    bool member = false;
    for (const QByteArray &line : membership.split('\n')) {
        if (line.startsWith("0::")) {
            group = QString::fromUtf8(line.mid(3)).trimmed();
            member = true;
        }
    }
    if (!member || !group.startsWith(QLatin1Char('/')) || group.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    std::optional<qint64> room;
    // The root group has no memory.max of its own; every group below it may.
    for (QString path = QDir::cleanPath(group); path != QStringLiteral("/") && !path.isEmpty();
         path = QDir::cleanPath(path + QStringLiteral("/.."))) {
        const QString folder = root + path;
        const std::optional<qint64> limit = number(folder + QStringLiteral("/memory.max"));
        if (!limit)
            continue;
        const qint64 used = number(folder + QStringLiteral("/memory.current")).value_or(0);
        const qint64 left = std::max<qint64>(*limit - used, 0);
        room = room ? std::min(*room, left) : left;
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
