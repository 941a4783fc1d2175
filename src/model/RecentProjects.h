#pragma once

#include "model/RecentProject.h"

#include <QList>
#include <QStringList>

class QSettings;

namespace kinoloom::RecentProjects {

inline const QString key = QStringLiteral("RecentProjects");
inline constexpr int maximumCount = 8;

// The folder paths stored under "RecentProjects", newest first.
QStringList storedPaths(const QSettings &settings);

// `paths` with `folder` in front, without every other entry that names the same folder once
// standardized, the newest eight.
QStringList remembered(const QStringList &paths, const QString &folder);

// The entries for `paths`, in order; a folder that no longer holds a readable project, or
// whose project file has no modification time, is left out.
QList<RecentProject> entries(const QStringList &paths);

} // namespace kinoloom::RecentProjects
