#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace kinoloom::test {

// Real, small media made on demand with `ffmpeg -f lavfi` into a folder the test owns (usually a
// QTemporaryDir). Each file is generated once per folder; the functions return its absolute path,
// or an empty string after a failed generation (the reason is printed as a warning), so a test
// writes `QVERIFY(!path.isEmpty())`.
class MediaFixtures
{
public:
    static constexpr int width = 320;
    static constexpr int height = 180;
    static constexpr int fps = 30;
    static constexpr double duration = 2.0;

    explicit MediaFixtures(QString folder);

    // "clip.mp4": H.264 320x180, 30 fps, 2 s of testsrc2, with a 440 Hz AAC sine tone.
    QString clip() const;
    // "silent.mp4": the same picture without an audio stream.
    QString silentClip() const;
    // "still.png": one 320x180 testsrc2 frame.
    QString still() const;
    // "still.<extension>": the picture of still() in the image format its extension names
    // ("bmp", "tga", "ppm", "pgm", "qoi", "jxl", ...), as FFmpeg writes it.
    QString stillAs(const QString &extension) const;
    // "tone.m4a": 2 s of a 440 Hz sine tone, no video.
    QString audioOnly() const;
    // "lossless.mkv": the picture of clip() as FFV1 4:2:2 with the tone as PCM, in Matroska.
    QString losslessMovie() const;
    // "prores.mov": the picture of clip() as ProRes 422 HQ at 10 bits, no sound.
    QString proresMovie() const;
    // "portrait-hevc.mp4": portraitClip() as 10-bit HEVC without sound, as a newer phone
    // records portrait video. Shown 180x320.
    QString portraitHevcClip() const;
    // "invert.cube": a 2x2x2 3D LUT that inverts every channel, so its effect is plain to see.
    QString lut() const;

    // "portrait.mp4": the clip as a phone stores a portrait clip, 320x180 on its side with a
    // quarter turn in its display matrix, so that it is shown 180x320.
    QString portraitClip() const;
    // "mono.m4a" and "surround.m4a": 2 s of tone with one channel, and with six (5.1).
    QString monoMusic() const;
    QString surroundMusic() const;
    // "cover-first.mp4": the clip with a 64x64 red cover picture stored ahead of its video, as
    // some writers put it, so that the first video stream is the cover.
    QString clipWithCoverFirst() const;

    // Footage that real cameras, phones and interrupted copies produce.
    //
    // "hdr-pq.mp4": 2 s of 10-bit HEVC in BT.2020 with the PQ transfer, as phones record HDR by
    // default: a pure red bar (x 0 to 63), a white bar (x 64 to 127) and testsrc2, converted from
    // SDR BT.709 with the SDR white at HDR reference white, 203 cd/m² (ITU-R BT.2408).
    QString hdrClip() const;
    // "interlaced.mp4": 2 s of 30 frames a second, top field first and coded as interlaced, each
    // frame woven from two moments 1/60 s apart of a test pattern that moves sideways.
    QString interlacedClip() const;
    // "truncated.mp4": the clip with its index at the front, cut after 60 % of its bytes, as an
    // interrupted copy leaves it: the header still declares 2 s.
    QString truncatedClip() const;
    // "long-sound.mp4": the clip's 2 s of picture with 3 s of tone.
    QString longSoundClip() const;
    // "tones-5.1.m4a": 2 s of 5.1 sound with its own tone in each channel, in Hz as below.
    static constexpr int frontLeftTone = 300;
    static constexpr int frontRightTone = 500;
    static constexpr int centreTone = 1000;
    static constexpr int lfeTone = 60;
    static constexpr int backLeftTone = 200;
    static constexpr int backRightTone = 700;
    QString surroundTones() const;

