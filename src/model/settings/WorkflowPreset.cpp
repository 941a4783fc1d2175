/*
 * Builds workflows from projects and applies them back to projects, with ProjectSpecifics keeping
 * each project's own values out of any workflow. It also maps a workflow to and from a JSON
 * object.
 */
#include "model/settings/WorkflowPreset.h"

#include "model/ProjectSpecifics.h"
#include "model/StudioProject.h"
#include "model/json/Json.h"

namespace kinoloom {

using namespace json;

WorkflowPreset::WorkflowPreset(const QUuid &id, const QString &name, const StudioProject &project)
    : id(id)
    , name(name)
    , settings(project.settings)
    , publish(project.publish)
{
    // Applying a default-constructed ProjectSpecifics over the copied choices empties the
    // project's own fields, so they are never stored with the workflow.
    ProjectSpecifics().applyTo(settings, publish);
}

StudioProject WorkflowPreset::applying(const StudioProject &project) const
{
    StudioProject result = project;
    result.settings = settings;
    result.publish = publish;
    // The specifics are taken from the incoming project and written over the workflow's values, so
    // its title, music and other own values survive. Taking them from `result` would instead pick
    // up the workflow's empty ones.
    ProjectSpecifics::of(project.settings, project.publish).applyTo(result.settings, result.publish);
    return result;
}

WorkflowPreset WorkflowPreset::fromJson(const QJsonObject &o)
{
    WorkflowPreset w;
    w.id = requireUuid(o, QStringLiteral("id"));
    w.name = requireString(o, QStringLiteral("name"));
    w.settings = decodeObject(o, QStringLiteral("settings"), ProcessingSettings::fromJson);
    w.publish = decodeObject(o, QStringLiteral("publish"), PublishSettings::fromJson);
    return w;
}

QJsonObject WorkflowPreset::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuidText(id));
    o.insert(QStringLiteral("name"), name);
    putObject(o, QStringLiteral("settings"), [this] { return settings.toJson(); });
    putObject(o, QStringLiteral("publish"), [this] { return publish.toJson(); });
    return o;
}

} // namespace kinoloom
