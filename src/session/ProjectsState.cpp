/*
 * Answers questions about the open project from ProjectsState's fields: which clip and export are
 * selected, which export texts are still blank, whether the folder was displaced, and which clip
 * to select on opening. None of these methods changes the state.
 */
#include "session/ProjectsState.h"

#include "model/ProjectStore.h"
#include "model/StudioError.h"
#include "session/FirstWithID.h"

namespace kinoloom {

namespace {

bool blank(const QString &text)
{
    // Whitespace-only text counts as blank, so a title of " " is still reported missing.
    return text.trimmed().isEmpty();
}

} // namespace

std::optional<MediaAsset> ProjectsState::asset() const
{
    return firstWithID(project.assets, selection);
}

std::optional<ExportRecord> ProjectsState::selectedExport() const
{
    return firstWithID(project.exports, exportSelection);
}

QStringList ProjectsState::missingExportRequirements() const
{
    const ProcessingSettings &settings = project.settings;
    QStringList missing;
    if (blank(settings.title))
        missing.append(QStringLiteral("title"));
    if (blank(settings.subtitle))
        missing.append(QStringLiteral("subtitle"));
    return missing;
}

std::optional<QString> ProjectsState::displaced(const QString &consequence) const
{
    // With no project open, no displacement is reported, whatever the lock holds.
    if (!root)
        return std::nullopt;
    const std::optional<QString> displacement = ProjectLock::displacement(lock);
    if (!displacement)
        return std::nullopt;
    // The consequence follows after a space, for example nothingSaved() or jobStopped().
    return *displacement + QLatin1Char(' ') + consequence;
}

std::optional<QUuid> ProjectsState::preferredAssetID(const StudioProject &opened,
                                                     const std::optional<QString> &lastClipPath)
{
    const QList<MediaAsset> &assets = opened.assets;
    // Example: with assets [intro A, clip B at lastClipPath but missing, clip C], this loop skips
    // B because it is missing, and the next returns B, since the fallback does not check for
    // missing files.
    if (lastClipPath) {
        for (const MediaAsset &candidate : assets) {
            if (candidate.path == *lastClipPath && candidate.role != ClipRole::intro && !candidate.missing())
                return candidate.id;
        }
    }
    for (const MediaAsset &candidate : assets) {
        if (candidate.role != ClipRole::intro)
            return candidate.id;
    }
    // A project of intros only selects its first intro rather than none.
    if (!assets.isEmpty())
        return assets.constFirst().id;
    return std::nullopt;
}

} // namespace kinoloom