    // Colour bars as cameras, phones, camcorders and old archives code them: eight bars of 75 %
    // (white, yellow, cyan, green, magenta, red, blue) and a dark grey, each an eighth of the
    // width, made in R'G'B' and coded as `coding` says, 1 s at 25 frames a second.
    enum class BarsCoding {
        bt709, // H.264, BT.709 at limited range, tagged so (primaries, transfer, matrix, range)
        bt601, // H.264, BT.601 at limited range, tagged smpte170m
        bt2020TenBit, // 10-bit HEVC, BT.2020 at limited range, tagged so (standard range, no HDR)
        untagged, // H.264 with no colour tags: BT.709 when HD, BT.601 below, as players take it
        fullRangeJpeg, // Motion JPEG in AVI: BT.601 at full range (4:2:2), as JFIF has it
        // 10-bit HEVC in BT.2020 with the HLG (arib-std-b67) or PQ (smpte2084) transfer, as phones
        // record HDR, tagged so: the bars converted from SDR BT.709 through linear light with SDR
        // white at HDR reference white (75 % HLG, 203 cd/m² PQ; ITU-R BT.2408).
        hlg,
        pq,
    };
    // The 8-bit R'G'B' of bar `n` (0 to 7).
    static QList<int> barColour(int n);
    // "bars-<coding>-<width>x<height>.mp4" (".avi" for Motion JPEG).
    QString colourBars(BarsCoding coding, QSize size) const;

    // Footage whose pixels are not square, as camcorders record it, with a circle (bright on dark
    // grey, its diameter two fifths of the picture's shown height) that is round as shown and an
    // ellipse as stored; 1 s at 25 frames a second.
    enum class Anamorphic {
        widescreenDV, // PAL DV 16:9: 720 × 576 stored, pixels 64:45, shown 1024 × 576
        standardDV, // PAL DV 4:3: 720 × 576 stored, pixels 16:15, shown 768 × 576
        hdv, // HDV as H.264: 1440 × 1080 stored, pixels 4:3, shown 1920 × 1080
    };
    QString anamorphicCircle(Anamorphic kind) const;
    // "turned.jpg": a photo stored 240 × 360 with the EXIF orientation 6 (a quarter turn
    // clockwise shows it), shown 360 × 240: its top third white, the rest dark grey.
    QString exifTurnedPhoto() const;

    // A flash and a tone at the same moment, as a clapperboard makes them: 2 s at 30 frames a
    // second of black with three white frames from flashSeconds, and a 1 kHz tone from
    // flashSeconds for 0.1 s, stored as `kind` says. A player shows the flash as the tone sounds.
    enum class Sync {
        together, // H.264 and AAC in MP4, both starting at 0
        lateSoundMov, // a camera's MOV: H.264 and 16-bit PCM whose sound starts 0.478 s after the picture
        lateSoundEditList, // MP4 whose AAC sound an edit list starts 0.5 s in (an empty edit, then the priming)
        latePicture, // MP4 whose picture starts 0.3 s after its AAC sound, as a trimmed phone file has it
        lateSoundTs, // MPEG-TS (.mts) with H.264 and AAC whose sound starts 0.5 s after the picture
    };
    static constexpr double flashSeconds = 1.0;
    QString flashAndTone(Sync kind) const;

    const QString &folder() const { return m_folder; }

    // Runs `ffmpeg -v error -nostdin -y <arguments> <output>` once for the file `name` in the
    // folder and returns its path (empty after a failure). `toStream`: FFmpeg writes to its
    // standard output, as a recorder writes to a pipe, which goes to the file.
    QString generate(const QString &name, const QStringList &arguments, bool toStream = false) const;

private:
    QString tone(const QString &name, const QString &layout) const;
    // The flash and the tone of flashAndTone() from `start` seconds on: the picture as H.264 in MP4,
    // the sound as 16-bit PCM in WAV or AAC in M4A.
    QString flashPicture(double start) const;
    QString flashSound(double start, bool aac) const;

    QString m_folder;
};

} // namespace kinoloom::test
