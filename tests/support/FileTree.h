#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace kinoloom::test {

// Everything below `folder` (the folder itself followed when it is a link), links not followed:
// each entry's path relative to it, with what it is: "folder", "file <SHA-256 of its bytes>",
// "link <its target>". A file given as `folder` is the one entry "".
QMap<QString, QString> fileTree(const QString &folder);

// What `after` lacks or holds otherwise than `before`, one line each, and with `exact` also what
// it holds beyond it; empty when nothing.
QStringList treeChanges(const QMap<QString, QString> &before, const QMap<QString, QString> &after, bool exact);

} // namespace kinoloom::test
