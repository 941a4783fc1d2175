#include "engine/process/FFmpegEnvironment.h"

namespace kinoloom {

QStringList ffmpegEnvironment(const QStringList &environment)
{
    const QString name = QStringLiteral("GLIBC_TUNABLES=");
    const QString hugePages = QStringLiteral("glibc.malloc.hugetlb=1");
    QStringList result = environment;
    for (QString &variable : result) {
        if (!variable.startsWith(name))
            continue;
        const QString tunables = variable.mid(name.size());
        if (!tunables.contains(QStringLiteral("glibc.malloc.hugetlb=")))
            variable = name + (tunables.isEmpty() ? hugePages : tunables + QLatin1Char(':') + hugePages);
        return result;
    }
    result += name + hugePages;
    return result;
}

} // namespace kinoloom
