/*
 * Converts the workflow library to JSON: the workflows as an array of preset objects in list
 * order, and the last selected ID as text only when one is set.
 */
#include "model/settings/WorkflowLibrary.h"

#include "model/json/Json.h"

namespace kinoloom {

using namespace json;

WorkflowLibrary WorkflowLibrary::fromJson(const QJsonObject &o)
{
    WorkflowLibrary library;
    library.workflows = decodeArray(o, QStringLiteral("workflows"), WorkflowPreset::fromJson);
    // The ID is not checked against the workflows, so it may name one that has since been deleted.
    library.lastSelectedID = optionalUuid(o, QStringLiteral("lastSelectedID"));
    return library;
}

QJsonObject WorkflowLibrary::toJson() const
{
    QJsonObject o;
    putArray(o, QStringLiteral("workflows"), workflows, [](const WorkflowPreset &w) { return w.toJson(); });
    if (lastSelectedID)
        o.insert(QStringLiteral("lastSelectedID"), uuidText(*lastSelectedID));
    return o;
}

} // namespace kinoloom
