#include "engine/process/FFmpegEnvironment.h"

#include <array>
#include <utility>

namespace kinoloom {

namespace {

// Buffers of up to 32 MiB, the most glibc keeps on its heap on 64-bit systems, come from there,
// and what a run frees stays there for its next frame instead of going back to the system: a
// run still holds no more than its peak.
constexpr std::array<std::pair<const char *, const char *>, 3> tunables{{
    {"glibc.malloc.hugetlb", "1"},
    {"glibc.malloc.mmap_threshold", "33554432"},
    {"glibc.malloc.trim_threshold", "1073741824"},
}};

// `given` with each of our tunables that it does not name already.
QString withOurTunables(const QString &given)
{
    QString result = given;
    for (const auto &[name, value] : tunables) {
        if (given.contains(QLatin1String(name) + QLatin1Char('=')))
            continue;
        if (!result.isEmpty())
            result += QLatin1Char(':');
        result += QLatin1String(name) + QLatin1Char('=') + QLatin1String(value);
    }
    return result;
}

} // namespace

QStringList ffmpegEnvironment(const QStringList &environment)
{
    const QString name = QStringLiteral("GLIBC_TUNABLES=");
    QStringList result = environment;
    for (QString &variable : result) {
        if (!variable.startsWith(name))
            continue;
        variable = name + withOurTunables(variable.mid(name.size()));
        return result;
    }
    result += name + withOurTunables(QString());
    return result;
}

} // namespace kinoloom
