/*
 * Builds the SHA-256 keys that decide whether a prepared clip or a rendered film can be reused.
 * Each key hashes a text made of a fixed prefix, canonical JSON of the relevant settings or clip
 * records, the stat identity of each file involved (clean absolute path, size, whole-second
 * modification time, inode) and, for the LUT and preset of a preparation, a hash of their bytes. A
 * file that cannot be examined or read throws FileError, so no key is made from part of its
 * inputs.
 */
#include "model/Fingerprint.h"

#include "model/FileError.h"
#include "model/FileOperations.h"
#include "model/StudioProject.h"
#include "model/json/CanonicalJson.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kinoloom::Fingerprint {

namespace {

// Only the switches that change a prepared clip. The preset is blanked while Gyroflow is off, so
// changing an unused preset keeps the key; preparation() reads the preset back from this record to
// decide whether to hash its content.
QJsonObject preparationSettings(const ProcessingSettings &settings)
{
    QJsonObject object;
    object.insert(QStringLiteral("conversionLUT"), settings.conversionLUT);
    object.insert(QStringLiteral("gyroflow"), settings.gyroflow);
    object.insert(QStringLiteral("gyroPreset"), settings.gyroflow ? settings.gyroPreset : QString());
    object.insert(QStringLiteral("fisheye"), settings.fisheye);
    object.insert(QStringLiteral("vidstab"), settings.vidstab);
    return object;
}

// The files besides the clips whose content shapes a render; replacing one in place must not
// reuse a film made from the old one.
QStringList renderInputFiles(const QList<MediaAsset> &assets, const ProcessingSettings &settings)
{
    QStringList files{settings.music, settings.conversionLUT, settings.stylishLUT};
    if (settings.gyroflow)
        files.append(settings.gyroPreset);
    for (const MediaAsset &asset : assets) {
        if (asset.grade)
            files.append(asset.grade->stylishLUT);
    }
    // Unset settings are empty strings and are dropped, and a LUT shared by several clips is
    // examined once.
    files.removeAll(QString());
    files.removeDuplicates();
    return files;
}

} // namespace

QString data(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString file(const QString &path)
{
    const QString standardised = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat attributes = {};
    // lstat examines the entry itself, so a symbolic link gives its own size, time and inode, not
    // its target's. An empty path is refused with ENOENT without asking the system.
    if (path.isEmpty() || ::lstat(QFile::encodeName(standardised).constData(), &attributes) != 0) {
        const int error = path.isEmpty() ? ENOENT : errno;
        throw FileError(QStringLiteral("read the attributes of"), path.isEmpty() ? standardised : path,
                        systemReason(error));
    }
    // Whole seconds in UTC, so the text does not depend on the local time zone.
    const QString modified = QDateTime::fromSecsSinceEpoch(attributes.st_mtim.tv_sec, Qt::UTC)
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return standardised + QLatin1Char('|') + QString::number(qint64(attributes.st_size)) + QLatin1Char('|') + modified
        + QStringLiteral(" +0000|") + QString::number(quint64(attributes.st_ino));
}

QString contents(const QString &path)
{
    return data(readFileBytes(path));
}

QString preparation(const MediaAsset &asset, const ProcessingSettings &settings)
{
    const QJsonObject record = preparationSettings(settings);
    QByteArray text = QByteArrayLiteral("kinoloom-pipeline-3-lossless|");
    text += file(asset.path).toUtf8();
    text += canonicalJson(record);
    if (!settings.conversionLUT.isEmpty())
        text += contents(settings.conversionLUT).toLatin1();
    const QString preset = record.value(QStringLiteral("gyroPreset")).toString();
    if (!preset.isEmpty())
        text += contents(preset).toLatin1();
    return data(text);
}

QString render(const StudioProject &project, bool preview)
{
    return render(project.assets, project.settings, preview);
}

QString render(const QList<MediaAsset> &assets, const ProcessingSettings &settings, bool preview)
{
    // The engine's own part: a film made before it coded and tagged every output's colours as the
    // output's own, kept the shape of anamorphic footage and made warmth a white balance is not the
    // film the same request makes now, and is not to be reused for it.
    QByteArray text = QByteArrayLiteral("colours=tagged|");
    text += preview ? QByteArrayLiteral("preview=true") : QByteArrayLiteral("preview=false");
    text += canonicalJson(settings.toJson());
    // Each asset is a copy, so blanking its thumbnail and preparation results leaves the caller's
    // list alone; a clip prepared or given a thumbnail since still yields the same render key.
    for (MediaAsset asset : assets) {
        asset.thumbnail.reset();
        asset.preparation = QStringLiteral("Original");
        asset.preparedPath.reset();
        asset.preparationKey.reset();
        text += canonicalJson(asset.toJson());
    }
    for (const MediaAsset &asset : assets)
        text += file(asset.path).toUtf8();
    for (const QString &input : renderInputFiles(assets, settings))
        text += file(input).toUtf8();
    return data(text);
}

} // namespace kinoloom::Fingerprint
