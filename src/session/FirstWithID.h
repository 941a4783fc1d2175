#pragma once

#include <QList>
#include <QUuid>

#include <optional>

namespace kinoloom {

// The first item in stored order whose identifier is `id`; none when `id` is none.
template <typename Item>
std::optional<Item> firstWithID(const QList<Item> &items, const std::optional<QUuid> &id)
{
    if (!id)
        return std::nullopt;
    for (const Item &item : items) {
        if (item.id == *id)
            return item;
    }
    return std::nullopt;
}

} // namespace kinoloom
