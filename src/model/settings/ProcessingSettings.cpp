/*
 * Implements the checks, range repair, codec change and JSON form of ProcessingSettings. validate
 * refuses values that clampedToRanges would repair. Grade fields take their bounds and neutral
 * value from gradeFieldRange, and the other numbers use literal bounds that must match in both
 * methods. fromJson requires most members and reads the later ones as optional. toJson writes
 * optional members only when they are present, so an absent value stays absent across a round
 * trip.
 */
#include "model/settings/ProcessingSettings.h"

#include "model/MessageValue.h"
#include "model/PathText.h"
#include "model/StudioError.h"
#include "model/ValueRanges.h"
#include "model/json/Json.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace kinoloom {

using namespace json;

void ProcessingSettings::setExportCodec(ExportCodec codec)
{
    // The codec is stored even when no custom output path is set.
    exportCodec = codec;
    if (!finalOutputPath || finalOutputPath->isEmpty())
        return;
    // Only these three container extensions are rewritten, so a path with any other extension, or
    // none, keeps it. Example: "Film.MP4" becomes "Film." followed by fileExtension(codec).
    const QString extension = path::extension(*finalOutputPath).toLower();
    if (extension == QLatin1String("mp4") || extension == QLatin1String("mov") || extension == QLatin1String("mkv"))
        finalOutputPath = path::replacingExtension(*finalOutputPath, fileExtension(codec));
}

void ProcessingSettings::validate() const
{
    // All numeric ranges are tested together so a single message covers every one of them; these
    // limits must agree with those in clampedToRanges.
    const bool rangesHold = colourValuesInRange(brightness, contrast, saturation, gamma, temperature,
                                                contrastStretchValue, highlightRecoveryValue, lutStrength)
        && inRange(audioPercent, 0, 100) && inRange(stillDuration, 1, 30) && inRange(trimDuration, 1, 60)
        && (fps == 24 || fps == 25 || fps == 30 || fps == 50 || fps == 60);
    if (!rangesHold)
        throw StudioError(QStringLiteral("One or more processing settings are out of range."));

    // Files are checked only after the ranges pass. An empty path means nothing is selected and is
    // skipped. The message shows only the file's last path component.
    for (const QString &file : {conversionLUT, stylishLUT, music, gyroPreset}) {
        if (!file.isEmpty() && !QFileInfo::exists(file))
            throw StudioError(QStringLiteral("Selected asset is missing: ") + messageValue(path::lastComponent(file)));
    }
}

ProcessingSettings ProcessingSettings::clampedToRanges(QStringList *corrected) const
{
    ProcessingSettings clamped = *this;
    const ProcessingSettings defaults;
    // A value that is NaN or infinite takes the fallback instead of a bound, because std::clamp
    // would pass NaN through unchanged.
    const auto clamp = [corrected](double &value, double lower, double upper, double fallback, const char *member) {
        const double inside = std::isfinite(value) ? std::clamp(value, lower, upper) : fallback;
        // NaN never equals the fallback, so it is always replaced and reported. Example:
        // audioPercent 150 becomes 100 and "audioPercent" is listed, while 50 is left alone and
        // not listed.
        if (inside == value)
            return;
        value = inside;
        if (corrected)
            corrected->append(QLatin1String(member));
    };
    // Grade fields fall back to their range's neutral value rather than to the struct default.
    const auto grade = [&clamp](double &value, GradeField field, const char *member) {
        const GradeFieldRange range = gradeFieldRange(field);
        clamp(value, range.lower, range.upper, range.neutral, member);
    };
    grade(clamped.saturation, GradeField::saturation, "saturation");
    grade(clamped.gamma, GradeField::gamma, "gamma");
    grade(clamped.brightness, GradeField::brightness, "brightness");
    grade(clamped.contrast, GradeField::contrast, "contrast");
    grade(clamped.temperature, GradeField::temperature, "temperature");
    // An absent optional value stays absent; only a present one is clamped.
    if (clamped.contrastStretchValue)
        grade(*clamped.contrastStretchValue, GradeField::contrastStretch, "contrastStretchValue");
    if (clamped.highlightRecoveryValue)
        grade(*clamped.highlightRecoveryValue, GradeField::highlightRecovery, "highlightRecoveryValue");
    grade(clamped.lutStrength, GradeField::lutStrength, "lutStrength");
    // The fallbacks here come from default settings: 0 for audioPercent and 4 for both durations.
    clamp(clamped.audioPercent, 0, 100, defaults.audioPercent, "audioPercent");
    clamp(clamped.stillDuration, 1, 30, defaults.stillDuration, "stillDuration");
    clamp(clamped.trimDuration, 1, 60, defaults.trimDuration, "trimDuration");

    const std::array<int, 5> rates{24, 25, 30, 50, 60};
    // Example: fps 27 becomes 25. Fps 40 is 10 away from both 30 and 50, and min_element keeps the
    // first minimum, so it becomes 30.
    if (std::find(rates.cbegin(), rates.cend(), clamped.fps) == rates.cend()) {
        // The nearest rate; of two as near, the lower.
        clamped.fps = *std::min_element(rates.cbegin(), rates.cend(), [this](int a, int b) {
            // Subtracting as qint64 keeps the distance from overflowing for extreme values such as
            // the lowest int.
            return std::abs(qint64(a) - fps) < std::abs(qint64(b) - fps);
        });
        if (corrected)
            corrected->append(QStringLiteral("fps"));
    }
    return clamped;
}

