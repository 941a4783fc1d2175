#pragma once

#include "model/ClipGrade.h"
#include "model/ClipRole.h"
#include "model/SecondsRange.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kinoloom {

struct ProcessingSettings;

// One imported clip or still of a project.
struct MediaAsset
{
    QUuid id = QUuid::createUuid();
    QString path;
    QString name;
    double duration = 0;
    int width = 0;
    int height = 0;
    double fps = 0;
    bool hasAudio = false;
    bool isImage = false;
    ClipRole role = ClipRole::main;
    std::optional<ClipGrade> grade;
    std::optional<QString> thumbnail;
    QString preparation = QStringLiteral("Original");
    std::optional<QString> preparedPath;
    std::optional<QString> preparationKey;
    std::optional<QString> importIdentity;
    std::optional<double> clipStart;
    std::optional<double> clipEnd;
    std::optional<double> cropScaleValue;

    bool operator==(const MediaAsset &) const = default;

    // A new asset with a fresh id and every other field at its value for a new import.
    static MediaAsset create(const QString &path, const QString &name, double duration, int width, int height,
                             double fps, bool hasAudio, bool isImage);

    // The crop zoom, kept within 1...2; 1 when unset or not a number.
    double cropScale() const;
    void setCropScale(double value);

    // The user's selection clamped to the source: 0 ≤ start ≤ end ≤ duration.
    SecondsRange selectedSourceRange() const;

    // The stretch of source the clip contributes to the film: the selection, or the automatic
    // trim window when nothing is selected, then cut by the five-second cap.
    SecondsRange editRange(const ProcessingSettings &settings) const;

    // No file exists at `path`; asks the file system on every call.
    bool missing() const;

    // What an import never stores, as a phrase ("a duration of 1e+23 s", "a size of -320 × 180"):
    // a duration, size or frame rate that is negative, not a number, or beyond any real file's;
    // none for the facts of a real file. A project file edited by hand (or damaged) may hold such
    // values; the clip must be relinked, which reads them from its file again.
    std::optional<QString> impossibleFacts() const;

    // Brings a stored selection that does not fit the clip within it, as the range editor keeps
    // one: a start before the beginning starts there, an end past the clip's end (or one that is
    // no number) ends there; a selection of a still, or one with nothing left between its start
    // and its end, gives way to the whole clip. Returns what was wrong, as phrases ("a start of
    // -1 s, before its beginning"); none when the selection fits or there is none. A clip whose
    // stored facts are impossible keeps its selection: it must be relinked, which drops it.
    QStringList fitSelection();

    // What the user made of the clip beyond importing it, as the nouns of a sentence: "Hook role"
    // (any role but main), "grade", "trim", "crop", "LUT"; empty for a clip as it was imported.
    QStringList edits() const;

    // An advisory note for the clip: a missing source, impossible stored facts, or a movie under 5
    // or over 30 seconds.
    std::optional<QString> reviewNote() const;

    static MediaAsset fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace kinoloom
