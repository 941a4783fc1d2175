#pragma once

#include <QString>
#include <QStringList>

namespace kinoloom {

// The items as a sentence lists them: "title", "title and subtitle", "title, subtitle, and
// final output path". Empty for no items.
QString englishList(const QStringList &items);

} // namespace kinoloom
