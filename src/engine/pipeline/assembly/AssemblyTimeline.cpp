/*
 * Turns the lengths of clips and hooks into the frame counts of one assembled output. clipLengths
 * and openingHookLengths build the per-item lists, and for a vertical Short shortHookLength first
 * gives the one length every item shares. make then sums those lists, places the dissolve and the
 * end of the music, and derives the sound's fades in seconds. Every length passes through
 * FrameRate::framesIn, so an invalid rate yields zero frames, which both list builders reject by
 * throwing.
 */
#include "engine/pipeline/assembly/AssemblyTimeline.h"

#include "model/MediaAsset.h"
#include "model/MessageValue.h"
#include "model/StudioError.h"
#include "model/settings/ProcessingSettings.h"

#include <algorithm>

namespace kinoloom {

namespace {

qint64 sum(const QList<qint64> &values)
{
    qint64 total = 0;
    for (qint64 value : values)
        total += value;
    return total;
}

} // namespace

AssemblyTimeline AssemblyTimeline::make(const QList<qint64> &clips, const QList<qint64> &openingHooks, FrameRate rate,
                                        bool endsWithOutro)
{
    AssemblyTimeline timeline;
    timeline.rate = rate;
    timeline.baseFrames = sum(clips);
    timeline.hookFrames = sum(openingHooks);
    // Example at 24 fps: hooks of 36, 36 and 84 frames (156) and a body of 240 give min(78, 48,
    // 120) = 48 frames of dissolve and an offset of 108.
    if (!openingHooks.isEmpty() && rate.isValid()) {
        // Half the hooks, half the body, two seconds: whichever is least, in whole frames, and at
        // least one frame, or xfade has nothing to dissolve.
        const qint64 frames = std::min({timeline.hookFrames / 2, rate.framesIn(2.0), timeline.baseFrames / 2});
        timeline.crossfadeFrames = std::max<qint64>(frames, 1);
        // The hooks' last crossfadeFrames overlap the film, so the film proper starts this much
        // into the output; without hooks both stay 0 and the total is the body alone.
        timeline.offsetFrames = timeline.hookFrames - timeline.crossfadeFrames;
    }
    timeline.totalFrames = timeline.baseFrames + timeline.offsetFrames;
    timeline.musicEndFrames = timeline.totalFrames;
    // An empty clip list has no last clip, so the music then runs to the end.
    if (endsWithOutro && !clips.isEmpty())
        timeline.musicEndFrames = timeline.totalFrames - clips.last();
    // The 0.05 s floor keeps atrim and the fades positive when nothing plays before the outro: 0
    // frames give 0.05 s, fades of 0.025 s and a fade-out at 0.025 s.
    timeline.audioLength = std::max(rate.secondsOf(timeline.musicEndFrames), 0.05);
    // Half the sound at most, so the fade-in and fade-out never overlap: 2 s of sound gives 1 s
    // fades starting out at 1 s; anything from 3 s up gets 1.5 s.
    timeline.fade = std::min(timeline.audioLength * 0.5, 1.5);
    timeline.fadeOutStart = std::max(timeline.audioLength - timeline.fade, 0.0);
    return timeline;
}

qint64 AssemblyTimeline::shortHookLength(const QList<MediaAsset> &hooks, const ProcessingSettings &settings)
{
    const FrameRate rate(settings.fps);
    if (!rate.isValid())
        return 0;
    // With no hooks the available length stays 59 s; an image counts as 59 s, and the first hook's
    // length replaces the start value even when it is longer.
    double shortest = 59;
    for (qsizetype i = 0; i < hooks.size(); ++i) {
        const double length = hooks[i].isImage ? 59.0 : hooks[i].selectedSourceRange().length();
        shortest = i == 0 ? length : std::min(shortest, length);
    }
    const qint64 available = rate.framesIn(shortest);
    const qint64 cap = rate.framesIn(settings.fiveSecondClipCap() ? 5.0 : 59.0);
    // Whole frames only: n hooks of this share never pass 59 seconds together.
    const qint64 share = rate.framesIn(59.0) / std::max<qsizetype>(hooks.size(), 1);
    // Example: a shortest hook of 3 s at 30 fps gives 90 frames, below both the cap and the share.
    return std::min(available, std::min(cap, share));
}

QList<qint64> AssemblyTimeline::clipLengths(const QList<MediaAsset> &clips, const ProcessingSettings &settings,
                                            Output output, qint64 shortHookLength)
{
    const FrameRate rate(settings.fps);
    QList<qint64> lengths;
    for (const MediaAsset &clip : clips) {
        qint64 frames = 0;
        switch (output) {
        case Output::preview:
            // A preview plays at most 5 s of each clip, a still for its still duration within
            // that.
            frames = rate.framesIn(
                std::min(clip.isImage ? settings.stillDuration : clip.editRange(settings).length(), 5.0));
            break;
        // Every clip of a Short takes the same length given by the caller.
        case Output::vertical: frames = rate.isValid() ? shortHookLength : 0; break;
        case Output::film:
            frames = rate.framesIn(clip.isImage ? (settings.fiveSecondClipCap() ? std::min(settings.stillDuration, 5.0)
                                                                                : settings.stillDuration)
                                                : clip.editRange(settings).length());
            break;
        }
        // Catches an invalid rate, an empty edit range and a Short whose shared length came out 0.
        if (frames < 1)
            throw StudioError(QStringLiteral("Clip has no usable duration: ") + messageValue(clip.name));
        lengths.append(frames);
    }
    return lengths;
}

QList<qint64> AssemblyTimeline::openingHookLengths(const QList<MediaAsset> &hooks, FrameRate rate)
{
    QList<qint64> lengths;
    for (qsizetype j = 0; j < hooks.size(); ++j) {
        // At 25 fps, 1.5 s is 38 frames (37.5 rounded up) and 3.5 s is 88; an image always takes
        // the full limit.
        const double limit = j == hooks.size() - 1 ? 3.5 : 1.5;
        const qint64 frames = rate.framesIn(
            hooks[j].isImage ? limit : std::min(hooks[j].selectedSourceRange().length(), limit));
        if (frames < 1)
            throw StudioError(QStringLiteral("Hook has no usable duration."));
        lengths.append(frames);
    }
    return lengths;
}

} // namespace kinoloom
