/*
 * Reads and writes the project file of a project folder, keeping the application-wide working
 * settings and publish metadata out of it. decodeProjectFile builds a StudioProject from the
 * file's JSON; settings and publish come from any objects the file carries or from defaults, and
 * the "specifics" object is then laid over them. encodeProjectFile does the reverse and writes
 * "specifics" only for a project that does not inherit them. create, open and save all find the
 * file through filePath, and open refuses any schema version other than 1 while leaving every
 * other check to the caller.
 */
#include "model/ProjectStore.h"

#include "model/FileOperations.h"
#include "model/ProjectSpecifics.h"
#include "model/StudioError.h"
#include "model/json/Json.h"
#include "model/json/JsonFile.h"

#include <QDir>
#include <QFileInfo>

namespace kinoloom::ProjectStore {

using namespace json;

namespace {

StudioProject decodeProjectFile(const QJsonObject &o)
{
    StudioProject p;
    p.schemaVersion = requireInt64(o, QStringLiteral("schemaVersion"));
    p.id = requireUuid(o, QStringLiteral("id"));
    p.name = requireString(o, QStringLiteral("name"));
    p.assets = decodeArray(o, QStringLiteral("assets"), MediaAsset::fromJson);
    p.exports = decodeArray(o, QStringLiteral("exports"), ExportRecord::fromJson);
    p.resumeState = decodeOptionalObject(o, QStringLiteral("resumeState"), RenderResumeState::fromJson);
    p.automation = decodeOptionalObject(o, QStringLiteral("automation"), AutomationOptions::fromJson);
    // A missing "settings" or "publish" object gives the defaults instead of failing, so a file
    // that holds only the film's own values still decodes.
    p.settings = decodeOptionalObject(o, QStringLiteral("settings"), ProcessingSettings::fromJson)
                     .value_or(ProcessingSettings());
    p.publish =
        decodeOptionalObject(o, QStringLiteral("publish"), PublishSettings::fromJson).value_or(PublishSettings());
    // The specifics go over the decoded settings after both are read, so for those six values they
    // win over anything a hand-written file also carries.
    const std::optional<ProjectSpecifics> specifics = decodeOptionalObject(o, QStringLiteral("specifics"),
                                                                           ProjectSpecifics::fromJson);
    if (specifics)
        specifics->applyTo(p.settings, p.publish);
    // A file without "specifics" keeps its decoded or default values and is flagged, so that
    // saving it again leaves the member out.
    p.inheritsSpecifics = !specifics;
    return p;
}

// The working settings and publish metadata live in the application settings, never here; only
// the film's own few values do.
QJsonObject encodeProjectFile(const StudioProject &p)
{
    QJsonObject o;
    o.insert(QStringLiteral("schemaVersion"), p.schemaVersion);
    o.insert(QStringLiteral("id"), uuidText(p.id));
    o.insert(QStringLiteral("name"), p.name);
    putArray(o, QStringLiteral("assets"), p.assets, [](const MediaAsset &a) { return a.toJson(); });
    putArray(o, QStringLiteral("exports"), p.exports, [](const ExportRecord &r) { return r.toJson(); });
    if (p.resumeState)
        o.insert(QStringLiteral("resumeState"), p.resumeState->toJson());
    if (p.automation)
        o.insert(QStringLiteral("automation"), p.automation->toJson());
    // ProjectSpecifics::of takes the six values back out of settings and publish; an inheriting
    // project writes none, so its file stays without them until the flag is cleared.
    if (!p.inheritsSpecifics)
        o.insert(QStringLiteral("specifics"), ProjectSpecifics::of(p.settings, p.publish).toJson());
    return o;
}

} // namespace

QString filePath(const QString &folder)
{
    return QDir(folder).filePath(filename);
}

StudioProject create(const QString &folder, const QString &name)
{
    // QFileInfo::exists follows links and reports a dangling link as absent, so the separate link
    // check also refuses a broken link named like the project file.
    if (QFileInfo::exists(filePath(folder)) || QFileInfo(filePath(folder)).isSymLink())
        throw StudioError(QStringLiteral("A project already exists here. Open it instead."));
    createFolder(folder);
    for (const char *subfolder : {"Media", "Cache", "Jobs", "Exports"})
        createFolder(QDir(folder).filePath(QLatin1String(subfolder)));
    StudioProject project;
    project.name = name;
    // The file is written only after the folder and all four subfolders were made.
    save(project, folder);
    return project;
}

StudioProject open(const QString &folder)
{
    const StudioProject project = decodeFile(filePath(folder), decodeProjectFile, projectDocumentLimit);
    // The version is checked after the whole file decoded, so a file that fails to decode reports
    // that failure rather than its version.
    if (project.schemaVersion != 1)
        throw StudioError(QStringLiteral("Unsupported project version %1.").arg(project.schemaVersion));
    return project;
}

void save(const StudioProject &project, const QString &folder)
{
    encodeFile(filePath(folder), [&project] { return encodeProjectFile(project); });
}

} // namespace kinoloom::ProjectStore
