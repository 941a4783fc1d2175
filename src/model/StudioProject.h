#pragma once

#include "model/AutomationOptions.h"
#include "model/ExportRecord.h"
#include "model/MediaAsset.h"
#include "model/RenderResumeState.h"
#include "model/settings/ProcessingSettings.h"
#include "model/settings/PublishSettings.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kinoloom {

// The whole in-memory project. Changes last only once the project store saves it.
struct StudioProject
{
    qint64 schemaVersion = 1;
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("Untitled film");
    QList<MediaAsset> assets;
    ProcessingSettings settings;
    PublishSettings publish;
    QList<ExportRecord> exports;
    std::optional<RenderResumeState> resumeState;
    // The choices the automated-run sheet last started with (the Short aside); none before.
    std::optional<AutomationOptions> automation;
    // Read from a project file written before each project kept its own title, music, output and
    // video details (ProjectSpecifics): activation takes them from the application-wide settings,
    // once, and clears this. While it is set the project store saves the file without them, as
    // it was. Never part of the file itself.
    bool inheritsSpecifics = false;

    bool operator==(const StudioProject &) const = default;

    // The film order: intros, then main clips, then end clips, each in stored order.
    QList<MediaAsset> sequence() const;

    // The place of the first asset with this identifier in stored order; -1 when there is none.
    qsizetype assetIndex(const QUuid &id) const;

    // Gives the asset with the identifier of `prepared` its preparation (status text, prepared
    // path and key) and nothing else of it: a job prepares a copy of the project taken when it
    // started, and a choice made while it ran (a clip's LUT, grade or range) stays. False when
    // the project no longer holds that asset.
    bool adoptPreparation(const MediaAsset &prepared);

    // Gives each asset whose identifier an earlier asset already has a new one of its own (a
    // hand-edited or damaged file may hold two alike); the earlier keeps it, and with it whatever
    // names it. Returns the names of the assets that took a new one, in stored order.
    QStringList separateSharedAssetIDs();

    // Keeps a render's record: in place of the record of the same id (a render taken up after an
    // interruption comes back with the record it had), else appended. A record of another render
    // delivered to the same path gives way to it, for the file there is this render's now.
    // Returns the identifiers of the records that gave way.
    QList<QUuid> takeExport(const ExportRecord &record);

    // Throws StudioError with the first failing check; never changes the project.
    void validate() const;

    // The sentence that refuses to prepare or render the first clip taking part (not excluded)
    // whose stored facts are impossible (MediaAsset::impossibleFacts); none when there is none.
    std::optional<QString> impossibleClip() const;

    // The whole value, settings and publish metadata included (the project file leaves them out),
    // `inheritsSpecifics` aside.
    static StudioProject fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace kinoloom
