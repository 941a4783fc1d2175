/*
 * Builds the cache identity of one rendered segment from a clip and the processing settings. It
 * writes that identity as JSON and hashes the canonical text into a key and a cache file name.
 * make fills the fields it can derive from the clip and settings. The caller sets the rest, such
 * as pixelFormat or pictureConversion, before asking for the key. toJson writes most later fields
 * only when they differ from their defaults, so segments that do not use them keep the keys they
 * had.
 */
#include "engine/pipeline/segments/RenderSegmentIdentity.h"

#include "engine/pipeline/segments/GradePlan.h"
#include "engine/pipeline/segments/SegmentArguments.h"
#include "model/Fingerprint.h"
#include "model/MediaAsset.h"
#include "model/json/CanonicalJson.h"
#include "model/json/Json.h"
#include "model/settings/ProcessingSettings.h"

namespace kinoloom {

RenderSegmentIdentity RenderSegmentIdentity::make(const MediaAsset &clip, const ProcessingSettings &settings, int width,
                                                  int height, double duration, bool tail, bool stylish)
{
    RenderSegmentIdentity identity;
    // The fingerprint is taken from the prepared file when there is one, otherwise from the clip's
    // own path.
    identity.source = Fingerprint::file(clip.preparedPath.value_or(clip.path));
    identity.duration = duration;
    identity.width = width;
    identity.height = height;
    identity.fps = settings.fps;
    identity.image = clip.isImage;
    identity.role = clip.role;
    identity.tail = tail;
    identity.trim = settings.trim;
    identity.clipStart = clip.clipStart;
    identity.clipEnd = clip.clipEnd;
    identity.cropScale = clip.cropScale();
    identity.stillZoom = settings.stillZoom;
    // The cap counts only if it changes where the segment starts. The edit range is computed
    // twice, once with the cap and once without, and the two starts are compared.
    if (!clip.isImage && !tail && settings.fiveSecondClipCap()) {
        // A tail segment and a still do not start from the edit range; elsewhere the cap shows in
        // the duration unless it moves the start.
        ProcessingSettings uncapped = settings;
        uncapped.setFiveSecondClipCap(false);
        identity.fiveSecondClipCap = clip.editRange(settings).start != clip.editRange(uncapped).start;
    }
    // When there is no effective grade, every grade-related field keeps its default.
    identity.grade = SegmentArguments::effectiveGrade(clip, settings);
    if (identity.grade) {
        ClipGrade &grade = *identity.grade;
        // When the segment is not stylish or the LUT strength is 0, the LUT path is cleared. This
        // keeps a LUT that is not applied from entering the grade's JSON and leaves lutContent
        // empty.
        if (!stylish || grade.lutStrength == 0)
            grade.stylishLUT.clear();
        else if (!grade.stylishLUT.isEmpty())
            identity.lutContent = Fingerprint::contents(grade.stylishLUT);
        // This runs after the LUT path may have been cleared, so a dropped LUT does not count as a
        // look. A grade with only a brightness change yields just an eq stage, so this stays
        // false.
        identity.keepsSourceMatrix = GradePlan::of(grade, grade.stylishLUT).leavesYCbCr();
        identity.warmthIsWhiteBalance = grade.temperature != 0;
    }
    return identity;
}

QJsonObject RenderSegmentIdentity::toJson() const
{
    QJsonObject object;
    // The version is always written, so raising it changes the key of every segment.
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("source"), source);
    json::putDouble(object, QStringLiteral("duration"), duration);
    object.insert(QStringLiteral("width"), width);
    object.insert(QStringLiteral("height"), height);
    object.insert(QStringLiteral("fps"), fps);
    object.insert(QStringLiteral("image"), image);
    object.insert(QStringLiteral("role"), rawValue(role));
    object.insert(QStringLiteral("tail"), tail);
    object.insert(QStringLiteral("trim"), trim);
    json::putOptionalDouble(object, QStringLiteral("clipStart"), clipStart);
    json::putOptionalDouble(object, QStringLiteral("clipEnd"), clipEnd);
    json::putDouble(object, QStringLiteral("cropScale"), cropScale);
    object.insert(QStringLiteral("stillZoom"), stillZoom);
    if (fiveSecondClipCap)
        object.insert(QStringLiteral("fiveSecondClipCap"), true);
    if (grade)
        json::putObject(object, QStringLiteral("grade"), [this] { return grade->toJson(); });
    // Unlike the fields after it, lutContent is written even when it is empty.
    object.insert(QStringLiteral("lutContent"), lutContent);
    if (keepsSourceMatrix)
        object.insert(QStringLiteral("keepsSourceMatrix"), true);
    if (!sourceMatrixTag.isEmpty())
        object.insert(QStringLiteral("sourceMatrixTag"), sourceMatrixTag);
    if (!pictureConversion.isEmpty())
        object.insert(QStringLiteral("pictureConversion"), pictureConversion);
    // The format is left out when it equals the deep format, so those segments keep their keys.
    if (pixelFormat != SegmentArguments::deepPixelFormat)
        object.insert(QStringLiteral("pixelFormat"), pixelFormat);
    if (!deliveredSize.isEmpty())
        object.insert(QStringLiteral("deliveredSize"), deliveredSize);
    if (!filmPixels.isEmpty())
        object.insert(QStringLiteral("filmPixels"), filmPixels);
    if (convertedToBT709)
        object.insert(QStringLiteral("convertedToBT709"), true);
    if (!pixelAspect.isEmpty())
        object.insert(QStringLiteral("pixelAspect"), pixelAspect);
    if (warmthIsWhiteBalance)
        object.insert(QStringLiteral("warmthIsWhiteBalance"), true);
    if (lookInFloatRGB)
        object.insert(QStringLiteral("lookInFloatRGB"), true);
    if (convertedOnce)
        object.insert(QStringLiteral("convertedOnce"), true);
    // pictureStart is written only together with soundOffset.
    if (soundOffset) {
        json::putDouble(object, QStringLiteral("soundOffset"), *soundOffset);
        json::putDouble(object, QStringLiteral("pictureStart"), pictureStart);
    }
    if (readFromStart)
        object.insert(QStringLiteral("readFromStart"), true);
    return object;
}

QString RenderSegmentIdentity::key() const
{
    // Canonical JSON fixes the member order, so equal identities always hash alike. A non-finite
    // number makes toJson, and so this call, throw.
    return Fingerprint::data(canonicalJson(toJson()));
}

QString RenderSegmentIdentity::cacheName() const
{
    return key() + QStringLiteral(".mkv");
}

} // namespace kinoloom
