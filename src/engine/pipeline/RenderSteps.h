#pragma once

// The steps of a render, in the order Pipeline::render takes them: plan, probes (ClipProbes),
// segments and chunks (their plan in PartsPlan), the film's encode (each chunk encoded, then the
// chunks joined: chunks/FilmEncode.cpp), thumbnails, delivery. Each step's file is named after it.
// The opening and titles composited in one graph and the thumbnails taken from the finished movie
// serve the road that encodes the film in one run, which the tests keep to compare with.

#include "engine/media/OutputColour.h"
#include "engine/media/ThumbnailCommand.h"
#include "engine/pipeline/ProgressBand.h"
#include "engine/pipeline/assembly/AssemblyGraph.h"
#include "engine/pipeline/assembly/AssemblyTimeline.h"
#include "engine/pipeline/chunks/FilmChunks.h"
#include "engine/pipeline/delivery/ThumbnailCache.h"
#include "model/ExportRecord.h"
#include "model/MediaAsset.h"
#include "model/settings/ProcessingSettings.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kinoloom {

struct Pipeline;
struct StudioProject;
class ClipProbes;
class ProcessRunner;
class RenderJob;
class ChunkArrivals;
struct RunChoices;
struct RunContext;
struct SegmentForm;
struct SegmentRecipe;

using RenderOutput = AssemblyTimeline::Output;

// Shares of a render's overall progress: the segments take the first 70 %, the encode runs up
// to 96 % (a preview, which takes no thumbnails, up to 99 %), the eight thumbnails fill the rest
// but the last percent, which the delivery reaches file by file. Encoded in chunks, the segments
// and chunks (and the sound's mix beside them) take the first 90 %, the join of the chunks the
// rest up to 96 % (99 %).
namespace renderProgress {
inline constexpr ProgressBand segments{0.0, 0.7};
inline constexpr ProgressBand filmEncode{0.7, 0.96};
inline constexpr ProgressBand previewEncode{0.7, 0.99};
inline constexpr ProgressBand segmentsAndChunks{0.0, 0.9};
inline constexpr ProgressBand filmJoin{0.9, 0.96};
inline constexpr ProgressBand previewJoin{0.9, 0.99};
inline constexpr ProgressBand thumbnails{0.96, 0.99};
inline constexpr ProgressBand delivery{0.99, 1.0};
} // namespace renderProgress

// "film", "preview" or "short": the output a render job folder and a delivery note belong to.
QString outputName(RenderOutput output);

// Resume (RenderResume.cpp): a render that a session ended while delivering, or before it stored
// the record, is taken up from its delivery note instead of rendered again (DeliveryNote).
// The fingerprint that a delivery note keeps of `project`; none when a file it names cannot be read.
std::optional<QString> deliveryFingerprint(const StudioProject &project, RenderOutput output);
// When `resuming`, the record of the render of `output` that a note holds and `project` does not,
// its files moved the rest of the way and the job folders of that output's renders removed, as a
// completed render removes them. Notes of renders the project holds, or whose movie is gone, are
// dropped first.
std::optional<ExportRecord> takeUpDelivery(const StudioProject &project, const QString &root, RenderOutput output,
                                           const std::optional<QString> &fingerprint, bool resuming);

// Plan (RenderPlan.cpp): what goes into the output, at which sizes, on which timeline, and
// where the movie ends up. Throws StudioError when there is nothing to render, a clip has no
// usable length, or the final output path is taken.
struct RenderPlan
{
    RenderOutput output = RenderOutput::film;
    QString root; // the project folder, absolute
    ProcessingSettings settings;
    QList<MediaAsset> hooks; // every hook of the project
    QList<MediaAsset> clips; // the body: the sequence, its first clip for a preview, the hooks for a Short
    QList<MediaAsset> openingHooks; // the film's hook opening, when it has one
    QList<qint64> clipFrames; // each clip's length, in frames of the timeline's rate
    QList<qint64> hookFrames; // each opening hook's
    QSize frame; // of the output
    QSize working; // of the segments
    AssemblyTimeline timeline;
    // A film with a final output path is encoded inside its render job folder, on the same
    // volume, and renamed onto the path only once it is complete.
    std::optional<QString> finalPath;

