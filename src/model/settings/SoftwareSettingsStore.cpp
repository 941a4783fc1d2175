/*
 * Opens and saves the software settings file through the shared document store, giving default
 * settings when there is no file.
 */
#include "model/settings/SoftwareSettingsStore.h"

#include "model/json/DocumentStore.h"

namespace kinoloom::SoftwareSettingsStore {

SoftwareSettings open(const QString &folder)
{
    return json::openDocument(folder, filename, SoftwareSettings(), SoftwareSettings::fromJson);
}

void save(const SoftwareSettings &settings, const QString &folder)
{
    json::saveDocument(folder, filename, [&settings] { return settings.toJson(); });
}

} // namespace kinoloom::SoftwareSettingsStore
