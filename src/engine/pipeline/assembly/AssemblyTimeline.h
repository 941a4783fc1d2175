#pragma once

#include "engine/pipeline/assembly/FrameRate.h"

#include <QList>

namespace kinoloom {

struct MediaAsset;
struct ProcessingSettings;

// The lengths of one assembled output in whole frames of its rate: the body of clips, the opening
// of hooks that dissolves into it, and where the music ends. Only the sound's fades, which need
// not fall on a frame, are seconds.
struct AssemblyTimeline
{
    enum class Output { film, preview, vertical };

    FrameRate rate;
    qint64 baseFrames = 0; // the clips, end to end
    qint64 hookFrames = 0; // the opening hooks, end to end
    qint64 crossfadeFrames = 0; // how long the hooks dissolve into the film
    qint64 offsetFrames = 0; // where the film proper begins
    qint64 totalFrames = 0;
    qint64 musicEndFrames = 0; // music and clip sound stop here (an end clip plays without them)
    double audioLength = 0; // seconds
    double fade = 0; // length of the audio fades, seconds
    double fadeOutStart = 0; // start of the audio fade-out, seconds

    double crossfade() const { return rate.secondsOf(crossfadeFrames); }
    double offset() const { return rate.secondsOf(offsetFrames); }
    double total() const { return rate.secondsOf(totalFrames); }

    bool operator==(const AssemblyTimeline &) const = default;

    // `clips` and `openingHooks` are lengths in frames of `rate`; `endsWithOutro` stops the music
    // where the last clip begins.
    static AssemblyTimeline make(const QList<qint64> &clips, const QList<qint64> &openingHooks, FrameRate rate,
                                 bool endsWithOutro);

    // The one length, in frames, every hook of a vertical Short gets: the shortest hook, at most
    // five seconds with the cap, and a share that keeps all of them within 59 seconds.
    static qint64 shortHookLength(const QList<MediaAsset> &hooks, const ProcessingSettings &settings);

    // Length of each clip of the body in frames of the settings' rate. Throws StudioError naming
    // the first clip that has no usable length.
    static QList<qint64> clipLengths(const QList<MediaAsset> &clips, const ProcessingSettings &settings, Output output,
                                     qint64 shortHookLength);

    // Lengths of the opening hooks in frames: 1.5 s each, 3.5 s for the last one, less when the
    // hook is shorter. Throws StudioError when one has no usable length.
    static QList<qint64> openingHookLengths(const QList<MediaAsset> &hooks, FrameRate rate);
};

} // namespace kinoloom
