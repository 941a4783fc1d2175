#pragma once

#include "model/ExportRecord.h"
#include "model/MediaAsset.h"
#include "model/RecentProject.h"
#include "model/StudioProject.h"
#include "session/ProjectLock.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kinoloom {

// What the projects family holds: the open project, its folder and lock, the recent list, what
// is selected, and what the last write of the project file took.
struct ProjectsState
{
    // The user default that names the folder of the project opened last.
    static inline const QString lastProjectKey = QStringLiteral("LastProjectPath");

    StudioProject project;
    // Folder of the open project; none while no project is open.
    std::optional<QString> root;
    // Where the children of its jobs write their temporary files (their TMPDIR): "Cache/Temp" of
    // the open project; none before one is open or when it could not be made.
    std::optional<QString> temporaryFolder;
    QList<RecentProject> recentProjects;
    // The folders of the recent projects, newest first, as the user defaults keep them: read at
    // start-up, then kept here and written.
    QStringList recentPaths;
    // The number of the newest reading of the recent projects' files.
    quint64 recentReading = 0;
    std::optional<QUuid> selection;
    std::optional<QUuid> exportSelection;
    // Where the last save stands: "Saving…", "Saved" or "Save failed".
    QString saveStatus;
    // The open project's folder and its lock.
    ProjectLock::Held lock;
    // What the latest write of the project file took, and the folder it went to; none after a
    // failed one.
    std::optional<StudioProject> written;
    QString writtenRoot;
    // The number of the newest write of the project file asked for.
    quint64 writeSerial = 0;
    // A save waits for the event loop to turn (saveSoon).
    bool saveQueued = false;

    // The first asset, in stored order, whose identifier is `selection`.
    std::optional<MediaAsset> asset() const;
    // The first export record whose identifier is `exportSelection`.
    std::optional<ExportRecord> selectedExport() const;
    // "title" and "subtitle", those of them that are still blank.
    QStringList missingExportRequirements() const;

    // The sentence for an open project whose folder is not the one opened any more (moved,
    // deleted or replaced, or its lock file gone: ProjectLock::displacement), followed by
    // `consequence`; none while it is where it was opened. Nothing may be written there then: the
    // old place may be empty, or hold another folder that no lock of ours keeps to itself.
    std::optional<QString> displaced(const QString &consequence) const;
    static QString nothingSaved()
    {
        return QStringLiteral("Nothing was saved there; open the project again where it is now.");
    }
    static QString jobStopped()
    {
        return QStringLiteral("The job stopped and wrote nothing more there; open the project again where it is now.");
    }

    // The clip selected when `opened` opens: the last clip the user chose (`lastClipPath`) when
    // it is there and no intro, else the first that is no intro, else the first.
    static std::optional<QUuid> preferredAssetID(const StudioProject &opened,
                                                 const std::optional<QString> &lastClipPath);
};

} // namespace kinoloom
