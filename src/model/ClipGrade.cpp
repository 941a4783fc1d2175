/*
 * Holds one clip's colour grade and moves it between a per-field view, the processing settings,
 * range checks and JSON. value and setValue give each GradeField one entry point, which
 * clampedToRanges walks with allGradeFields and gradeFieldRange. Contrast stretch and highlight
 * recovery are stored as optionals and are reached through accessors instead of members. validate
 * only checks and throws, while clampedToRanges returns a repaired copy.
 */
#include "model/ClipGrade.h"

#include "model/MessageValue.h"
#include "model/PathText.h"
#include "model/StudioError.h"
#include "model/ValueRanges.h"
#include "model/json/Json.h"
#include "model/settings/ProcessingSettings.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kinoloom {

using namespace json;

// Each named field has a case, so the final 0 is reached only for a value outside the enumerators;
// two fields are read through accessors rather than members.
double ClipGrade::value(GradeField field) const
{
    switch (field) {
    case GradeField::brightness: return brightness;
    case GradeField::contrast: return contrast;
    case GradeField::saturation: return saturation;
    case GradeField::gamma: return gamma;
    case GradeField::temperature: return temperature;
    case GradeField::contrastStretch: return contrastStretch();
    case GradeField::highlightRecovery: return highlightRecovery();
    case GradeField::lutStrength: return lutStrength;
    }
    return 0;
}

// A value outside the enumerators changes nothing.
void ClipGrade::setValue(GradeField field, double value)
{
    switch (field) {
    case GradeField::brightness: brightness = value; return;
    case GradeField::contrast: contrast = value; return;
    case GradeField::saturation: saturation = value; return;
    case GradeField::gamma: gamma = value; return;
    case GradeField::temperature: temperature = value; return;
    case GradeField::contrastStretch: setContrastStretch(value); return;
    case GradeField::highlightRecovery: setHighlightRecovery(value); return;
    case GradeField::lutStrength: lutStrength = value; return;
    }
}

// Works on a copy and leaves this grade untouched. A non-finite value (NaN or infinity) becomes
// the range's neutral value, and any other value is clamped: for a range from 0 to 2, 3.5 becomes
// 2 and -1 becomes 0.
ClipGrade ClipGrade::clampedToRanges() const
{
    ClipGrade clamped = *this;
    for (const GradeField field : allGradeFields()) {
        // Skipping leaves an unset optional as it is, instead of writing a clamped or neutral
        // value into it.
        if (field == GradeField::contrastStretch && !contrastStretchValue)
            continue;
        if (field == GradeField::highlightRecovery && !highlightRecoveryValue)
            continue;
        const GradeFieldRange range = gradeFieldRange(field);
        const double current = value(field);
        clamped.setValue(field, std::isfinite(current) ? std::clamp(current, range.lower, range.upper) : range.neutral);
    }
    return clamped;
}

// Copies the settings' grade fields one for one; the two optional values come from the settings'
// accessors of the same names.
ClipGrade ClipGrade::fromSettings(const ProcessingSettings &settings)
{
    ClipGrade grade;
    grade.brightness = settings.brightness;
    grade.contrast = settings.contrast;
    grade.saturation = settings.saturation;
    grade.gamma = settings.gamma;
    grade.temperature = settings.temperature;
    grade.contrastStretchValue = settings.contrastStretch();
    grade.highlightRecoveryValue = settings.highlightRecovery();
    grade.stylishLUT = settings.stylishLUT;
    grade.lutStrength = settings.lutStrength;
    return grade;
}

// Out-of-range colour values are reported before a missing LUT. An empty stylishLUT means no LUT
// and is not checked, and the error names only the LUT's last path component.
void ClipGrade::validate() const
{
    if (!colourValuesInRange(brightness, contrast, saturation, gamma, temperature, contrastStretchValue,
                             highlightRecoveryValue, lutStrength))
        throw StudioError(QStringLiteral("One or more clip colour settings are out of range."));
    if (!stylishLUT.isEmpty() && !QFileInfo::exists(stylishLUT))
        throw StudioError(QStringLiteral("Selected LUT is missing: ") + messageValue(path::lastComponent(stylishLUT)));
}

// contrastStretchValue and highlightRecoveryValue are read as optional keys, so an object without
// them leaves them unset; every other key goes through a require helper.
ClipGrade ClipGrade::fromJson(const QJsonObject &o)
{
    ClipGrade g;
    g.brightness = requireDouble(o, QStringLiteral("brightness"));
    g.contrast = requireDouble(o, QStringLiteral("contrast"));
    g.saturation = requireDouble(o, QStringLiteral("saturation"));
    g.gamma = requireDouble(o, QStringLiteral("gamma"));
    g.temperature = requireDouble(o, QStringLiteral("temperature"));
    g.contrastStretchValue = optionalDouble(o, QStringLiteral("contrastStretchValue"));
    g.highlightRecoveryValue = optionalDouble(o, QStringLiteral("highlightRecoveryValue"));
    g.stylishLUT = requireString(o, QStringLiteral("stylishLUT"));
    g.lutStrength = requireDouble(o, QStringLiteral("lutStrength"));
    return g;
}

// Writes the same keys fromJson reads, with the two optional values going through
// putOptionalDouble.
QJsonObject ClipGrade::toJson() const
{
    QJsonObject o;
    putDouble(o, QStringLiteral("brightness"), brightness);
    putDouble(o, QStringLiteral("contrast"), contrast);
    putDouble(o, QStringLiteral("saturation"), saturation);
    putDouble(o, QStringLiteral("gamma"), gamma);
    putDouble(o, QStringLiteral("temperature"), temperature);
    putOptionalDouble(o, QStringLiteral("contrastStretchValue"), contrastStretchValue);
    putOptionalDouble(o, QStringLiteral("highlightRecoveryValue"), highlightRecoveryValue);
    o.insert(QStringLiteral("stylishLUT"), stylishLUT);
    putDouble(o, QStringLiteral("lutStrength"), lutStrength);
    return o;
}

} // namespace kinoloom
