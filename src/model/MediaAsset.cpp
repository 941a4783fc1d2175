/*
 * Holds the rules for one clip's stored facts. The crop zoom and the selection are kept as stored
 * and clamped when read, editRange turns a selection or the automatic trim into the source window
 * the film uses, and impossibleFacts, fitSelection and reviewNote judge what a project file holds.
 * fromJson and toJson map each field to a key of the same name; the render fingerprint hashes
 * toJson's output, so a key added or renamed there changes every render key.
 */
#include "model/MediaAsset.h"

#include "model/json/Json.h"
#include "model/settings/ProcessingSettings.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kinoloom {

using namespace json;

namespace {

double clampedCropScale(double value)
{
    // std::clamp passes a NaN through, since every comparison with it is false, so it is caught
    // first; an infinity clamps to 1 or 2.
    if (std::isnan(value))
        return 1;
    return std::clamp(value, 1.0, 2.0);
}

double sanitisedDuration(double duration)
{
    // NaN, either infinity and any negative value become 0, which the ranges below then treat as
    // an empty clip.
    return std::isfinite(duration) && duration >= 0 ? duration : 0;
}

} // namespace

MediaAsset MediaAsset::create(const QString &path, const QString &name, double duration, int width, int height,
                              double fps, bool hasAudio, bool isImage)
{
    MediaAsset asset;
    asset.path = path;
    asset.name = name;
    asset.duration = duration;
    asset.width = width;
    asset.height = height;
    asset.fps = fps;
    asset.hasAudio = hasAudio;
    asset.isImage = isImage;
    return asset;
}

double MediaAsset::cropScale() const
{
    return cropScaleValue ? clampedCropScale(*cropScaleValue) : 1;
}

void MediaAsset::setCropScale(double value)
{
    cropScaleValue = clampedCropScale(value);
}

SecondsRange MediaAsset::selectedSourceRange() const
{
    const double d = sanitisedDuration(duration);
    double s = clipStart.value_or(0);
    // The negated comparison also turns NaN into 0. Example: duration 10, clipStart 12, clipEnd 3
    // gives s = 10, then e = 10, the empty range {10, 10}.
    if (!(s >= 0))
        s = 0;
    s = std::min(s, d);
    double e = clipEnd.value_or(d);
    if (!(e >= s))
        e = s;
    e = std::min(e, d);
    return {s, e};
}

SecondsRange MediaAsset::editRange(const ProcessingSettings &settings) const
{
    SecondsRange range = selectedSourceRange();
    // The automatic window starts at 1 s, or at half the clip when it is shorter than 2 s: a 1.2 s
    // clip starts at 0.6 s and, with a trim length of 3 s, ends at 1.2 s.
    if (!clipStart && !clipEnd && settings.trim) {
        // A duration that is negative or not a number trims nothing; a bad trim length
        // gives an empty window rather than one that ends before it starts.
        const double d = sanitisedDuration(duration);
        range.start = std::min(d * 0.5, 1.0);
        const double end = std::min(range.start + settings.trimDuration, d);
        range.end = end >= range.start ? end : range.start;
    }
    // A window longer than 6 s loses its first second, then at most 5 s remain: 0–10 s becomes 1–6
    // s, while 0–5.5 s keeps its start and becomes 0–5 s.
    if (settings.fiveSecondClipCap()) {
        if (range.end - range.start > 6)
            range.start += 1;
        range.end = std::min(range.start + 5, range.end);
    }
    return range;
}

bool MediaAsset::missing() const
{
    return !QFileInfo::exists(path);
}

std::optional<QString> MediaAsset::impossibleFacts() const
{
    // Generous bounds: no camera records for four months in one file, and no picture is a
    // hundred thousand pixels across, or plays faster than ten thousand frames a second.
    constexpr double longestDuration = 1e7;
    constexpr int largestSide = 100'000;
    constexpr double fastestRate = 10'000;
    // Negated so that NaN fails too. Only the first impossible fact is reported, in the order
    // duration, size, frame rate.
    if (!(duration >= 0 && duration <= longestDuration))
        return QStringLiteral("a duration of %1 s").arg(QString::number(duration));
    if (width < 0 || height < 0 || width > largestSide || height > largestSide)
        return QStringLiteral("a size of %1 × %2").arg(width).arg(height);
    if (!(fps >= 0 && fps <= fastestRate))
        return QStringLiteral("a frame rate of %1").arg(QString::number(fps));
    return std::nullopt;
}

QStringList MediaAsset::fitSelection()
{
    // Impossible facts leave the selection untouched, since the duration it would be checked
    // against is itself impossible.
    if ((!clipStart && !clipEnd) || impossibleFacts())
        return {};
    const auto seconds = [](double value) { return QString::number(value) + QStringLiteral(" s"); };
    if (isImage) {
        clipStart.reset();
        clipEnd.reset();
        return {QStringLiteral("a selection, which a still picture cannot have")};
    }
    QStringList problems;
    double start = clipStart.value_or(0);
    double end = clipEnd.value_or(duration);
    if (!std::isfinite(start)) {
        problems.append(QStringLiteral("a start of %1, which is no time").arg(seconds(start)));
        start = 0;
    } else if (start < 0) {
        problems.append(QStringLiteral("a start of %1, before the clip's beginning").arg(seconds(start)));
        start = 0;
    } else if (start >= duration) {
        problems.append(
            QStringLiteral("a start of %1, at or after the clip's end at %2").arg(seconds(start), seconds(duration)));
    }
    // The end is checked only when one is stored; without one it is the duration. An end before
    // its start is reported without being moved.
    if (clipEnd && !std::isfinite(end)) {
        problems.append(QStringLiteral("an end of %1, which is no time").arg(seconds(end)));
        end = duration;
    } else if (clipEnd && end > duration) {
        problems.append(
            QStringLiteral("an end of %1, after the clip's end at %2").arg(seconds(end), seconds(duration)));
        end = duration;
    } else if (clipEnd && end <= start) {
        problems.append(QStringLiteral("an end of %1, not after its start at %2").arg(seconds(end), seconds(start)));
    }
    if (problems.isEmpty())
        return {};
    // Example: duration 10, clipStart 12 and no clipEnd: the start is reported, the end is 10, 10
    // ≤ 12, so both bounds go and the last phrase gains ": the whole clip is used".
    if (end <= start) {
        clipStart.reset();
        clipEnd.reset();
        problems.last() += QStringLiteral(": the whole clip is used");
        return problems;
    }
    // Only stored bounds are written back, so an unset start stays unset: start -1 and end 4 on a
    // 10 s clip become 0 and 4, with one problem reported.
    if (clipStart)
        clipStart = start;
    if (clipEnd)
        clipEnd = end;
    return problems;
}

