#pragma once

#include <QString>

namespace kinoloom {

// The filter graph that finishes an output: the optional hook opening dissolving into the film,
// the picture scaled to the output frame with square pixels under the title card, and the music
// mixed with the clips' own sound, both faded, into 48 kHz stereo whatever the music is.
//
// The same graph finishes a stretch of the film that is encoded on its own (a chunk): it starts
// `start` seconds into the film, so the title card's fades come that much earlier, and where the
// card does not show at all the picture takes the same R'G'B' way without it.
struct AssemblyGraph
{
    bool hookOpening = false; // inputs 0 (hooks) and 1 (film) instead of the picture input
    // Where the opening's two sides come from: those inputs' streams, or labels of a graph that
    // makes them in the same run.
    QString hooksPicture = QStringLiteral("[0:v]");
    QString filmPicture = QStringLiteral("[1:v]");
    QString hooksSound = QStringLiteral("[0:a]");
    QString filmSound = QStringLiteral("[1:a]");
    // Filters that take each side of the dissolve to 16-bit Y'CbCr, where it has always been made
    // (a fade there goes toward a darker black than in R'G'B'); empty where the segments are kept so.
    QString dissolveInput;
    double crossfade = 0;
    double offset = 0; // where the film proper begins, after the hooks
    int musicInput = 1;
    int titlesInput = 2;
    int width = 0;
    int height = 0;
    // The picture's frames are timed on whole frames of 1/fps before the title card meets them,
    // so that every frame meets the card's own frame of that moment (0: timed as they come).
    int fps = 0;
    double audioLength = 0;
    double fade = 0;
    double fadeOutStart = 0;
    bool fadeTitles = true; // a Short shows its card throughout
    bool fadeInSource = false; // the film opens with an intro
    double volume = 1; // of the clips' own sound
    // How the joined segments are read where they are Y'CbCr: the scaler's input options
    // (ColourCoding::scalerInput); empty: as their frames are tagged.
    QString pictureInput;
    // Filters after the overlay: the conversion to the encoder's format and tags (OutputColour),
    // with the upload to a hardware encoder.
    QString pictureTail;
    // The title artwork's input is one picture, which the graph repeats: an input that repeats
    // it decodes the whole-frame PNG again for every frame of the film.
    bool titlesRepeatedInGraph = true;
    // Where the picture comes from without a hook opening: an input's stream or a label.
    QString pictureSource = QStringLiteral("[0:v]");
    // Seconds into the film at which this picture starts (0 for a whole output).
    double start = 0;
    // Whether the title card shows in this picture at all; without it there is no titles input.
    bool showsTitles = true;
    // The picture comes in the output's own pixels already, where the card does not show (its
    // segments kept so, untitledPicture() made in their own runs): it is neither scaled nor
    // converted again, and `pictureTail` only tags the frames.
    bool inFilmPixels = false;

    bool operator==(const AssemblyGraph &) const = default;

    // The whole output: picture and sound.
    QString text() const;
    // The picture, labelled [v]: the opening's dissolve when there is one, the frame, the card.
    QString pictureText() const;
    // The filters that make an R'G'B' picture where the card does not show into the output's:
    // scaled to its frame with square pixels, then `pictureTail`.
    QString untitledPicture() const;
    // The scale to the output's frame with square pixels.
    QString framing() const;
    // The hooks' sound dissolving into the film's, labelled [sequenceAudio].
    QString openingSoundText() const;
    // The whole output's sound, labelled [a]: the opening's dissolve where there is one (of inputs
    // 0 and 1), or input 0's sound, mixed with the music.
    QString outputSoundText() const;
    // The music mixed with `sound` (a stream or a label), labelled [a].
    QString soundText(const QString &sound) const;
};

} // namespace kinoloom