    bool isShort() const { return output == RenderOutput::vertical; }
    bool hookOpening() const { return !openingHooks.isEmpty(); }
    // "film", "preview" or "short": whose leftovers a render job folder holds.
    QString outputName() const { return kinoloom::outputName(output); }

    static RenderPlan make(const StudioProject &project, const QString &root, RenderOutput output,
                           std::optional<QSize> testSize);
};

// How the output is encoded (OutputEncoder.cpp): the video encoder's arguments (picture and container),
// the sound's, and the movie's path in the job folder. Whether the film is encoded in one run or
// in chunks, its picture ends with `colour`'s tail and its stream carries `colour`'s tags.
struct OutputEncoder
{
    QStringList video;
    QStringList audio;
    OutputColour colour;
};
OutputEncoder outputEncoder(const RenderPlan &plan);
QString movieFile(const RenderPlan &plan, const QString &job);
// Runs `arguments`, which write `movie` (the whole output), with `run`'s runner and callbacks,
// under `stage` in `band` of the overall progress, and checks what it wrote. A movie that did not
// finish is removed.
QString writeMovie(const Pipeline &pipeline, const RunContext &run, const RenderPlan &plan,
                   const QStringList &arguments, const QString &movie, const QString &job, const QString &stage,
                   ProgressBand band);

// Opening and titles (OpeningAndTitles.cpp): the output's own graph, its music input and its title
// card, drawn into the job folder.
AssemblyGraph assemblyGraph(const RenderPlan &plan);
// What takes the opening's dissolve from segments kept in `segmentFormat` to the picture it is
// made in (AssemblyGraph::dissolveInput).
QString dissolveInput(const QString &segmentFormat);
QStringList musicInput(const ProcessingSettings &settings);
QString drawTitleCard(const RenderPlan &plan, const QString &job);

// Chunks (ChunkSetup.cpp): what every chunk of an output encoded in chunks is made with.
struct ChunkSetup
{
    QList<FilmChunk> chunks;
    // The pixel format each chunk's segments are kept in (SegmentArguments): they are joined into
    // one stream, which holds one format.
    QStringList formats;
    // Where the output is 8-bit 4:2:0 made in software, the filters that take the 8-bit R'G'B'
    // picture of a segment to the output's own pixels, as an untitled chunk always did: segments
    // of 8-bit sources are kept so (SegmentArguments::filmPixelFormat). Empty otherwise.
    QString filmPixels;
    AssemblyGraph graph; // the output's own graph, which each chunk's is made from
    QString frameTags; // of a picture already in the output's pixels (OutputColour::frameTags)
    QString titles; // the title card's artwork in the job folder
    QString titlesDigest;
    QStringList encoder; // the picture's encoding arguments
    QStringList container; // what only the join writes
    QString ffmpeg; // the first line of `ffmpeg -version`

    // Plans the chunks, chooses the pixels their segments are kept in, takes the opening's
    // dissolve to the picture it is made in, draws the title card and asks FFmpeg for its version.
    static ChunkSetup make(const Pipeline &pipeline, const RenderPlan &plan, const ClipProbes &probes,
                           const QString &job);

    // The graph of chunk `number`: made from its segments, their concat input first, then the
    // card's; the opening's, made from its sources, the card's first.
    AssemblyGraph graphOf(int number, int fps) const;
    // The input arguments of the card.
    QStringList titlesInput(int fps) const;
    // The key of chunk `number`, made of `segmentKeys` (of its segments, in the order they play).
    QString keyOf(int number, const QStringList &segmentKeys, int fps) const;
};

// The film's encode (FilmEncode.cpp). Makes chunk `number` from its segments (`segments`, in the
// order they play) in job folder `job` as `choices` say, with `run`'s runner and callbacks,
// commits it there and offers it to the cache. Returns the chunk's file.
QString makeChunk(const Pipeline &pipeline, const RenderPlan &plan, const ChunkSetup &setup, int number,
                  const QString &key, const QStringList &segments, const QString &job, const QString &stage,
                  const std::function<void(double)> &progress, const RunChoices &choices, const RunContext &run);

// The hook opening's chunk, `number`, made in one run straight from the sources of its segments
// (`recipes`, in the order they play), which it keeps none of: the hooks and the clips the
// dissolve reaches are decoded once, and the dissolve is timed on their frames' own times. The
// rest as makeChunk.
QString makeOpening(const Pipeline &pipeline, const RenderPlan &plan, const ChunkSetup &setup, int number,
                    const QString &key, const std::vector<SegmentRecipe> &recipes, const QString &job,
                    const QString &stage, const std::function<void(double)> &progress, const RunChoices &choices,
                    const RunContext &run);

