/*
 * Checks how ProbeResult::fromFFprobeJson turns ffprobe's JSON into the clip's length, size, rate,
 * codecs, colour, field order, pixel shape, still-or-movie status and the start times of its
 * picture and sound. It also checks how PictureLength::end finds where the last picture ends from
 * a listing of times. Each check is a QTest pair: the `_data` slot adds named rows, and the slot
 * of the same name fetches one row at a time. It then builds or takes the JSON, parses it and
 * compares the fields. Slots share no state; only the `result` helper and the `unknown` text are
 * common to them. The rejection checks expect a StudioError whose message names the file passed
 * in.
 */
#include "engine/media/PictureLength.h"
#include "engine/media/ProbeResult.h"
#include "model/StudioError.h"

#include <QSize>
#include <QTest>

using namespace kinoloom;

namespace {

// Builds the expected value for readsFFprobeJson from the seven fields that slot compares. Every
// other ProbeResult field keeps its default and is never compared there, so rows need not fill it.
ProbeResult result(double duration, int width, int height, double fps, bool hasAudio, const QString &codec,
                   const QString &audioCodec)
{
    ProbeResult probe;
    probe.duration = duration;
    probe.width = width;
    probe.height = height;
    probe.fps = fps;
    probe.hasAudio = hasAudio;
    probe.codec = codec;
    probe.audioCodec = audioCodec;
    return probe;
}

// The codec and audio codec text the rows expect when a stream gives no usable codec_name, or when
// there is no audio stream at all.
const QString unknown = QStringLiteral("unknown");

} // namespace