QStringList MediaAsset::edits() const
{
    QStringList made;
    if (role != ClipRole::main)
        made.append(displayName(role) + QStringLiteral(" role"));
    if (grade) {
        // The LUT's strength counts with the LUT.
        const QList<GradeField> fields = allGradeFields();
        // A grade counts only when a field other than lutStrength differs from its neutral value;
        // a stylish LUT on its own gives "LUT", not "grade".
        const bool graded = std::any_of(fields.cbegin(), fields.cend(), [this](GradeField field) {
            return field != GradeField::lutStrength && grade->value(field) != gradeFieldRange(field).neutral;
        });
        if (graded)
            made.append(QStringLiteral("grade"));
    }
    if (clipStart || clipEnd)
        made.append(QStringLiteral("trim"));
    if (cropScale() > 1)
        made.append(QStringLiteral("crop"));
    if (grade && !grade->stylishLUT.isEmpty())
        made.append(QStringLiteral("LUT"));
    return made;
}

std::optional<QString> MediaAsset::reviewNote() const
{
    // Only the first matching note is given, in this order; the length advice is for movies only,
    // and exactly 5 or 30 seconds draws none.
    if (missing())
        return QStringLiteral("Source missing — relink this clip");
    if (impossibleFacts())
        return QStringLiteral("Stored details impossible — relink this clip");
    if (!isImage) {
        if (duration < 5)
            return QStringLiteral("Under 5 seconds — review before including");
        if (duration > 30)
            return QStringLiteral("Over 30 seconds — included unless excluded");
    }
    return std::nullopt;
}

MediaAsset MediaAsset::fromJson(const QJsonObject &o)
{
    // Values are taken as stored, without clamping: cropScale() and selectedSourceRange() clamp on
    // reading, and impossibleFacts and fitSelection examine what was read.
    MediaAsset a;
    a.id = requireUuid(o, QStringLiteral("id"));
    a.path = requireString(o, QStringLiteral("path"));
    a.name = requireString(o, QStringLiteral("name"));
    a.duration = requireDouble(o, QStringLiteral("duration"));
    a.width = requireInt(o, QStringLiteral("width"));
    a.height = requireInt(o, QStringLiteral("height"));
    a.fps = requireDouble(o, QStringLiteral("fps"));
    a.hasAudio = requireBool(o, QStringLiteral("hasAudio"));
    a.isImage = requireBool(o, QStringLiteral("isImage"));
    a.role = requireEnum<ClipRole>(o, QStringLiteral("role"), clipRoleFromRawValue);
    a.grade = decodeOptionalObject(o, QStringLiteral("grade"), ClipGrade::fromJson);
    a.thumbnail = optionalString(o, QStringLiteral("thumbnail"));
    a.preparation = requireString(o, QStringLiteral("preparation"));
    a.preparedPath = optionalString(o, QStringLiteral("preparedPath"));
    a.preparationKey = optionalString(o, QStringLiteral("preparationKey"));
    a.importIdentity = optionalString(o, QStringLiteral("importIdentity"));
    a.clipStart = optionalDouble(o, QStringLiteral("clipStart"));
    a.clipEnd = optionalDouble(o, QStringLiteral("clipEnd"));
    a.cropScaleValue = optionalDouble(o, QStringLiteral("cropScaleValue"));
    return a;
}

QJsonObject MediaAsset::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuidText(id));
    o.insert(QStringLiteral("path"), path);
    o.insert(QStringLiteral("name"), name);
    putDouble(o, QStringLiteral("duration"), duration);
    o.insert(QStringLiteral("width"), width);
    o.insert(QStringLiteral("height"), height);
    putDouble(o, QStringLiteral("fps"), fps);
    o.insert(QStringLiteral("hasAudio"), hasAudio);
    o.insert(QStringLiteral("isImage"), isImage);
    o.insert(QStringLiteral("role"), rawValue(role));
    if (grade)
        putObject(o, QStringLiteral("grade"), [this] { return grade->toJson(); });
    putOptionalString(o, QStringLiteral("thumbnail"), thumbnail);
    o.insert(QStringLiteral("preparation"), preparation);
    putOptionalString(o, QStringLiteral("preparedPath"), preparedPath);
    putOptionalString(o, QStringLiteral("preparationKey"), preparationKey);
    putOptionalString(o, QStringLiteral("importIdentity"), importIdentity);
    putOptionalDouble(o, QStringLiteral("clipStart"), clipStart);
    putOptionalDouble(o, QStringLiteral("clipEnd"), clipEnd);
    putOptionalDouble(o, QStringLiteral("cropScaleValue"), cropScaleValue);
    return o;
}

} // namespace kinoloom
