/*
 * Finds the application data folder, then opens or saves the workflow library there through the
 * shared document store.
 */
#include "model/settings/WorkflowStore.h"

#include "model/StudioError.h"
#include "model/json/DocumentStore.h"

#include <QStandardPaths>

namespace kinoloom::WorkflowStore {

QString applicationSupportDirectory()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without this check, an empty location would leave a relative path to a folder named
    // "Kinoloom".
    if (data.isEmpty())
        throw StudioError(QStringLiteral("Could not find the application data folder."));
    // The library lives in a "Kinoloom" folder inside the generic data location.
    return QDir(data).filePath(QStringLiteral("Kinoloom"));
}

WorkflowLibrary open(const QString &folder)
{
    return json::openDocument(folder, filename, WorkflowLibrary(), WorkflowLibrary::fromJson);
}

void save(const WorkflowLibrary &library, const QString &folder)
{
    json::saveDocument(folder, filename, [&library] { return library.toJson(); });
}

} // namespace kinoloom::WorkflowStore
