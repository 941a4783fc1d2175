/*
 * Joins items into an English list, with a serial comma from three items on.
 */
#include "model/EnglishList.h"

namespace kinoloom {

QString englishList(const QStringList &items)
{
    // Handles zero, one and two items.
    if (items.size() < 3)
        return items.join(QStringLiteral(" and "));
    return QStringList(items.begin(), items.end() - 1).join(QStringLiteral(", ")) + QStringLiteral(", and ")
        + items.constLast();
}

} // namespace kinoloom