// Segments and chunks (RenderParts.cpp): every clip and opening hook as a lossless segment, taken
// from the cache, from an interrupted render, or rendered and committed, and, with `chunks`, every
// chunk of the output, taken or made (in its segment's own run where it can). Segments whose
// chunks are all taken are not looked at.
struct RenderedParts
{
    QStringList clips; // empty where the segment was not needed
    QStringList hooks;
    QStringList chunks; // in the order they play
    QStringList chunkKeys; // of `chunks`
    QString sound; // with `chunks`: the output's whole sound (filmSound)
};
// The segments are kept as `form` says (in chunks, each chunk's in the format `chunks` chose for
// it); the runs are stopped with `run`'s runner and report to its callbacks. `arrivals` hears of
// the chunks' keys and of each chunk as it is there (it is not closed here).
RenderedParts renderParts(const Pipeline &pipeline, const RunContext &run, const SegmentForm &form,
                          const RenderPlan &plan, RenderJob &job, const ClipProbes &probes, const ChunkSetup *chunks,
                          ChunkArrivals *arrivals = nullptr);

// Opening and titles (OpeningAndTitles.cpp): the inputs of the final run (the hook opening, the
// body, the music, the title card drawn into the job folder) and the graph that joins them.
struct Assembly
{
    QStringList inputs;
    AssemblyGraph graph;
};
Assembly openingAndTitles(const RenderPlan &plan, const RenderedParts &segments, const QString &job);

// Join (FilmEncode.cpp): the movie from the chunks and the sound of `parts`, both as they are, in
// the job folder, complete and checked, with `run`'s runner and callbacks; or a copy of the film
// an earlier export delivered from the same join (joinedFilms). A movie that did not finish is
// removed.
struct JoinedMovie
{
    QString movie;
    QString key; // of the join (joinedFilms::key), to note the film by once it is delivered
};
JoinedMovie joinChunks(const Pipeline &pipeline, const RunContext &run, const RenderPlan &plan, const ChunkSetup &setup,
                       const RenderedParts &parts, const QString &job);

// Sound (FilmSound.cpp): the whole output's sound, the clips' own mixed with the music once, in
// the film's container: from the render cache, or made from the sources of the segments
// (`recipes`, clips and then opening hooks) in job folder `job` and offered to the cache. It
// needs none of the segments' runs, so it is made beside them, on one thread, with `run`'s runner
// and callbacks.
QString filmSound(const Pipeline &pipeline, const RunContext &run, const RenderPlan &plan, const ChunkSetup &setup,
                  const std::vector<SegmentRecipe> &recipes, const QString &job,
                  const std::function<void(double)> &progress);
// "Mixing the sound", the stage it is made under.
QString mixedSoundStage();

// "Taking thumbnail candidates", the stage the thumbnails are taken under.
QString thumbnailStage();

// Thumbnails (Thumbnails.cpp): the eight candidates of a film or Short taken from `movie`, in the
// job folder; none for a preview.
QStringList takeThumbnails(const Pipeline &pipeline, const RenderPlan &plan, const QString &movie, const QString &job);
// The same of an output joined from the chunks of `setup`, each of which starts with a picture of
// its own: a candidate is kept in the render cache under the keys of the chunks it may come from
// (ThumbnailCache). The others are decoded from their chunk as soon as `arrivals` has it, so that
// neither the other chunks nor the movie need be there yet, whether this render made the chunk or
// took it from the cache, with `run`'s runner and callbacks.
QStringList takeChunkThumbnails(const Pipeline &pipeline, const RunContext &run, const RenderPlan &plan,
                                const QString &job, const ChunkSetup &setup, ChunkArrivals &arrivals);

// Delivery (Delivery.cpp): the thumbnails into a new export folder, then the movie to its final
// place, which completes the render; `progress` follows the files. With the render's
// `fingerprint`, a DeliveryNote first records what is about to move.
ExportRecord deliver(const RenderPlan &plan, const QString &movie, const QStringList &thumbnails,
                     const std::optional<QString> &fingerprint, const std::function<void(double)> &progress);

} // namespace kinoloom
