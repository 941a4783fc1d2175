/*
 * Small file-system and text helpers shared by the tests. Most of them work on the names Qt reads,
 * but renameToBytes and removeByBytes go through the raw bytes that QFile::encodeName gives.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <filesystem>

namespace kinoloom::test {

QString supportDir()
{
    // The folder comes from a macro defined by the build.
    return QStringLiteral(KINOLOOM_TEST_SUPPORT_DIR);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // The mkpath result is not checked, so a folder that could not be made shows up as a failed
    // open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write also counts as failure.
    return file.write(bytes) == bytes.size();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QStringList words(const char *command)
{
    // The command is split on every single space, so two spaces in a row give an empty word.
    return QString::fromLatin1(command).split(QLatin1Char(' '));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString renameToBytes(const QString &path, const QByteArray &name)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const QByteArray target = folder + '/' + name;
    // ::rename takes raw byte paths, so `name` reaches the file system without going through Qt's
    // decoding.
    if (::rename(QFile::encodeName(path).constData(), target.constData()) != 0)
        return {};
    return QFile::decodeName(target);
}

void removeByBytes(const QString &folder)
{
    std::error_code ignored;
    // Errors are dropped into `ignored`, so a folder that is already gone or cannot be removed
    // returns quietly.
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(folder).toStdString()), ignored);
}

QString withSteadyTemporaryDisk(const QString &message)
{
    // Only the two words between "has" and " free." are replaced by "…", and the disk's name and
    // the part in brackets stay. For example, `… (tmpfs) has 1.2 GB free.` becomes `… (tmpfs) has
    // … free.`
    static const QRegularExpression amount(
        QStringLiteral(R"((System temporary disk "[^"]*" \([^)]*\) has )\S+ \S+( free\.))"));
    QString steady = message;
    return steady.replace(amount, QStringLiteral("\\1…\\2"));
}

} // namespace kinoloom::test
