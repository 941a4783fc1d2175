#pragma once

#include "support/MediaFixtures.h"

#include <QRect>
#include <QString>

namespace kinoloom::test {

// Footage as browsers, screen recorders, editors and phones write it, small (320 × 180, 3 s at
// 30 frames a second) but real, made on demand into the folder of `media` as MediaFixtures makes
// its own. Each movie is a clapperboard: black, with three white frames from flashSeconds in its
// own clock and a 1 kHz tone from the same moment for 0.1 s, which a player plays together.
class RecorderFixtures
{
public:
    static constexpr int fps = 30;
    static constexpr double duration = 3.0;
    static constexpr double flashSeconds = 1.0;
    // Where the pictures with alpha hold magenta under an alpha of 0.
    static QRect transparentArea() { return QRect(110, 40, 100, 100); }

    explicit RecorderFixtures(const MediaFixtures &media);

    // "browser.webm": VP9 and Opus written to a pipe, as a browser's recorder writes them: no
    // duration for the file nor for a stream.
    QString browserWebM() const;
    // "piped.mkv": H.264 and AAC in Matroska written to a pipe, as a recording still being
    // written or cut off is: no duration either.
    QString pipedMatroska() const;
    // "negative-start.webm": VP9 and Opus whose timestamps start 0.2 s below zero, as an editor
    // leaves a cut or a writer the encoder's delay; its header gives where the streams end.
    QString negativeStartWebM() const;
    // "early-sound.mkv": H.264 whose picture starts at zero and AAC whose sound starts 0.2 s below
    // it (0.223 s with the encoder's priming), both flash and tone at flashSeconds.
    QString earlySoundMatroska() const;
    // "alpha-4444.mov": the clapperboard as ProRes 4444 with an alpha channel (10 bits) and 16-bit
    // PCM sound, as motion-graphics programs export it: transparentArea() holds magenta under an
    // alpha of 0.
    QString proresWithAlpha() const;
    // "transparent.png": a testsrc2 picture with alpha, transparentArea() magenta under an alpha
    // of 0, as graphics programs export it.
    QString transparentPng() const;
    // "IMG_0005.HEIC": what a phone's HEIC photo starts with (an ISO base media file of the brand
    // "heic": its file type, a picture handler, an item, coded data), which Debian's FFmpeg
    // cannot read.
    QString heicPhoto() const;

private:
    // The clapperboard's picture from `start` seconds of its own clock, as a lavfi graph; with
    // `alpha`, the transparent area magenta under an alpha of 0.
    static QString picture(double start, bool alpha);
    // Its sound from `start` seconds of its own clock.
    static QString sound(double start);

    const MediaFixtures &m_media;
};

} // namespace kinoloom::test
