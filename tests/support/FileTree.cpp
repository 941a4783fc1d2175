/*
 * Snapshots a folder as a sorted map from relative path to a description, and compares two
 * snapshots. fileTree walks every entry and asks describe for each, so snapshots taken before and
 * after an operation can be handed to treeChanges, which lists what vanished or changed and, with
 * exact, what appeared.
 */
#include "support/FileTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace kinoloom::test {

namespace {

QString describe(const QString &path)
{
    struct stat attributes = {};
    // lstat rather than stat, so a link is described as a link and its target's bytes are never
    // hashed; an entry that cannot be stat'ed reads "unreadable".
    if (::lstat(QFile::encodeName(path).constData(), &attributes) != 0)
        return QStringLiteral("unreadable");
    if (S_ISLNK(attributes.st_mode))
        return QStringLiteral("link ") + QFileInfo(path).symLinkTarget();
    if (S_ISDIR(attributes.st_mode))
        return QStringLiteral("folder");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable file");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Only content is hashed, so a file rewritten with identical bytes or only touched counts as
    // unchanged.
    hash.addData(&file);
    return QStringLiteral("file ") + QString::fromLatin1(hash.result().toHex());
}

} // namespace

QMap<QString, QString> fileTree(const QString &folder)
{
    QMap<QString, QString> tree;
    if (!QFileInfo(folder).isDir()) {
        tree.insert(QString(), describe(folder));
        return tree;
    }
    const QDir base(folder);
    // Hidden and System bring in dot files and broken links; without FollowSymlinks, linked
    // folders are listed but never descended into.
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        tree.insert(base.relativeFilePath(path), describe(path));
    }
    return tree;
}

QStringList treeChanges(const QMap<QString, QString> &before, const QMap<QString, QString> &after, bool exact)
{
    QStringList changes;
    // A QMap iterates in key order, so the lines come out sorted by path, with gone and changed
    // entries before added ones.
    for (auto entry = before.cbegin(); entry != before.cend(); ++entry) {
        if (!after.contains(entry.key()))
            changes.append(QStringLiteral("gone: “%1”").arg(entry.key()));
        else if (after.value(entry.key()) != entry.value())
            changes.append(QStringLiteral("changed: “%1”").arg(entry.key()));
    }
    if (exact) {
        for (auto entry = after.cbegin(); entry != after.cend(); ++entry) {
            if (!before.contains(entry.key()))
                changes.append(QStringLiteral("added: “%1”").arg(entry.key()));
        }
    }
    return changes;
}

} // namespace kinoloom::test