ProcessingSettings ProcessingSettings::fromJson(const QJsonObject &o)
{
    ProcessingSettings s;
    s.conversionLUT = requireString(o, QStringLiteral("conversionLUT"));
    s.gyroflow = requireBool(o, QStringLiteral("gyroflow"));
    s.gyroPreset = requireString(o, QStringLiteral("gyroPreset"));
    s.fisheye = requireBool(o, QStringLiteral("fisheye"));
    s.vidstab = requireBool(o, QStringLiteral("vidstab"));
    s.applyGradeToAll = optionalBool(o, QStringLiteral("applyGradeToAll"));
    s.saturation = requireDouble(o, QStringLiteral("saturation"));
    s.gamma = requireDouble(o, QStringLiteral("gamma"));
    s.brightness = requireDouble(o, QStringLiteral("brightness"));
    s.contrast = requireDouble(o, QStringLiteral("contrast"));
    s.temperature = requireDouble(o, QStringLiteral("temperature"));
    s.contrastStretchValue = optionalDouble(o, QStringLiteral("contrastStretchValue"));
    s.highlightRecoveryValue = optionalDouble(o, QStringLiteral("highlightRecoveryValue"));
    s.stylishLUT = requireString(o, QStringLiteral("stylishLUT"));
    s.lutStrength = requireDouble(o, QStringLiteral("lutStrength"));
    s.title = requireString(o, QStringLiteral("title"));
    s.subtitle = requireString(o, QStringLiteral("subtitle"));
    s.music = requireString(o, QStringLiteral("music"));
    s.audioPercent = requireDouble(o, QStringLiteral("audioPercent"));
    s.stillDuration = requireDouble(o, QStringLiteral("stillDuration"));
    s.stillZoom = requireBool(o, QStringLiteral("stillZoom"));
    s.trim = requireBool(o, QStringLiteral("trim"));
    s.trimDuration = requireDouble(o, QStringLiteral("trimDuration"));
    s.includeHooks = requireBool(o, QStringLiteral("includeHooks"));
    s.makeShort = requireBool(o, QStringLiteral("makeShort"));
    s.middleFrameThumbnails = requireBool(o, QStringLiteral("middleFrameThumbnails"));
    s.softwareEncoding = requireBool(o, QStringLiteral("softwareEncoding"));
    s.fps = requireInt(o, QStringLiteral("fps"));
    // Both enums are read through their raw-value lookups; selectedExportResolution and
    // selectedExportCodec supply p2160 and h264 when a value is absent.
    s.exportResolution = optionalEnum<ExportResolution>(o, QStringLiteral("exportResolution"),
                                                        exportResolutionFromRawValue);
    s.exportCodec = optionalEnum<ExportCodec>(o, QStringLiteral("exportCodec"), exportCodecFromRawValue);
    s.finalOutputPath = optionalString(o, QStringLiteral("finalOutputPath"));
    s.fiveSecondClipCapValue = optionalBool(o, QStringLiteral("fiveSecondClipCapValue"));
    return s;
}

QJsonObject ProcessingSettings::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("conversionLUT"), conversionLUT);
    o.insert(QStringLiteral("gyroflow"), gyroflow);
    o.insert(QStringLiteral("gyroPreset"), gyroPreset);
    o.insert(QStringLiteral("fisheye"), fisheye);
    o.insert(QStringLiteral("vidstab"), vidstab);
    putOptionalBool(o, QStringLiteral("applyGradeToAll"), applyGradeToAll);
    putDouble(o, QStringLiteral("saturation"), saturation);
    putDouble(o, QStringLiteral("gamma"), gamma);
    putDouble(o, QStringLiteral("brightness"), brightness);
    putDouble(o, QStringLiteral("contrast"), contrast);
    putDouble(o, QStringLiteral("temperature"), temperature);
    putOptionalDouble(o, QStringLiteral("contrastStretchValue"), contrastStretchValue);
    putOptionalDouble(o, QStringLiteral("highlightRecoveryValue"), highlightRecoveryValue);
    o.insert(QStringLiteral("stylishLUT"), stylishLUT);
    putDouble(o, QStringLiteral("lutStrength"), lutStrength);
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("subtitle"), subtitle);
    o.insert(QStringLiteral("music"), music);
    putDouble(o, QStringLiteral("audioPercent"), audioPercent);
    putDouble(o, QStringLiteral("stillDuration"), stillDuration);
    o.insert(QStringLiteral("stillZoom"), stillZoom);
    o.insert(QStringLiteral("trim"), trim);
    putDouble(o, QStringLiteral("trimDuration"), trimDuration);
    o.insert(QStringLiteral("includeHooks"), includeHooks);
    o.insert(QStringLiteral("makeShort"), makeShort);
    o.insert(QStringLiteral("middleFrameThumbnails"), middleFrameThumbnails);
    o.insert(QStringLiteral("softwareEncoding"), softwareEncoding);
    o.insert(QStringLiteral("fps"), fps);
    // An absent enum is left out rather than written empty, matching the optional reading in
    // fromJson.
    if (exportResolution)
        o.insert(QStringLiteral("exportResolution"), rawValue(*exportResolution));
    if (exportCodec)
        o.insert(QStringLiteral("exportCodec"), rawValue(*exportCodec));
    putOptionalString(o, QStringLiteral("finalOutputPath"), finalOutputPath);
    putOptionalBool(o, QStringLiteral("fiveSecondClipCapValue"), fiveSecondClipCapValue);
    return o;
}

} // namespace kinoloom
