/*
 * Keeps ffprobe results in one process-wide hash, keyed by a byte string built from the stat
 * fields of both the probing program and the file. identity builds that key, find looks it up and
 * keep stores a result. An empty key means a stat failed, and both find and keep then do nothing.
 * One mutex guards the hash, which is cleared whole once it reaches capacity.
 */
#include "engine/media/ProbeMemo.h"

#include <QFile>
#include <QHash>

#include <mutex>

#include <sys/stat.h>

namespace kinoloom {

namespace {

// A few hundred projects' clips; past that the memo starts afresh rather than tracking age.
constexpr qsizetype capacity = 2048;

std::mutex memoLock;
QHash<QByteArray, ProbeResult> &memo()
{
    static QHash<QByteArray, ProbeResult> probes;
    return probes;
}

// Appends the encoded path and then seven stat fields, each after a '|', ending with '\n' so that
// the program's part and the file's part stay apart. Returns false for an empty path or a failed
// stat.
bool appendStatus(QByteArray &identity, const QString &path)
{
    struct stat status;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    identity += QFile::encodeName(path);
    for (const long long field :
         {static_cast<long long>(status.st_dev), static_cast<long long>(status.st_ino),
          static_cast<long long>(status.st_size), static_cast<long long>(status.st_mtim.tv_sec),
          static_cast<long long>(status.st_mtim.tv_nsec), static_cast<long long>(status.st_ctim.tv_sec),
          static_cast<long long>(status.st_ctim.tv_nsec)}) {
        identity += '|';
        identity += QByteArray::number(field);
    }
    identity += '\n';
    return true;
}

} // namespace

QByteArray ProbeMemo::identity(const QString &program, const QString &path)
{
    // The program's entry comes first, so the same file probed by another program gets another
    // key.
    QByteArray identity = ProbeMemo::identity(program);
    if (identity.isEmpty() || !appendStatus(identity, path))
        return {};
    return identity;
}

QByteArray ProbeMemo::identity(const QString &program)
{
    QByteArray identity;
    if (!appendStatus(identity, program))
        return {};
    return identity;
}

std::optional<ProbeResult> ProbeMemo::find(const QByteArray &identity)
{
    if (identity.isEmpty())
        return std::nullopt;
    const std::lock_guard guard(memoLock);
    const auto found = memo().constFind(identity);
    if (found == memo().constEnd())
        return std::nullopt;
    return *found;
}

void ProbeMemo::keep(const QByteArray &identity, const ProbeResult &probe)
{
    if (identity.isEmpty())
        return;
    const std::lock_guard guard(memoLock);
    // With 2048 entries, storing a new identity empties the hash, and that identity is then its
    // only entry.
    if (memo().size() >= capacity)
        memo().clear();
    memo().insert(identity, probe);
}

} // namespace kinoloom
