/*
 * Builds the name-filter strings for the session's file panels. Each list comes from filter, which
 * lists every extension in both lower and upper case. The importable media types first pass
 * through readable, which drops the types that cannot be read. movie alone builds its single entry
 * by hand.
 */
#include "session/platform/PanelFilters.h"

#include "engine/media/MediaFileTypes.h"

namespace kinoloom::panelFilters {

namespace {

// "Name (*.a *.A *.b *.B)".
QString filter(const QString &name, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
}

// Types that the import takes but this machine's FFmpeg cannot read (HEIF stills): a panel that
// offered them would lead to a failed import.
QStringList readable(QStringList extensions)
{
    // Removes every copy of the lowercase entry. The uppercase form is added later by filter, so
    // this one removal covers both.
    extensions.removeAll(QStringLiteral("heic"));
    return extensions;
}

} // namespace

QStringList media()
{
    return {filter(QStringLiteral("Movies and images"), readable(MediaFileTypes::importableExtensions())),
            filter(QStringLiteral("Movies"), readable(MediaFileTypes::movieExtensions())),
            filter(QStringLiteral("Images"), readable(MediaFileTypes::imageExtensions()))};
}

QStringList luts()
{
    return {filter(QStringLiteral("Cube LUTs"), {QStringLiteral("cube")})};
}

QStringList audio()
{
    return {filter(QStringLiteral("Audio files"),
                   {QStringLiteral("aac"), QStringLiteral("aif"), QStringLiteral("aiff"), QStringLiteral("flac"),
                    QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("oga"), QStringLiteral("ogg"),
                    QStringLiteral("opus"), QStringLiteral("wav"), QStringLiteral("wma")})};
}

QStringList gyroflowPresets()
{
    return {filter(QStringLiteral("Gyroflow presets"), {QStringLiteral("gyroflow")})};
}

QStringList json()
{
    return {filter(QStringLiteral("JSON files"), {QStringLiteral("json")})};
}

QStringList thumbnails()
{
    return {filter(QStringLiteral("JPEG or PNG images"),
                   {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")})};
}

QStringList movie(const QString &extension)
{
    // Unlike filter, this matches only the given spelling; no uppercase pattern is added.
    return {QStringLiteral("%1 movie (*.%2)").arg(extension.toUpper(), extension)};
}

} // namespace kinoloom::panelFilters
