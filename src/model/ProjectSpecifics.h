#pragma once

#include "model/settings/ProcessingSettings.h"
#include "model/settings/PublishSettings.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kinoloom {

// What makes one film its own among the processing and publish choices: its title card, its
// music, where the film goes, and the video title and thumbnail it is published with. These stay
// with their project; every other choice is shared by the application and carried by workflows.
struct ProjectSpecifics
{
    QString title;
    QString subtitle;
    QString music;
    // None: the film goes into a new folder under the project's "Exports".
    std::optional<QString> finalOutputPath;
    QString videoTitle;
    QString thumbnail;

    bool operator==(const ProjectSpecifics &) const = default;

    static ProjectSpecifics of(const ProcessingSettings &settings, const PublishSettings &publish);
    // Writes these six into the settings, leaving every other choice as it is.
    void applyTo(ProcessingSettings &settings, PublishSettings &publish) const;

    static ProjectSpecifics fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace kinoloom