class tst_ProbeResult : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows pin which stream is read and how each member falls back to a default. The video codec
    // and size come from the first video stream that is not attached cover art. hasAudio is set by
    // any audio stream. The duration prefers the picture's own length over the container's.
    void readsFFprobeJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<ProbeResult>("expected");
        const QString h264 = QStringLiteral("h264");

        // 30000/1001 is the NTSC rate, about 29.97; the fps comparison in readsFFprobeJson is a
        // QCOMPARE on doubles, which Qt compares fuzzily, so the rounded quotient still matches.
        QTest::newRow("movie with sound")
            << QByteArray(R"({"streams": [
                   {"codec_type": "video", "codec_name": "h264", "width": 1920, "height": 1080, "avg_frame_rate": "30000/1001"},
                   {"codec_type": "audio", "codec_name": "aac", "avg_frame_rate": "0/0"}],
                 "format": {"duration": "12.500000"}})")
            << result(12.5, 1920, 1080, 30000.0 / 1001, true, h264, QStringLiteral("aac"));
        // The audio stream comes first in the list, yet the ffv1 stream gives the size and rate.
        // The later 16×16 png video stream is ignored, so only the first video stream counts.
        QTest::newRow("sound first, first video wins")
            << QByteArray(R"({"streams": [
                   {"codec_type": "audio", "codec_name": "pcm_s24le"},
                   {"codec_type": "video", "codec_name": "ffv1", "width": 320, "height": 180, "avg_frame_rate": "25/1"},
                   {"codec_type": "video", "codec_name": "png", "width": 16, "height": 16, "avg_frame_rate": "1/1"}],
                 "format": {"duration": "2"}})")
            << result(2, 320, 180, 25, true, QStringLiteral("ffv1"), QStringLiteral("pcm_s24le"));
        // A duration of "N/A" reads as 0 rather than failing. No audio stream means hasAudio is
        // false and audioCodec is `unknown`.
        QTest::newRow("still: N/A duration")
            << QByteArray(R"({"streams": [{"codec_type": "video", "codec_name": "png", "width": 320, "height": 180,
                 "avg_frame_rate": "25/1"}], "format": {"duration": "N/A"}})")
            << result(0, 320, 180, 25, false, QStringLiteral("png"), unknown);
        // "0/0" must yield fps 0 rather than a division by zero. Width and height absent read as
        // 0.
        QTest::newRow("zero denominator")
            << QByteArray(R"({"streams": [{"codec_type": "video", "codec_name": "h264", "avg_frame_rate": "0/0"}],
                 "format": {"duration": "1.0"}})")
            << result(1, 0, 0, 0, false, h264, unknown);
        // A rate with no slash ("25") is not read as 25 but as 0. A missing format object leaves
        // the duration at 0.
        QTest::newRow("bare rate, no format, no sizes")
            << QByteArray(R"({"streams": [{"codec_type": "video", "codec_name": "h264", "avg_frame_rate": "25"}]})")
            << result(0, 0, 0, 0, false, h264, unknown);
        // With neither codec_name nor avg_frame_rate the codec is `unknown` and fps 0. The empty
        // format object gives duration 0.
        QTest::newRow("missing rate and codec")
            << QByteArray(R"({"streams": [{"codec_type": "video", "width": 640, "height": 360}], "format": {}})")
            << result(0, 640, 360, 0, false, unknown, unknown);
        // Each member of the wrong JSON type reads as its default instead of being converted.
        // Width given as the text "640" reads as 0, and height 360.5 reads as 0. Codec_name 7 and
        // null both give `unknown`. The rate "x/25" gives 0, and the duration " 3.0", with its
        // leading space, gives 0. The audio stream still sets hasAudio although its codec is null.
        QTest::newRow("malformed members read as defaults")
            << QByteArray(R"({"streams": [{"codec_type": "video", "codec_name": 7, "width": "640", "height": 360.5,
                   "avg_frame_rate": "x/25"},
                   {"codec_type": "audio", "codec_name": null}],
                 "format": {"duration": " 3.0"}})")
            << result(0, 0, 0, 0, true, unknown, unknown);
        // A format that is an array rather than an object gives duration 0 without rejecting the
        // file. The stream's "24/1" is still read as 24.
        QTest::newRow("format of another type, duration as number")
            << QByteArray(R"({"streams": [{"codec_type": "video", "avg_frame_rate": "24/1"}], "format": [1]})")
            << result(0, 0, 0, 24, false, unknown, unknown);
        // The duration must be text; the number 4.0 is not read and gives 0.
        QTest::newRow("duration as number, not text")
            << QByteArray(R"({"streams": [{"codec_type": "video"}], "format": {"duration": 4.0}})")
            << result(0, 0, 0, 0, false, unknown, unknown);
        // "inf/1" must not produce an infinite rate, and a negative duration "-1.5" must not
        // produce a negative length; both read as 0.
        QTest::newRow("non-finite and negative numbers")
            << QByteArray(R"({"streams": [{"codec_type": "video", "avg_frame_rate": "inf/1"}],
                 "format": {"duration": "-1.5"}})")
            << result(0, 0, 0, 0, false, unknown, unknown);
        // The mjpeg stream flagged attached_pic 1 is skipped. The hevc stream, flagged 0, gives
        // the codec, 3840×2160 and 60 fps even though it comes second.
        QTest::newRow("cover art beside a movie")
            << QByteArray(R"({"streams": [
                   {"codec_type": "video", "codec_name": "mjpeg", "width": 600, "height": 600, "disposition": {"attached_pic": 1}},
                   {"codec_type": "video", "codec_name": "hevc", "width": 3840, "height": 2160, "avg_frame_rate": "60/1",
                    "disposition": {"attached_pic": 0}}],
                 "format": {"duration": "8.25"}})")
            << result(8.25, 3840, 2160, 60, false, QStringLiteral("hevc"), unknown);
        // A movie lasts as long as its picture, not as its longest stream.
        QTest::newRow("sound outlasts the picture") << QByteArray(R"({"streams": [
                   {"codec_type": "video", "codec_name": "h264", "avg_frame_rate": "30/1", "duration": "2.000000"},
                   {"codec_type": "audio", "codec_name": "aac", "duration": "3.000000"}],
                 "format": {"duration": "3.000000"}})")
                                                    << result(2, 0, 0, 30, true, h264, QStringLiteral("aac"));
        // The Matroska DURATION tag "00:01:02.500000000" reads as 1 min 2.5 s = 62.5 s. It is the
        // video stream's tag that counts, not the audio's 63.5 s or the container's.
        QTest::newRow("Matroska: the picture's DURATION tag")
            << QByteArray(R"({"streams": [
                   {"codec_type": "video", "codec_name": "ffv1", "tags": {"DURATION": "00:01:02.500000000"}},
                   {"codec_type": "audio", "codec_name": "pcm_s24le", "tags": {"DURATION": "00:01:03.500000000"}}],
                 "format": {"duration": "63.500000"}})")
            << result(62.5, 0, 0, 0, true, QStringLiteral("ffv1"), QStringLiteral("pcm_s24le"));
        // Matroska states where its streams end in the file's clock: a picture that starts below
        // zero (a WebM edited to start at -0.2 s) or after it (an encoder's delay shifted ahead)
        // lasts from there to the end. Other containers state lengths.
        QTest::newRow("Matroska starting below zero")
            << QByteArray(R"({"streams": [
                   {"codec_type": "video", "codec_name": "vp9", "start_time": "-0.198000",
                    "tags": {"DURATION": "00:00:02.800000000"}},
                   {"codec_type": "audio", "codec_name": "opus", "start_time": "-0.213000"}],
                 "format": {"format_name": "matroska,webm", "start_time": "-0.213000", "duration": "2.801000"}})")
            << result(2.998, 0, 0, 0, true, QStringLiteral("vp9"), QStringLiteral("opus"));
        // The tag 3.023 minus the start 0.023 gives a length of 3.
        QTest::newRow("Matroska starting after zero")
            << QByteArray(R"({"streams": [{"codec_type": "video", "codec_name": "h264", "start_time": "0.023000",
                    "tags": {"DURATION": "00:00:03.023000000"}}],
                 "format": {"format_name": "matroska,webm", "start_time": "0.000000", "duration": "3.023000"}})")
            << result(3, 0, 0, 0, false, h264, unknown);
        // The MP4 stream duration 2.0 is used as it stands. It is not taken as an end time, which
        // would give 2.0 − 0.5 = 1.5, and the container's 2.5 is not used.
        QTest::newRow("MP4 starting after zero: its stated length")
            << QByteArray(R"({"streams": [{"codec_type": "video", "codec_name": "h264", "start_time": "0.500000",
                    "duration": "2.000000"}],
                 "format": {"format_name": "mov,mp4,m4a,3gp,3g2,mj2", "duration": "2.500000"}})")
            << result(2, 0, 0, 0, false, h264, unknown);
        // A Matroska file with no DURATION tag and no format duration has no length to read, so
        // the duration is 0.
        QTest::newRow("Matroska written to a pipe: no length")
            << QByteArray(R"({"streams": [{"codec_type": "video", "codec_name": "vp9", "start_time": "0.007000"}],
                 "format": {"format_name": "matroska,webm", "start_time": "-0.007000"}})")
            << result(0, 0, 0, 0, false, QStringLiteral("vp9"), unknown);
        // A stream duration of "N/A" and a DURATION tag "1:2" that does not parse are both passed
        // over. The container's 4.0 is used instead of 0.
        QTest::newRow("unusable stream lengths: the container's") << QByteArray(R"({"streams": [
                   {"codec_type": "video", "codec_name": "h264", "duration": "N/A", "tags": {"DURATION": "1:2"}}],
                 "format": {"duration": "4.0"}})") << result(4, 0, 0, 0, false, h264, unknown);
        // A stream length of exactly 0 is treated as absent, so the container's 4.0 is used.
        QTest::newRow("zero stream length: the container's")
            << QByteArray(R"({"streams": [{"codec_type": "video", "codec_name": "h264", "duration": "0.000000"}],
                 "format": {"duration": "4.0"}})")
            << result(4, 0, 0, 0, false, h264, unknown);
    }
    // The file name passed is only used in error messages, so the same "clip.mov" serves every
    // row.
    void readsFFprobeJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(ProbeResult, expected);
        const ProbeResult actual = ProbeResult::fromFFprobeJson(json, QStringLiteral("clip.mov"));
        QCOMPARE(actual.duration, expected.duration);
        QCOMPARE(actual.width, expected.width);
        QCOMPARE(actual.height, expected.height);
        QCOMPARE(actual.fps, expected.fps);
        QCOMPARE(actual.hasAudio, expected.hasAudio);
        QCOMPARE(actual.codec, expected.codec);
        QCOMPARE(actual.audioCodec, expected.audioCodec);
    }

    // The listing is one "start,length" pair per line in seconds. The expected end is the largest
    // start plus its length, as the rows show. Worked: in order, 2.974 + 0.033 = 3.007.
    void measuresWhereTheLastPictureEnds_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<std::optional<double>>("end");
        QTest::newRow("in order") << QStringLiteral("0.007000,0.033000\n2.940000,0.033000\n2.974000,0.033000\n")
                                  << std::optional(3.007);
        // Pictures shown later than pictures decoded after them (B-frames).
        QTest::newRow("out of order") << QStringLiteral("2.956000,0.033000\n2.990000,0.033000\n2.923000,0.033000")
                                      << std::optional(3.023);
        // With length "N/A" one picture at the rate passed (30 fps) is added: 2.9 + 1/30 ≈ 2.9333.
        QTest::newRow("no length: one picture at the rate")
            << QStringLiteral("2.9,N/A") << std::optional(2.9 + 1.0 / 30);
        // A line whose start is "N/A" gives no end at all, rather than an end computed from 0.
        QTest::newRow("no time") << QStringLiteral("N/A,0.033000\n") << std::optional<double>();
        // An empty listing gives no value, not 0.
        QTest::newRow("nothing read") << QString() << std::optional<double>();
    }
    // The rate 30 passed here is what the "no length" row's expected end is computed with.
    void measuresWhereTheLastPictureEnds()
    {
        QFETCH(QString, listing);
        QFETCH(std::optional<double>, end);
        const std::optional<double> measured = PictureLength::end(listing, 30);
        // Presence is compared first, so a row expecting nothing fails cleanly when a value is
        // returned, and the value is only compared when both exist.
        QCOMPARE(measured.has_value(), end.has_value());
        if (end)
            QCOMPARE(*measured, *end);
    }

    // The colour matrix is kept as ffprobe spells it. "unknown", absence and a non-text value all
    // leave an empty QString.
    void recordsTheColourMatrix_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("expected");
        QTest::newRow("BT.709") << QByteArray(R"("color_space": "bt709",)") << QStringLiteral("bt709");
        QTest::newRow("BT.2020") << QByteArray(R"("color_space": "bt2020nc",)") << QStringLiteral("bt2020nc");
        QTest::newRow("unknown is none") << QByteArray(R"("color_space": "unknown",)") << QString();
        QTest::newRow("absent") << QByteArray() << QString();
        QTest::newRow("not text") << QByteArray(R"("color_space": 1,)") << QString();
    }

    // Each row's member ends with a comma, so it is pasted before "codec_type" and an empty member
    // still leaves valid JSON.
    void recordsTheColourMatrix()
    {
        QFETCH(QByteArray, member);
        QFETCH(QString, expected);
        const QByteArray json = R"({"streams": [{)" + member + R"("codec_type": "video"}]})";
        QCOMPARE(ProbeResult::fromFFprobeJson(json, QStringLiteral("clip.mov")).colourSpace, expected);
    }

    // HDR and interlaced pictures are known by what the stream declares.
    void recordsTransferPrimariesRangeAndFields_data()
    {
        // Each row's members carry their own trailing comma for the same pasting into the stream
        // object.
        QTest::addColumn<QByteArray>("members");
        // The four texts are compared in this order against colourTransfer, colourPrimaries,
        // colourRange and fieldOrder.
        QTest::addColumn<QStringList>("expected"); // transfer, primaries, range, field order
        QTest::addColumn<bool>("hdr");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<bool>("topFirst");
        // PQ (smpte2084) marks HDR. "progressive" is recorded as the field order but does not make
        // the picture interlaced.
        QTest::newRow("phone HDR, PQ") << QByteArray(
            R"("color_transfer": "smpte2084", "color_primaries": "bt2020", "color_range": "tv",
                 "field_order": "progressive",)")
                                       << QStringList{QStringLiteral("smpte2084"), QStringLiteral("bt2020"),
                                                      QStringLiteral("tv"), QStringLiteral("progressive")}
                                       << true << false << false;
        // HLG (arib-std-b67) also marks HDR, and the members not given stay empty.
        QTest::newRow("HLG") << QByteArray(R"("color_transfer": "arib-std-b67",)")
                             << QStringList{QStringLiteral("arib-std-b67"), QString(), QString(), QString()} << true
                             << false << false;
        // A BT.709 transfer is not HDR.
        QTest::newRow("SDR BT.709") << QByteArray(R"("color_transfer": "bt709", "color_primaries": "bt709",)")
                                    << QStringList{QStringLiteral("bt709"), QStringLiteral("bt709"), QString(),
                                                   QString()}
                                    << false << false << false;
        // "unknown" for transfer, primaries or field order is stored as empty, the same as absent.
        QTest::newRow("unknown says nothing")
            << QByteArray(R"("color_transfer": "unknown", "color_primaries": "unknown", "field_order": "unknown",)")
            << QStringList{QString(), QString(), QString(), QString()} << false << false << false;
        // "tt" is interlaced with the top field first.
        QTest::newRow("top field first") << QByteArray(R"("field_order": "tt",)")
                                         << QStringList{QString(), QString(), QString(), QStringLiteral("tt")} << false
                                         << true << true;
        QTest::newRow("bottom field first")
            << QByteArray(R"("field_order": "bb",)")
            << QStringList{QString(), QString(), QString(), QStringLiteral("bb")} << false << true << false;
        // The second letter is the field shown first.
        QTest::newRow("top coded, bottom shown first")
            << QByteArray(R"("field_order": "tb",)")
            << QStringList{QString(), QString(), QString(), QStringLiteral("tb")} << false << true << false;
        QTest::newRow("bottom coded, top shown first")
            << QByteArray(R"("field_order": "bt",)")
            << QStringList{QString(), QString(), QString(), QStringLiteral("bt")} << false << true << true;
        // A number for color_transfer and an array for field_order are ignored rather than
        // converted.
        QTest::newRow("not text") << QByteArray(R"("color_transfer": 16, "field_order": ["tt"],)")
                                  << QStringList{QString(), QString(), QString(), QString()} << false << false << false;
    }
    void recordsTransferPrimariesRangeAndFields()
    {
        QFETCH(QByteArray, members);
        QFETCH(QStringList, expected);
        QFETCH(bool, hdr);
        QFETCH(bool, interlaced);
        QFETCH(bool, topFirst);
        const QByteArray json = R"({"streams": [{)" + members + R"("codec_type": "video"}]})";
        const ProbeResult probe = ProbeResult::fromFFprobeJson(json, QStringLiteral("clip.mov"));
        QCOMPARE((QStringList{probe.colourTransfer, probe.colourPrimaries, probe.colourRange, probe.fieldOrder}),
                 expected);
        QCOMPARE(probe.isHDR(), hdr);
        QCOMPARE(probe.isInterlaced(), interlaced);
        // topFieldFirst is only checked for interlaced rows, since the rows for progressive
        // pictures carry false as a placeholder.
        if (interlaced)
            QCOMPARE(probe.topFieldFirst(), topFirst);
    }

    // A phone's portrait clip is stored on its side; its size is the one it is shown at.
    void recordsTheDisplayedSizeOfARotatedPicture_data()
    {
        // Extra members for the stream, pasted after its height, or empty for none.
        QTest::addColumn<QByteArray>("rotation");
        QTest::addColumn<QSize>("size");
        const QSize landscape(1280, 720);
        const QSize portrait(720, 1280);
        QTest::newRow("none") << QByteArray() << landscape;
        // A rotation of ±90 or ±270 swaps width and height, so 1280×720 becomes 720×1280. 180
        // keeps the stored size.
        QTest::newRow("display matrix 90") << QByteArray(R"("side_data_list": [{"rotation": 90}])") << portrait;
        QTest::newRow("display matrix -90")
            << QByteArray(R"("side_data_list": [{"side_data_type": "Display Matrix", "rotation": -90}])") << portrait;
        QTest::newRow("display matrix 270") << QByteArray(R"("side_data_list": [{"rotation": 270}])") << portrait;
        QTest::newRow("display matrix -270") << QByteArray(R"("side_data_list": [{"rotation": -270}])") << portrait;
        QTest::newRow("upside down") << QByteArray(R"("side_data_list": [{"rotation": 180}])") << landscape;
        // An entry of side_data_list without a rotation is passed over and the later entry's −90
        // is used.
        QTest::newRow("other side data first")
            << QByteArray(R"("side_data_list": [{"side_data_type": "CPB properties"}, {"rotation": -90}])") << portrait;
        // Without side data, the text tag "rotate" is read as a number; "90" swaps the sides and
        // "sideways" is ignored.
        QTest::newRow("rotate tag of older files") << QByteArray(R"("tags": {"rotate": "90"})") << portrait;
        QTest::newRow("rotate tag 180") << QByteArray(R"("tags": {"rotate": "180"})") << landscape;
        QTest::newRow("unreadable rotate tag") << QByteArray(R"("tags": {"rotate": "sideways"})") << landscape;
        // A rotation given as an array is not read, so the size stays as stored.
        QTest::newRow("rotation of another type")
            << QByteArray(R"("side_data_list": [{"rotation": [90]}])") << landscape;
    }
    void recordsTheDisplayedSizeOfARotatedPicture()
    {
        QFETCH(QByteArray, rotation);
        QFETCH(QSize, size);
        // The ", " separator is only added when there is a rotation member, keeping the JSON valid
        // for the "none" row.
        const QByteArray json = R"({"streams": [{"codec_type": "video", "codec_name": "h264", "width": 1280,
            "height": 720)"
            + (rotation.isEmpty() ? QByteArray() : ", " + rotation) + R"(}], "format": {"duration": "3.0"}})";
        const ProbeResult probed = ProbeResult::fromFFprobeJson(json, QStringLiteral("portrait.mp4"));
        QCOMPARE(QSize(probed.width, probed.height), size);
    }

    // Anamorphic pixels count at the width they are shown, then the turn: a PAL DV 16:9 clip
    // stores 720 × 576 and shows 1024 × 576. A photo counts its pixels square, and its EXIF
    // orientation is told only on its first frame.
    void recordsTheShownSizeOfAnamorphicPixelsAndTurnedPhotos_data()
    {
        // Members pasted into the stream object after its codec_name.
        QTest::addColumn<QByteArray>("stream");
        // Either empty or a top-level "frames" member that starts with its own comma, pasted after
        // the format object.
        QTest::addColumn<QByteArray>("frames");
        // Passed as the third argument of fromFFprobeJson, saying the file was read as a picture.
        QTest::addColumn<bool>("still");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("aspect");
        const QByteArray dv = R"("width": 720, "height": 576, )";
        const QByteArray none;
        // The shown width is the stored width times the sample aspect ratio, with the height kept.
        // Worked: 720 × 64 / 45 = 1024, so 1024×576; 720 × 16/15 = 768.
        QTest::newRow("PAL DV 16:9") << dv + R"("sample_aspect_ratio": "64:45")" << none << false << QSize(1024, 576)
                                     << QSize(64, 45);
        QTest::newRow("PAL DV 4:3") << dv + R"("sample_aspect_ratio": "16:15")" << none << false << QSize(768, 576)
                                    << QSize(16, 15);
        // 1440 × 4/3 = 1920, so HDV shows at 1920×1080. An NTSC 8:9 ratio narrows 720 to 640.
        QTest::newRow("HDV") << QByteArray(R"("width": 1440, "height": 1080, "sample_aspect_ratio": "4:3")") << none
                             << false << QSize(1920, 1080) << QSize(4, 3);
        QTest::newRow("NTSC DV 4:3, narrower")
            << QByteArray(R"("width": 720, "height": 480, "sample_aspect_ratio": "8:9")") << none << false
            << QSize(640, 480) << QSize(8, 9);
        // The width is widened first and the turn applied after: 720 × 64/45 = 1024, so 1024×576,
        // which turns to 576×1024.
        QTest::newRow("anamorphic and turned")
            << dv + R"("sample_aspect_ratio": "64:45", "side_data_list": [{"rotation": 90}])" << none << false
            << QSize(576, 1024) << QSize(64, 45);
        QTest::newRow("square") << dv + R"("sample_aspect_ratio": "1:1")" << none << false << QSize(720, 576)
                                << QSize(1, 1);
        // A ratio of 0:1 and the implausible 5000:1 both fall back to square pixels, reported as
        // 1:1, with the stored size kept.
        QTest::newRow("unknown shape: square")
            << dv + R"("sample_aspect_ratio": "0:1")" << none << false << QSize(720, 576) << QSize(1, 1);
        QTest::newRow("absurd shape: square")
            << dv + R"("sample_aspect_ratio": "5000:1")" << none << false << QSize(720, 576) << QSize(1, 1);
        // INT_MAX over INT_MAX − 1 is kept as the aspect without overflow. 720 times it is a hair
        // above 720, so the size stays 720×576.
        QTest::newRow("the largest numbers") << dv + R"("sample_aspect_ratio": "2147483647:2147483646")" << none
                                             << false << QSize(720, 576) << QSize(2147483647, 2147483646);
        // For a still, the 2:1 ratio is dropped: the size stays 800×1200 and the aspect reads 1:1.
        QTest::newRow("a photo's pixels are square")
            << QByteArray(R"("width": 800, "height": 1200, "sample_aspect_ratio": "2:1")") << none << true
            << QSize(800, 1200) << QSize(1, 1);
        const QByteArray photo = R"("width": 800, "height": 1200)";
        const QByteArray turned =
            R"(, "frames": [{"media_type": "video", "side_data_list": [{"side_data_type": "3x3 displaymatrix",
                "rotation": -90}]}])";
        // The −90 rotation on the first video frame turns the photo from 800×1200 to 1200×800.
        QTest::newRow("EXIF orientation 6 on the first frame")
            << photo << turned << true << QSize(1200, 800) << QSize(1, 1);
        // A rotation on an audio frame is not applied.
        QTest::newRow("frames of sound only say nothing")
            << photo << QByteArray(R"(, "frames": [{"media_type": "audio", "side_data_list": [{"rotation": 90}]}])")
            << true << QSize(800, 1200) << QSize(1, 1);
    }
    void recordsTheShownSizeOfAnamorphicPixelsAndTurnedPhotos()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, frames);
        QFETCH(bool, still);
        QFETCH(QSize, size);
        QFETCH(QSize, aspect);
        // The frames text begins with its own comma, so it joins the top-level object after
        // "format", or adds nothing when empty.
        const QByteArray json = R"({"streams": [{"codec_type": "video", "codec_name": "dvvideo", )" + stream
            + R"(}], "format": {"duration": "3.0"})" + frames + "}";
        const ProbeResult probed = ProbeResult::fromFFprobeJson(json, QStringLiteral("clip.dv"), still);
        QCOMPARE(QSize(probed.width, probed.height), size);
        QCOMPARE(QSize(probed.pixelAspectNumerator, probed.pixelAspectDenominator), aspect);
        // squarePixels must agree with the recorded aspect: true exactly when numerator equals
        // denominator.
        QCOMPARE(probed.squarePixels(), aspect.width() == aspect.height());
    }

    // A still is what FFmpeg reads as one picture, told by the reader ffprobe chose, not by the
    // file's name; its pixels count as square.
    void tellsAStillByTheReader_data()
    {
        // The text placed in format_name, which names the reader ffprobe used.
        QTest::addColumn<QByteArray>("format");
        // The third argument of fromFFprobeJson.
        QTest::addColumn<bool>("readAsPicture");
        QTest::addColumn<bool>("still");
        // The "_pipe" readers of pictures (BMP, QOI, JPEG XL) and image2 make a still without the
        // flag. The "yuv4mpegpipe" row shows that a name ending in "pipe" alone does not make a
        // still.
        QTest::newRow("BMP told by its bytes") << QByteArray("bmp_pipe") << false << true;
        QTest::newRow("TGA told by its name") << QByteArray("image2") << false << true;
        QTest::newRow("QOI") << QByteArray("qoi_pipe") << false << true;
        QTest::newRow("JPEG XL") << QByteArray("jpegxl_pipe") << false << true;
        // image2pipe only counts as a still in the row where the flag is set.
        QTest::newRow("read with the picture reader") << QByteArray("image2pipe") << true << true;
        QTest::newRow("QuickTime movie") << QByteArray("mov,mp4,m4a,3gp,3g2,mj2") << false << false;
        QTest::newRow("YUV4MPEG movie") << QByteArray("yuv4mpegpipe") << false << false;
        // An empty format_name makes no still.
        QTest::newRow("no format named") << QByteArray() << false << false;
    }
    void tellsAStillByTheReader()
    {
        QFETCH(QByteArray, format);
        QFETCH(bool, readAsPicture);
        QFETCH(bool, still);
        // Each row's reader name is put into format_name through %1. The stream's 16:15 ratio lets
        // the last check tell stills (square) from movies (not square).
        const QByteArray json = QStringLiteral(R"({"streams": [{"codec_type": "video", "width": 720, "height": 576,
            "sample_aspect_ratio": "16:15"}], "format": {"format_name": "%1"}})")
                                    .arg(QString::fromLatin1(format))
                                    .toUtf8();
        const ProbeResult probed = ProbeResult::fromFFprobeJson(json, QStringLiteral("file"), readAsPicture);
        QCOMPARE(probed.still, still);
        QCOMPARE(probed.squarePixels(), still);
    }

    // Where the first picture and the first sound lie, as their start times say (edit lists
    // applied), against each other and against the file's start, from which a seek counts.
    void recordsWherePictureAndSoundStart_data()
    {
        // The three start_time texts for the video stream, the audio stream and the format, placed
        // by %1, %2 and %3.
        QTest::addColumn<QByteArray>("video");
        QTest::addColumn<QByteArray>("audio");
        QTest::addColumn<QByteArray>("file");
        // pictureStart is the video start minus the file start. soundOffset is the audio start
        // minus the video start. Worked: MPEG-TS 1.4 − 1.4 = 0 and 1.878667 − 1.4 = 0.478667.
        QTest::addColumn<double>("pictureStart");
        QTest::addColumn<double>("soundOffset");
        QTest::addColumn<bool>("apart");
        QTest::newRow("together") << QByteArray("0.000000") << QByteArray("0.000000") << QByteArray("0.000000") << 0.0
                                  << 0.0 << false;
        QTest::newRow("sound late") << QByteArray("0.000000") << QByteArray("0.478000") << QByteArray("0.000000") << 0.0
                                    << 0.478 << true;
        // A picture 0.3 s late gives pictureStart 0.3 and a negative soundOffset of −0.3.
        QTest::newRow("picture late") << QByteArray("0.300000") << QByteArray("0.000000") << QByteArray("0.000000")
                                      << 0.3 << -0.3 << true;
        QTest::newRow("MPEG-TS clock, sound late")
            << QByteArray("1.400000") << QByteArray("1.878667") << QByteArray("1.400000") << 0.0 << 0.478667 << true;
        // 10.5 − 10.0 = 0.5: the picture starts after the file's start even though picture and
        // sound start together. The row still expects apart to be true.
        QTest::newRow("a data stream starts the file")
            << QByteArray("10.500000") << QByteArray("10.500000") << QByteArray("10.000000") << 0.5 << 0.0 << true;
        // An offset of 0.0004 s is kept in soundOffset but does not count as apart.
        QTest::newRow("within the rounding of time bases")
            << QByteArray("0.000000") << QByteArray("0.000400") << QByteArray("0.000000") << 0.0 << 0.0004 << false;
        // A wrapped clock of MPEG-TS: a day of silence is no offset.
        QTest::newRow("broken timestamp") << QByteArray("0.000000") << QByteArray("95443.717678")
                                          << QByteArray("0.000000") << 0.0 << 95443.717678 << false;
        // "N/A" starts read as 0 for both values.
        QTest::newRow("no start times") << QByteArray("N/A") << QByteArray("N/A") << QByteArray("N/A") << 0.0 << 0.0
                                        << false;
        // Without a file start, pictureStart stays 0 while soundOffset is still 0 − 0.2 = −0.2.
        QTest::newRow("no file start") << QByteArray("0.200000") << QByteArray("0.000000") << QByteArray("N/A") << 0.0
                                       << -0.2 << true;
    }
    void recordsWherePictureAndSoundStart()
    {
        QFETCH(QByteArray, video);
        QFETCH(QByteArray, audio);
        QFETCH(QByteArray, file);
        QFETCH(double, pictureStart);
        QFETCH(double, soundOffset);
        QFETCH(bool, apart);
        const QByteArray json = QStringLiteral(R"({"streams": [{"codec_type": "video", "start_time": "%1"},
            {"codec_type": "audio", "start_time": "%2"}], "format": {"start_time": "%3"}})")
                                    .arg(QString::fromLatin1(video), QString::fromLatin1(audio),
                                         QString::fromLatin1(file))
                                    .toUtf8();
        const ProbeResult probed = ProbeResult::fromFFprobeJson(json, QStringLiteral("clip.mov"));
        // An absolute tolerance of 1e-9 is used, and the actual value is printed when the check
        // fails.
        QVERIFY2(qAbs(probed.pictureStart - pictureStart) < 1e-9, qPrintable(QString::number(probed.pictureStart)));
        QVERIFY2(qAbs(probed.soundOffset - soundOffset) < 1e-9, qPrintable(QString::number(probed.soundOffset)));
        QCOMPARE(probed.soundApartFromPicture(), apart);
        // Without sound there is nothing to place.
        ProbeResult silent = probed;
        silent.hasAudio = false;
        QVERIFY(!silent.soundApartFromPicture());
    }

    // The depth of the samples decides how deep a rendered segment must be to lose nothing.
    void tellsWhetherTheSamplesFitIn8Bits_data()
    {
        // A pix_fmt member with its trailing comma, or empty when absent.
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("pixelFormat");
        QTest::addColumn<bool>("eightBits");
        // Formats of 8 bits a sample, including full-range "yuvj" and "rgba", fit.
        QTest::newRow("phone H.264") << QByteArray(R"("pix_fmt": "yuv420p",)") << QStringLiteral("yuv420p") << true;
        QTest::newRow("full-range JPEG") << QByteArray(R"("pix_fmt": "yuvj422p",)") << QStringLiteral("yuvj422p")
                                         << true;
        QTest::newRow("PNG with alpha") << QByteArray(R"("pix_fmt": "rgba",)") << QStringLiteral("rgba") << true;
        // 10-bit (yuv422p10le, p010le) and 16-bit (rgb48be, gray16be) formats do not fit.
        QTest::newRow("ProRes 10-bit") << QByteArray(R"("pix_fmt": "yuv422p10le",)") << QStringLiteral("yuv422p10le")
                                       << false;
        QTest::newRow("HEVC 10-bit semi-planar")
            << QByteArray(R"("pix_fmt": "p010le",)") << QStringLiteral("p010le") << false;
        // "nv12" is 8 bits; its digits name the layout, not the depth.
        QTest::newRow("NV12") << QByteArray(R"("pix_fmt": "nv12",)") << QStringLiteral("nv12") << true;
        QTest::newRow("16-bit PNG") << QByteArray(R"("pix_fmt": "rgb48be",)") << QStringLiteral("rgb48be") << false;
        QTest::newRow("16-bit grey") << QByteArray(R"("pix_fmt": "gray16be",)") << QStringLiteral("gray16be") << false;
        // An absent, non-text or unfamiliar pix_fmt counts as not fitting. A non-text value leaves
        // pixelFormat empty, while an unfamiliar text is still recorded.
        QTest::newRow("absent counts as deeper") << QByteArray() << QString() << false;
        QTest::newRow("not text") << QByteArray(R"("pix_fmt": 0,)") << QString() << false;
        QTest::newRow("unfamiliar counts as deeper")
            << QByteArray(R"("pix_fmt": "bayer_rggb16le",)") << QStringLiteral("bayer_rggb16le") << false;
    }
    void tellsWhetherTheSamplesFitIn8Bits()
    {
        QFETCH(QByteArray, member);
        QFETCH(QString, pixelFormat);
        QFETCH(bool, eightBits);
        const QByteArray json = R"({"streams": [{)" + member + R"("codec_type": "video"}]})";
        const ProbeResult probe = ProbeResult::fromFFprobeJson(json, QStringLiteral("clip.mov"));
        QCOMPARE(probe.pixelFormat, pixelFormat);
        QCOMPARE(probe.fitsIn8Bits(), eightBits);
    }

    // Each row must be rejected: there is no video stream other than cover art, or the streams or
    // top level have the wrong shape. One bad entry rejects the file even beside a valid video
    // stream.
    void rejectsWhatHoldsNoPicture_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("only sound") << QByteArray(R"({"streams": [{"codec_type": "audio", "codec_name": "aac"}],
                                                     "format": {"duration": "2.0"}})");
        QTest::newRow("music with cover art")
            << QByteArray(R"({"streams": [{"codec_type": "audio", "codec_name": "mp3"},
                 {"codec_type": "video", "codec_name": "mjpeg", "disposition": {"attached_pic": 1}}]})");
        QTest::newRow("no streams") << QByteArray(R"({"format": {"duration": "2.0"}})");
        QTest::newRow("empty streams") << QByteArray(R"({"streams": []})");
        QTest::newRow("streams not an array") << QByteArray(R"({"streams": {"codec_type": "video"}})");
        QTest::newRow("a stream that is no object") << QByteArray(R"({"streams": [{"codec_type": "video"}, 3]})");
        QTest::newRow("codec type not text") << QByteArray(R"({"streams": [{"codec_type": 1}]})");
        QTest::newRow("top level is an array") << QByteArray(R"([{"streams": []}])");
    }
    // The file name passed here, "tone.m4a", is the one the expected message must name.
    void rejectsWhatHoldsNoPicture()
    {
        QFETCH(QByteArray, json);
        // Returning at all fails the row. Any exception other than StudioError escapes the catch
        // and fails it too.
        try {
            ProbeResult::fromFFprobeJson(json, QStringLiteral("tone.m4a"));
            QFAIL("accepted");
        } catch (const StudioError &error) {
            QCOMPARE(error.message(), QStringLiteral("No readable video or image in tone.m4a."));
        }
    }

    void rejectsTextThatIsNotJson()
    {
        // The inputs are empty text, plain error text and JSON cut short. Each must be refused
        // before any stream is looked at.
        for (const QByteArray &text :
             {QByteArray(), QByteArray("Invalid data found when processing input"), QByteArray("{\"streams\": [")}) {
            try {
                ProbeResult::fromFFprobeJson(text, QStringLiteral("clip.mov"));
                QFAIL("accepted");
            } catch (const StudioError &error) {
                // Only the message's start is pinned, with curly quotes around the name; the
                // parser's detail after the colon may vary.
                QVERIFY2(error.message().startsWith(QStringLiteral("The details of “clip.mov” could not be read: ")),
                         qPrintable(error.message()));
            }
        }
    }
};

// Runs the tests without a GUI. The .moc include that follows is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_ProbeResult)
#include "tst_ProbeResult.moc"
