/*
 * Carries the project's operations on its asset and export lists, its validation and its complete
 * JSON form. sequence orders assets by role for the film, assetIndex finds an asset by id for
 * adoptPreparation, and separateSharedAssetIDs makes ids unique, which validate then requires.
 * takeExport keeps one record per id and per cleaned absolute path. validate runs its checks in a
 * fixed order and throws on the first failure, ending with impossibleClip. fromJson and toJson
 * include settings and publish, which the project file leaves out.
 */
#include "model/StudioProject.h"

#include "model/MessageValue.h"
#include "model/StudioError.h"
#include "model/json/Json.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <cmath>

namespace kinoloom {

using namespace json;

namespace {

qsizetype countOfRole(const QList<MediaAsset> &assets, ClipRole role)
{
    return std::count_if(assets.cbegin(), assets.cend(), [role](const MediaAsset &a) { return a.role == role; });
}

// No stored range means the whole clip and always passes; an image never takes a range. A missing
// start counts as 0 and a missing end as the duration: with duration 10, start 2 and no end, 0 ≤ 2
// < 10 ≤ 10 passes, while start 10 fails start < end. NaN or infinite bounds fail isfinite.
bool selectionIsValid(const MediaAsset &asset)
{
    if (!asset.clipStart && !asset.clipEnd)
        return true;
    if (asset.isImage)
        return false;
    const double start = asset.clipStart.value_or(0);
    const double end = asset.clipEnd.value_or(asset.duration);
    return std::isfinite(start) && std::isfinite(end) && 0 <= start && start < end && end <= asset.duration;
}

} // namespace

QList<MediaAsset> StudioProject::sequence() const
{
    QList<MediaAsset> ordered;
    // Outer loop over roles, inner over assets, so each role's clips keep stored order; assets of
    // any other role (a hook or an excluded clip) are left out of the sequence.
    for (ClipRole role : {ClipRole::intro, ClipRole::main, ClipRole::outro}) {
        for (const MediaAsset &asset : assets) {
            if (asset.role == role)
                ordered.append(asset);
        }
    }
    return ordered;
}

qsizetype StudioProject::assetIndex(const QUuid &id) const
{
    const auto found = std::find_if(assets.cbegin(), assets.cend(),
                                    [&id](const MediaAsset &asset) { return asset.id == id; });
    return found == assets.cend() ? -1 : found - assets.cbegin();
}

bool StudioProject::adoptPreparation(const MediaAsset &prepared)
{
    const qsizetype index = assetIndex(prepared.id);
    if (index < 0)
        return false;
    MediaAsset &asset = assets[index];
    // Only these three fields are copied, so changes the user made to the clip while the job ran
    // are kept.
    asset.preparation = prepared.preparation;
    asset.preparedPath = prepared.preparedPath;
    asset.preparationKey = prepared.preparationKey;
    return true;
}

QStringList StudioProject::separateSharedAssetIDs()
{
    QStringList renamed;
    QSet<QUuid> seen;
    for (MediaAsset &asset : assets) {
        // The first asset with an id keeps it; for ids A, A, B the second asset gets a fresh id
        // and its name is returned.
        if (seen.contains(asset.id)) {
            asset.id = QUuid::createUuid();
            renamed.append(asset.name);
        }
        // The fresh id is recorded as well, so a later asset is checked against it too.
        seen.insert(asset.id);
    }
    return renamed;
}

QList<QUuid> StudioProject::takeExport(const ExportRecord &record)
{
    // Paths are compared after being made absolute and cleaned, so "out/../film.mp4" and
    // "film.mp4" in the current directory match; links are not resolved.
    const QString place = QDir::cleanPath(QFileInfo(record.path).absoluteFilePath());
    QList<QUuid> displaced;
    for (const ExportRecord &stored : std::as_const(exports)) {
        // A record with the incoming id is never displaced here; it is replaced in place below.
        if (stored.id != record.id && QDir::cleanPath(QFileInfo(stored.path).absoluteFilePath()) == place)
            displaced.append(stored.id);
    }
    // Records at the same path are removed before the search, so the search only finds a record
    // with the same id.
    exports.removeIf([&displaced](const ExportRecord &stored) { return displaced.contains(stored.id); });
    const auto same = std::find_if(exports.begin(), exports.end(),
                                   [&record](const ExportRecord &stored) { return stored.id == record.id; });
    if (same == exports.end())
        exports.append(record);
    else
        *same = record;
    return displaced;
}

void StudioProject::validate() const
{
    if (schemaVersion != 1)
        throw StudioError(QStringLiteral("This project version is not supported."));

    QSet<QUuid> ids;
    for (const MediaAsset &asset : assets)
        ids.insert(asset.id);
    // The set holding fewer ids than there are assets means at least two assets share an id.
    if (ids.size() != assets.size())
        throw StudioError(QStringLiteral("Project contains duplicate asset IDs."));

    if (countOfRole(assets, ClipRole::intro) > 1)
        throw StudioError(QStringLiteral("Select at most one %1 clip.").arg(displayName(ClipRole::intro).toLower()));
    if (countOfRole(assets, ClipRole::outro) > 1)
        throw StudioError(QStringLiteral("Select at most one %1 clip.").arg(displayName(ClipRole::outro).toLower()));
    if (countOfRole(assets, ClipRole::hook) > 5)
        throw StudioError(QStringLiteral("Choose at most five hooks."));

    // Settings are checked before any asset, so a settings failure is reported even when clips are
    // also invalid.
    settings.validate();

    for (const MediaAsset &asset : assets) {
        if (asset.grade)
            asset.grade->validate();
        if (!selectionIsValid(asset))
            throw StudioError(QStringLiteral("Invalid clip selection: ") + messageValue(asset.name));
    }
    // Runs only after every selection passed, so its refusal is thrown only when no earlier check
    // failed.
    if (const std::optional<QString> refusal = impossibleClip())
        throw StudioError(*refusal);
}

std::optional<QString> StudioProject::impossibleClip() const
{
    for (const MediaAsset &asset : assets) {
        // Excluded clips take no part in a render, so their stored facts are not checked.
        if (asset.role == ClipRole::excluded)
            continue;
        if (const std::optional<QString> facts = asset.impossibleFacts()) {
            return QStringLiteral("“%1” holds impossible details (%2): relink it to read them from its file again.")
                .arg(messageValue(asset.name), *facts);
        }
    }
    return std::nullopt;
}

StudioProject StudioProject::fromJson(const QJsonObject &o)
{
    StudioProject p;
    p.schemaVersion = requireInt64(o, QStringLiteral("schemaVersion"));
    p.id = requireUuid(o, QStringLiteral("id"));
    p.name = requireString(o, QStringLiteral("name"));
    p.assets = decodeArray(o, QStringLiteral("assets"), MediaAsset::fromJson);
    // Unlike the project file's decoder, settings and publish are decoded here with decodeObject,
    // not with the optional decoder, and no specifics are applied.
    p.settings = decodeObject(o, QStringLiteral("settings"), ProcessingSettings::fromJson);
    p.publish = decodeObject(o, QStringLiteral("publish"), PublishSettings::fromJson);
    p.exports = decodeArray(o, QStringLiteral("exports"), ExportRecord::fromJson);
    p.resumeState = decodeOptionalObject(o, QStringLiteral("resumeState"), RenderResumeState::fromJson);
    p.automation = decodeOptionalObject(o, QStringLiteral("automation"), AutomationOptions::fromJson);
    return p;
}

QJsonObject StudioProject::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("schemaVersion"), schemaVersion);
    o.insert(QStringLiteral("id"), uuidText(id));
    o.insert(QStringLiteral("name"), name);
    putArray(o, QStringLiteral("assets"), assets, [](const MediaAsset &a) { return a.toJson(); });
    // Settings and publish are written under their own keys, so this form carries everything the
    // project file leaves out.
    putObject(o, QStringLiteral("settings"), [this] { return settings.toJson(); });
    putObject(o, QStringLiteral("publish"), [this] { return publish.toJson(); });
    putArray(o, QStringLiteral("exports"), exports, [](const ExportRecord &r) { return r.toJson(); });
    if (resumeState)
        o.insert(QStringLiteral("resumeState"), resumeState->toJson());
    if (automation)
        o.insert(QStringLiteral("automation"), automation->toJson());
    return o;
}

} // namespace kinoloom
