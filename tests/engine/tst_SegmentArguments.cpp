/*
 * Tests for SegmentArguments, which turns a clip, project settings and a description of the source
 * picture into FFmpeg filter chains and argument lists for rendering one segment. Most tests
 * follow the same path the renderer does: effectiveGrade picks the grade, appliesLook decides
 * whether a look file is passed on, videoFilter builds the chain, and arguments, pieceArguments,
 * joinArguments or soundOnlyArguments wrap that chain in a command line. sourcePicture derives the
 * picture description from a ProbeResult, and Input::placeSound adjusts an input from the same
 * probe before any argument list is built. Most expectations are exact strings or exact argument
 * positions, so reordering filters or options breaks them even where FFmpeg would behave the same.
 */
#include "engine/media/FFmpegText.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/assembly/FrameRate.h"
#include "engine/pipeline/segments/GradePlan.h"
#include "engine/pipeline/segments/SegmentArguments.h"
#include "support/IntermediateEncoding.h"

#include <QTest>

using namespace kinoloom;

namespace {

MediaAsset still()
{
    return MediaAsset::create(QStringLiteral("/m/photo.jpg"), QStringLiteral("photo.jpg"), 0, 1920, 1080, 0, false,
                              true);
}

// A movie asset at a fixed path; its duration is the stored length, which the startTime rows
// compare against a separately given file duration.
MediaAsset movie(double duration = 10)
{
    return MediaAsset::create(QStringLiteral("/m/clip.mov"), QStringLiteral("clip.mov"), duration, 1920, 1080, 30, true,
                              false);
}

// The framing and timing every movie chain here starts with at a 320×180 frame and 30 fps. The
// tpad step clones one extra frame, which matches a source picture whose heldFrames is 1. Still
// rows lack that step, and the 8-bit and 16-bit endings are appended to this prefix.
const QString baseMovieChain = QStringLiteral(
    "scale=320:180:force_original_aspect_ratio=increase,crop=320:180,setsar=1,"
    "fps=30,settb=AVTB,setpts=PTS-STARTPTS,tpad=stop_mode=clone:stop=1,format=yuv444p16le");

// The white balance of `warmth` as the chain writes it.
QString warmMixer(double warmth)
{
    // The gains come from GradePlan itself, so these expectations follow any change to the warmth
    // formula instead of hard-coding mixer numbers.
    const GradePlan::WhiteBalance gains = GradePlan::warmth(warmth);
    return QStringLiteral("colorchannelmixer=rr=%1:gg=%2:bb=%3")
        .arg(ffmpegNumber(gains.red), ffmpegNumber(gains.green), ffmpegNumber(gains.blue));
}

// A picture in BT.709, which a 16-bit segment keeps as it is.
SegmentArguments::SourcePicture inBT709()
{
    // Only the colour space is set, so every other field keeps its default, which the tests treat
    // as a 16-bit picture that needs no matrix conversion.
    SegmentArguments::SourcePicture picture;
    picture.colourSpace = QStringLiteral("bt709");
    return picture;
}

} // namespace

// Each test with a _data slot is data-driven: QTest runs it once per row added in the _data slot
// and fetches the columns by name.
class tst_SegmentArguments : public QObject
{
    Q_OBJECT

private slots:
    void stillWithZoomMatchesTheWorkedExample();
    void videoFilter_data();
    void videoFilter();
    void eightBitSegments_data();
    void eightBitSegments();
    void onlyEightBitFootageUnderASimpleGradeConvertsOnce_data();
    void onlyEightBitFootageUnderASimpleGradeConvertsOnce();
    void deepSegmentsAreKeptInBT709_data();
    void deepSegmentsAreKeptInBT709();
    void anamorphicPicturesAreFramedAsShown_data();
    void anamorphicPicturesAreFramedAsShown();
    void effectiveGrade();
    void startTime_data();
    void startTime();
    void audioComesFromTheSourceOnlyForMoviesWithSound_data();
    void audioComesFromTheSourceOnlyForMoviesWithSound();
    void tinyStartTimesAreWrittenWithoutExponent();
    void sourcePictureHoldsTheLastPictureOnlyPastTheDeclaredPicture();
    void pieces_data();
    void pieces();
    void aStillZoomsOverEveryFrameOfItsSegment_data();
    void aStillZoomsOverEveryFrameOfItsSegment();
    void aPieceZoomsOnFromItsFirstFrameAndTheJoinRetimesIt();
    void aMoviesLaterPiecePicksItsFramesBeforeScalingThem();
    void aMoviesJoinTakesTheSoundFromTheSegmentsStart();
    void aSegmentsRunWritesItsChunkFromTheSameFrames();
    void soundApartFromThePictureIsPlacedByItsTimestamps_data();
    void soundApartFromThePictureIsPlacedByItsTimestamps();
};

// The zoom steps over every frame of the segment: 5.0 s at 30 fps is 150 frames, so z climbs by
// 0.1/150 per output frame and min caps it at 1.1 on the last one.
void tst_SegmentArguments::stillWithZoomMatchesTheWorkedExample()
{
    const ProcessingSettings settings; // fps 30, still zoom on
    const MediaAsset clip = still();
    const auto grade = SegmentArguments::effectiveGrade(clip, settings);
    const QString chain = SegmentArguments::videoFilter(clip, settings, 1920, 1080, 5.0, grade, QString(), inBT709());
    QCOMPARE(chain,
             QStringLiteral("scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080,setsar=1,"
                            "zoompan=z='min(1+0.1*on/150,1.1)':d=1:s=1920x1080:fps=30,"
                            "fps=30,settb=AVTB,setpts=PTS-STARTPTS,format=yuv444p16le"));

    // A still is read as a looping single-image input at the project frame rate, with the decoder
    // named explicitly, and is paired with a silent lavfi source on input 1.
    SegmentArguments::Input input;
    input.source = clip.path;
    input.still = true;
    input.decoder = QStringLiteral("mjpeg");
    input.sourceHasAudio = true; // a still never takes sound from its file
    // The chain is passed in unchanged as -vf. The picture is mapped from 0:V:0 and the sound from
    // the silent input 1, padded by apad and cut with -t at the segment length.
    const QStringList args = SegmentArguments::arguments(input, 30, chain, 5.0, QStringLiteral("/r/segment-0.mkv"));
    QCOMPARE(args,
             (QStringList{QStringLiteral("-loop"),
                          QStringLiteral("1"),
                          QStringLiteral("-framerate"),
                          QStringLiteral("30"),
                          QStringLiteral("-f"),
                          QStringLiteral("image2"),
                          QStringLiteral("-pattern_type"),
                          QStringLiteral("none"),
                          QStringLiteral("-c:v"),
                          QStringLiteral("mjpeg"),
                          QStringLiteral("-i"),
                          QStringLiteral("/m/photo.jpg"),
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=48000"),
                          QStringLiteral("-vf"),
                          chain,
                          QStringLiteral("-map"),
                          QStringLiteral("0:V:0"),
                          QStringLiteral("-map"),
                          QStringLiteral("1:a:0"),
                          QStringLiteral("-af"),
                          QStringLiteral("aresample=48000,aformat=channel_layouts=stereo,apad"),
                          QStringLiteral("-ac"),
                          QStringLiteral("2"),
                          QStringLiteral("-t"),
                          QStringLiteral("5.0")}
              + test::intermediateEncoding() + QStringList{QStringLiteral("/r/segment-0.mkv")}));
}

// Each row gives a clip, settings, frame width and segment duration, plus whether a look may
// apply, and the chain expected before the BT.601-to-BT.709 ending that videoFilter() appends to
// every row.
void tst_SegmentArguments::videoFilter_data()
{
    QTest::addColumn<MediaAsset>("clip");
    QTest::addColumn<ProcessingSettings>("settings");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("stylish");
    QTest::addColumn<QString>("expected");

    ProcessingSettings plain;
    // With no grade active nothing is inserted between the format step and the colour conversion,
    // even when a look is allowed.
    QTest::newRow("movie, neutral grade adds nothing after the format")
        << movie() << plain << 320 << 2.0 << true << baseMovieChain;

    // The scale target is the frame times the crop scale, made even: 1921×1.05 = 2017.05 gives
    // 2016 and 180×1.05 = 189 gives 188, while the crop keeps the requested 1921×180.
    MediaAsset zoomed = movie();
    zoomed.setCropScale(1.05);
    QTest::newRow("crop zoom, odd width made even")
        << zoomed << plain << 1921 << 2.0 << false
        << QStringLiteral("scale=2016:188:force_original_aspect_ratio=increase,crop=1921:180,setsar=1,"
                          "fps=30,settb=AVTB,setpts=PTS-STARTPTS,tpad=stop_mode=clone:stop=1,format=yuv444p16le");

    // 0.02 s at 30 fps is 0.6 of a frame; the zoom divisor is still 1, so the expression never
    // divides by zero.
    QTest::newRow("very short zooming still uses one frame")
        << still() << plain << 320 << 0.02 << false
        << QStringLiteral("scale=320:180:force_original_aspect_ratio=increase,crop=320:180,setsar=1,"
                          "zoompan=z='min(1+0.1*on/1,1.1)':d=1:s=320x180:fps=30,"
                          "fps=30,settb=AVTB,setpts=PTS-STARTPTS,format=yuv444p16le");

    // With still zoom off, a still chain is the plain framing and timing with no zoompan and no
    // tpad.
    ProcessingSettings noZoom;
    noZoom.stillZoom = false;
    QTest::newRow("still without zoom")
        << still() << noZoom << 320 << 2.0 << false
        << QStringLiteral("scale=320:180:force_original_aspect_ratio=increase,crop=320:180,setsar=1,"
                          "fps=30,settb=AVTB,setpts=PTS-STARTPTS,format=yuv444p16le");

    // A project grade set for all clips, with every stage the chain supports turned on, so that
    // their order is fixed by one expected string.
    ProcessingSettings graded;
    graded.setGradeToAll(true);
    graded.brightness = 0.1;
    graded.contrast = 1.2;
    graded.saturation = 0.9;
    graded.gamma = 1.0;
    graded.temperature = 0.2;
    graded.setContrastStretch(50);
    graded.setHighlightRecovery(50);
    graded.stylishLUT = QStringLiteral("/l/Teal: orange.cube");
    graded.lutStrength = 30;
    // eq takes the four values as given. The contrast stretch and highlight recovery of 50 appear
    // as the colorlevels bounds and curve points shown, and the warmth mixer comes last.
    const QString fullGrade = QStringLiteral(
                                  ",eq=brightness=0.1:contrast=1.2:saturation=0.9:gamma=1.0"
                                  ",colorlevels=rimin=0.04:gimin=0.04:bimin=0.04:rimax=0.96:gimax=0.96:bimax=0.96"
                                  ",curves=master='0/0 0.5/0.5 0.75/0.71 0.9/0.8200000000000001 1/0.89'"
                                  ",")
        + warmMixer(0.2);
    QTest::newRow("full project grade with look") << movie() << graded << 320 << 2.0 << true
                                                  << baseMovieChain + fullGrade
            + QStringLiteral(",split=2[base][look];[look]format=gbrpf32le,lut3d=file=/r/look.cube:"
                             "interp=tetrahedral[graded];"
                             "[base][graded]lut2=c0='x*0.7+y*0.3':c1='x*0.7+y*0.3':c2='x*0.7+y*0.3'");
    QTest::newRow("not stylish: no look") << movie() << graded << 320 << 2.0 << false << baseMovieChain + fullGrade;

    MediaAsset outro = movie();
    outro.role = ClipRole::outro;
    // An outro gets no grade, so neither the project grade nor the look appears even though both
    // are set.
    QTest::newRow("end clip is never graded") << outro << graded << 320 << 2.0 << true << baseMovieChain;
}

// Calls videoFilter() without a source picture, so the default description is used, which is
// untagged and 16-bit and therefore converted to BT.709 at the end.
void tst_SegmentArguments::videoFilter()
{
    QFETCH(MediaAsset, clip);
    QFETCH(ProcessingSettings, settings);
    QFETCH(int, width);
    QFETCH(double, duration);
    QFETCH(bool, stylish);
    QFETCH(QString, expected);

    const auto grade = SegmentArguments::effectiveGrade(clip, settings);
    // The look file is only named when appliesLook() agrees, matching how a caller would pass an
    // empty string otherwise.
    const QString look = SegmentArguments::appliesLook(grade, stylish) ? QStringLiteral("/r/look.cube") : QString();
    // The source says nothing of its picture: SD, so BT.601, which its 16-bit segment leaves in
    // BT.709 at the end of every chain.
    QCOMPARE(SegmentArguments::videoFilter(clip, settings, width, 180, duration, grade, look),
             expected
                 + QStringLiteral(",scale=in_color_matrix=bt601:in_range=tv:out_color_matrix=bt709:out_range=tv,"
                                  "format=yuv444p16le,setparams=colorspace=bt709:range=tv"));
}

// Rows for segments kept in the 8-bit pixel format: the chain still runs at 16 bits and ends in
// bgr0 via one Lanczos scaler that reads the BT.709 matrix.
void tst_SegmentArguments::eightBitSegments_data()
{
    QTest::addColumn<ProcessingSettings>("settings");
    QTest::addColumn<QSize>("delivered");
    QTest::addColumn<QString>("expected");
    // Whatever the grade, the chain runs at the depth it always had and ends in the R'G'B' the
    // film's titles are laid over, made by the same scaler settings.
    const QString toFilm = QStringLiteral(",scale=flags=lanczos:in_color_matrix=bt709:in_range=tv,format=bgr0");
    // No delivered size and a delivered size equal to the frame give the same ending: no resize is
    // added.
    QTest::newRow("ungraded") << ProcessingSettings() << QSize() << baseMovieChain + toFilm;
    QTest::newRow("delivered at its own size") << ProcessingSettings() << QSize(320, 180) << baseMovieChain + toFilm;
    // The title step scaled the deeper picture up and made it R'G'B' in one scaler.
    QTest::newRow("scaled up to the film's frame") << ProcessingSettings() << QSize(1280, 720)
                                                   << baseMovieChain
            + QStringLiteral(",scale=1280:720:flags=lanczos:in_color_matrix=bt709:in_range=tv,setsar=1,format=bgr0");
    ProcessingSettings warm;
    warm.setGradeToAll(true);
    warm.temperature = 0.2;
    // A grade that needs an R'G'B' stage goes back to BT.709 16-bit YUV and is tagged before the
    // shared 8-bit ending.
    QTest::newRow("graded") << warm << QSize()
                            << baseMovieChain + QStringLiteral(",") + warmMixer(0.2)
            + QStringLiteral(",scale=out_color_matrix=bt709,format=yuv444p16le,"
                             "setparams=colorspace=bt709")
            + toFilm;
    ProcessingSettings look = warm;
    look.stylishLUT = QStringLiteral("/l/look.cube");
    look.lutStrength = 40;
    // In the 8-bit path the look is mixed with blend rather than lut2: a strength of 40 gives
    // A*0.6+B*0.4, and the graded branch is converted back to BT.709 YUV before blending.
    QTest::newRow("graded with a look")
        << look << QSize()
        << baseMovieChain + QStringLiteral(",") + warmMixer(0.2)
            + QStringLiteral(
                ",split=2[base][look];[look]lut3d=file=/r/look.cube:"
                "interp=tetrahedral,scale=out_color_matrix=bt709[graded];[base][graded]blend=all_expr='A*0.6+B*0.4',"
                "scale=out_color_matrix=bt709,format=yuv444p16le,setparams=colorspace=bt709")
            + toFilm;
}

// Besides the chain, checks that arguments() writes the kept pixel format as the -pix_fmt value.
void tst_SegmentArguments::eightBitSegments()
{
    QFETCH(ProcessingSettings, settings);
    QFETCH(QSize, delivered);
    QFETCH(QString, expected);
    SegmentArguments::SourcePicture source;
    source.colourSpace = QStringLiteral("bt709");
    source.pixelFormat = SegmentArguments::eightBitPixelFormat;
    source.delivered = delivered;
    const MediaAsset clip = movie();
    const std::optional<ClipGrade> grade = SegmentArguments::effectiveGrade(clip, settings);
    const QString look = SegmentArguments::appliesLook(grade, true) ? QStringLiteral("/r/look.cube") : QString();
    const QString chain = SegmentArguments::videoFilter(clip, settings, 320, 180, 2.0, grade, look, source);
    QCOMPARE(chain, expected);
    SegmentArguments::Input input;
    input.source = QStringLiteral("/m/clip.mov");
    const QStringList arguments = SegmentArguments::arguments(input, 30, chain, 2.0, QStringLiteral("/r/segment-0.mkv"),
                                                              source.pixelFormat);
    // indexOf returns -1 when -pix_fmt is missing; at(0) then yields the first argument, and the
    // comparison fails instead of crashing.
    QCOMPARE(arguments.at(arguments.indexOf(QStringLiteral("-pix_fmt")) + 1), QStringLiteral("bgr0"));
}

// Each row names the probed pixel format and range, the format the segment is kept in, the
// delivered size, the warmth, the look strength and the legacy flag, and whether the chain
// converts once. Only the first two rows expect a single conversion.
void tst_SegmentArguments::onlyEightBitFootageUnderASimpleGradeConvertsOnce_data()
{
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("keptIn");
    QTest::addColumn<QSize>("delivered");
    QTest::addColumn<double>("warmth");
    QTest::addColumn<double>("lutStrength");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<bool>("once");
    const QString bgr0 = SegmentArguments::eightBitPixelFormat;
    const QString yuv420p = QStringLiteral("yuv420p");
    // Limited-range 8-bit 4:2:0 footage with only eq and a full-strength look is the base case
    // that converts once; every later row changes one thing from it.
    QTest::newRow("camera footage, eq and a full look")
        << yuv420p << QString() << bgr0 << QSize() << 0.0 << 100.0 << false << true;
    QTest::newRow("4:2:2 footage kept as the film's pixels")
        << QStringLiteral("yuv422p") << QStringLiteral("tv") << SegmentArguments::filmPixelFormat << QSize() << 0.0
        << 100.0 << false << true;
    // eq would read full-range samples as limited ones; the deeper copy makes them limited first.
    QTest::newRow("full range") << QStringLiteral("yuvj420p") << QStringLiteral("pc") << bgr0 << QSize() << 0.0 << 100.0
                                << false << false;
    // Deeper footage than 8 bits always goes through the 16-bit copy.
    QTest::newRow("10-bit footage") << QStringLiteral("yuv420p10le") << QString() << bgr0 << QSize() << 0.0 << 100.0
                                    << false << false;
    QTest::newRow("R'G'B' picture") << QStringLiteral("rgb24") << QString() << bgr0 << QSize() << 0.0 << 100.0 << false
                                    << false;
    // A segment kept at 16 bits has no single conversion to skip.
    QTest::newRow("kept at 16 bits") << yuv420p << QString() << SegmentArguments::deepPixelFormat << QSize() << 0.0
                                     << 100.0 << false << false;
    // A delivered size different from the frame needs the extra scale step, so the 16-bit path is
    // used.
    QTest::newRow("scaled up to the film's frame")
        << yuv420p << QString() << bgr0 << QSize(1280, 720) << 0.0 << 100.0 << false << false;
    // A warmth of 0.2 adds the channel mixer, an R'G'B' stage that rules out the single
    // conversion.
    QTest::newRow("an R'G'B' stage") << yuv420p << QString() << bgr0 << QSize() << 0.2 << 100.0 << false << false;
    // A look below full strength must be mixed with the original, which also rules it out.
    QTest::newRow("a mixed look") << yuv420p << QString() << bgr0 << QSize() << 0.0 << 40.0 << false << false;
    // The legacy flag keeps the old rendering whatever else the row allows.
    QTest::newRow("rendered as before") << yuv420p << QString() << bgr0 << QSize() << 0.0 << 100.0 << true << false;
}

// Builds the source picture from a probe first and then overrides the kept format, delivered size
// and legacy flag, so each row tests convertsOnce() on exactly its own combination.
void tst_SegmentArguments::onlyEightBitFootageUnderASimpleGradeConvertsOnce()
{
    QFETCH(QString, pixelFormat);
    QFETCH(QString, range);
    QFETCH(QString, keptIn);
    QFETCH(QSize, delivered);
    QFETCH(double, warmth);
    QFETCH(double, lutStrength);
    QFETCH(bool, legacy);
    QFETCH(bool, once);
    ProbeResult probe;
    probe.width = 320;
    probe.height = 180;
    probe.duration = 2;
    probe.pixelFormat = pixelFormat;
    probe.colourRange = range;
    probe.colourSpace = QStringLiteral("bt709");
    SegmentArguments::SourcePicture source = SegmentArguments::sourcePicture(probe, 2, 30);
    source.pixelFormat = keptIn;
    source.delivered = delivered;
    source.legacy = legacy;
    ClipGrade grade;
    grade.contrast = 1.1;
    grade.temperature = warmth;
    grade.stylishLUT = QStringLiteral("/l/look.cube");
    grade.lutStrength = lutStrength;
    const QString look = QStringLiteral("/r/look.cube");
    // convertsOnce() is the decision and videoFilter() must agree with it: converting once means
    // the deep pixel format name never appears in the chain.
    QCOMPARE(SegmentArguments::convertsOnce(source, grade, look), once);
    const QString chain = SegmentArguments::videoFilter(movie(), ProcessingSettings(), 320, 180, 2.0, grade, look,
                                                        source);
    QCOMPARE(!chain.contains(SegmentArguments::deepPixelFormat), once);
}

// Rows map the source colour space and kept pixel format to the expected end of the chain after
// baseMovieChain; an empty end means nothing is appended.
void tst_SegmentArguments::deepSegmentsAreKeptInBT709_data()
{
    QTest::addColumn<QString>("colourSpace");
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<QString>("end");
    // Segments are joined into one stream, read with one matrix: a 16-bit segment leaves in
    // BT.709, named and tagged.
    const QString deep = SegmentArguments::deepPixelFormat;
    // Builds the 16-bit conversion ending from the input matrix name: limited range in and out,
    // converted to BT.709, then tagged so later steps read it as BT.709.
    const auto toBT709 = [](const char *from) {
        return QStringLiteral(",scale=in_color_matrix=%1:in_range=tv:out_color_matrix=bt709:out_range=tv,"
                              "format=yuv444p16le,setparams=colorspace=bt709:range=tv")
            .arg(QLatin1String(from));
    };
    // Already BT.709: no conversion is added.
    QTest::newRow("BT.709 stays") << QStringLiteral("bt709") << deep << false << QString();
    // An empty colour space is read as BT.601.
    QTest::newRow("BT.601 (or untagged SD) is converted") << QString() << deep << false << toBT709("bt601");
    QTest::newRow("tagged BT.601") << QStringLiteral("smpte170m") << deep << false << toBT709("bt601");
    // The probe name bt2020nc maps to the scaler's bt2020 matrix.
    QTest::newRow("BT.2020") << QStringLiteral("bt2020nc") << deep << false << toBT709("bt2020");
    // A legacy picture stays in its own matrix, even as BT.2020.
    QTest::newRow("as before, in its own matrix") << QStringLiteral("bt2020nc") << deep << true << QString();
    // An 8-bit segment needs no matrix conversion because it leaves as bgr0; its scaler reads the
    // source matrix directly.
    QTest::newRow("8-bit: R'G'B', no matrix")
        << QStringLiteral("bt2020nc") << SegmentArguments::eightBitPixelFormat << false
        << QStringLiteral(",scale=flags=lanczos:in_color_matrix=bt2020:in_range=tv,format=bgr0");
}

void tst_SegmentArguments::deepSegmentsAreKeptInBT709()
{
    QFETCH(QString, colourSpace);
    QFETCH(QString, pixelFormat);
    QFETCH(bool, legacy);
    QFETCH(QString, end);
    SegmentArguments::SourcePicture source;
    source.colourSpace = colourSpace;
    source.pixelFormat = pixelFormat;
    source.legacy = legacy;
    QCOMPARE(
        SegmentArguments::videoFilter(movie(), ProcessingSettings(), 320, 180, 2.0, std::nullopt, QString(), source),
        baseMovieChain + end);
    // convertsToBT709() is true only when an ending is expected and the segment is kept at 16
    // bits, which excludes the 8-bit row that also appends an ending.
    QCOMPARE(SegmentArguments::convertsToBT709(source),
             !end.isEmpty() && pixelFormat == SegmentArguments::deepPixelFormat);
}

// Anamorphic footage is framed in the shape it is shown in: scaled to cover the frame with
// square pixels, then cropped, as square pixels always were.
void tst_SegmentArguments::anamorphicPicturesAreFramedAsShown_data()
{
    // Rows give the shown size of an anamorphic source, the crop scale, the output frame and the
    // framing the chain must start with.
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<double>("cropScale");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QString>("framing");
    QTest::newRow("PAL DV 16:9 into its own frame")
        << QSize(1024, 576) << 1.0 << QSize(1024, 576) << QStringLiteral("scale=1024:576,crop=1024:576,setsar=1");
    // Scaled to 768×576 to cover a 768×432 frame, then cropped to the frame.
    QTest::newRow("PAL DV 4:3 into 16:9: cropped top and bottom")
        << QSize(768, 576) << 1.0 << QSize(768, 432) << QStringLiteral("scale=768:576,crop=768:432,setsar=1");
    // Covering 1080×1920 from a 16:9 picture needs a height of 1920, so the width is
    // 1920×1920/1080 ≈ 3413.3, written as 3413.
    QTest::newRow("HDV into a vertical Short")
        << QSize(1920, 1080) << 1.0 << QSize(1080, 1920) << QStringLiteral("scale=3413:1920,crop=1080:1920,setsar=1");
    // A crop scale of 1.5 enlarges the covering size: 1024×1.5 = 1536 and 576×1.5 = 864.
    QTest::newRow("zoomed in by the crop")
        << QSize(1024, 576) << 1.5 << QSize(1024, 576) << QStringLiteral("scale=1536:864,crop=1024:576,setsar=1");
    // With no shown size, FFmpeg's force_original_aspect_ratio does the covering from the stored
    // size instead of an explicit scale.
    QTest::newRow("square pixels: as FFmpeg keeps the stored shape")
        << QSize() << 1.0 << QSize(1024, 576)
        << QStringLiteral("scale=1024:576:force_original_aspect_ratio=increase,crop=1024:576,setsar=1");
}

// Checks only the start of the chain, since the colour and timing steps after the framing are
// covered by other tests.
void tst_SegmentArguments::anamorphicPicturesAreFramedAsShown()
{
    QFETCH(QSize, shown);
    QFETCH(double, cropScale);
    QFETCH(QSize, frame);
    QFETCH(QString, framing);
    MediaAsset clip = movie();
    clip.setCropScale(cropScale);
    SegmentArguments::SourcePicture source = inBT709();
    source.anamorphic = shown;
    const QString chain = SegmentArguments::videoFilter(clip, ProcessingSettings(), frame.width(), frame.height(), 2.0,
                                                        std::nullopt, QString(), source);
    QVERIFY2(chain.startsWith(framing + QLatin1Char(',')), qPrintable(chain));

    // The second half checks sourcePicture(): a non-square pixel aspect yields a valid shown size,
    // and a 1:1 aspect leaves it invalid, which selects the square-pixel framing above.
    ProbeResult probe;
    probe.width = 1024;
    probe.height = 576;
    probe.pixelAspectNumerator = 64;
    probe.pixelAspectDenominator = 45;
    QCOMPARE(SegmentArguments::sourcePicture(probe, 1, 30).anamorphic, QSize(1024, 576));
    probe.pixelAspectNumerator = probe.pixelAspectDenominator = 1;
    QVERIFY(!SegmentArguments::sourcePicture(probe, 1, 30).anamorphic.isValid());
}

// Checks how effectiveGrade() chooses a grade and how appliesLook() gates the look.
void tst_SegmentArguments::effectiveGrade()
{
    ProcessingSettings settings;
    settings.saturation = 1.4;
    MediaAsset clip = movie();
    ClipGrade own;
    own.contrast = 1.3;
    own.stylishLUT = QStringLiteral("/l/a.cube");

    // A clip with no grade of its own gets a default ClipGrade, not nullopt, even though the
    // settings change saturation: the project grade only applies when set for all.
    QCOMPARE(SegmentArguments::effectiveGrade(clip, settings), std::optional<ClipGrade>(ClipGrade()));
    clip.grade = own;
    // Once the clip has its own grade, that grade is returned as it is.
    QCOMPARE(SegmentArguments::effectiveGrade(clip, settings), std::optional<ClipGrade>(own));
    settings.setGradeToAll(true);
    // With the grade set to all, the settings replace the clip's own grade.
    QCOMPARE(SegmentArguments::effectiveGrade(clip, settings),
             std::optional<ClipGrade>(ClipGrade::fromSettings(settings)));
    clip.role = ClipRole::outro;
    // An outro gets nullopt whatever the settings say.
    QVERIFY(!SegmentArguments::effectiveGrade(clip, settings));

    // A look applies only when a look file is set, the caller allows it and the strength is above
    // zero; a missing grade never applies one.
    QVERIFY(SegmentArguments::appliesLook(own, true));
    QVERIFY(!SegmentArguments::appliesLook(own, false));
    own.lutStrength = 0;
    QVERIFY(!SegmentArguments::appliesLook(own, true));
    QVERIFY(!SegmentArguments::appliesLook(std::nullopt, true));
    // Checks the exact name lookFileName() returns for this path, including the trailing dot.
    QCOMPARE(SegmentArguments::lookFileName(QStringLiteral("/l/Film Look")), QStringLiteral("look."));
}

// Rows give the clip's selection bounds, the probed file duration, the segment duration and
// whether the segment is the tail, with the expected seek time.
void tst_SegmentArguments::startTime_data()
{
    QTest::addColumn<std::optional<double>>("clipStart");
    QTest::addColumn<std::optional<double>>("clipEnd");
    QTest::addColumn<double>("fileDuration");
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("tail");
    QTest::addColumn<double>("expected");

    // The head starts at the selection start: 2.0.
    QTest::newRow("head takes the selection start")
        << std::optional<double>(2.0) << std::optional<double>(8.0) << 10.0 << 3.0 << false << 2.0;
    // The tail ends at the selection end: 8.0 − 3.0 = 5.0.
    QTest::newRow("tail ends at the selection end")
        << std::optional<double>(2.0) << std::optional<double>(8.0) << 10.0 << 3.0 << true << 5.0;
    // With no selection the tail ends at the probed file length, not the stored 10 s: 6.0 − 3.0 =
    // 3.0.
    QTest::newRow("tail of a file shorter than its selection")
        << std::optional<double>() << std::optional<double>() << 6.0 << 3.0 << true << 3.0;
    // 4.0 − 3.0 = 1.0 would start before the selection, so the start is clamped to 2.0.
    QTest::newRow("tail never starts before the selection")
        << std::optional<double>(2.0) << std::optional<double>(4.0) << 10.0 << 3.0 << true << 2.0;
}

void tst_SegmentArguments::startTime()
{
    QFETCH(std::optional<double>, clipStart);
    QFETCH(std::optional<double>, clipEnd);
    QFETCH(double, fileDuration);
    QFETCH(double, duration);
    QFETCH(bool, tail);
    QFETCH(double, expected);

    MediaAsset clip = movie(10); // the stored length; the file may have been shortened since
    clip.clipStart = clipStart;
    clip.clipEnd = clipEnd;
    QCOMPARE(SegmentArguments::startTime(clip, ProcessingSettings(), fileDuration, duration, tail), expected);
}

// Rows pair a still or movie with whether its file has sound, and give the audio map expected
// after the picture map.
void tst_SegmentArguments::audioComesFromTheSourceOnlyForMoviesWithSound_data()
{
    QTest::addColumn<bool>("still");
    QTest::addColumn<bool>("hasAudio");
    QTest::addColumn<QString>("map");
    QTest::newRow("movie with sound") << false << true << QStringLiteral("0:a:0");
    QTest::newRow("silent movie") << false << false << QStringLiteral("1:a:0");
    // A still is mapped to the silent input even if its file has sound, as the first test sets.
    QTest::newRow("still") << true << false << QStringLiteral("1:a:0");
}

void tst_SegmentArguments::audioComesFromTheSourceOnlyForMoviesWithSound()
{
    QFETCH(bool, still);
    QFETCH(bool, hasAudio);
    QFETCH(QString, map);
    SegmentArguments::Input input;
    input.source = QStringLiteral("/m/x");
    input.still = still;
    input.sourceHasAudio = hasAudio;
    const QStringList args = SegmentArguments::arguments(input, 25, QStringLiteral("null"), 2.0,
                                                         QStringLiteral("/r/s.mkv"));
    // The audio map sits two places after "0:V:0", after the second -map.
    QCOMPARE(args.at(args.indexOf(QStringLiteral("0:V:0")) + 2), map);
    // A movie is seeked with -ss, while a still is looped instead and never seeked.
    QCOMPARE(args.contains(QStringLiteral("-ss")), !still);
    QCOMPARE(args.contains(QStringLiteral("-loop")), still);
}

// Checks that arguments() writes a very small seek time in plain decimal notation.
void tst_SegmentArguments::tinyStartTimesAreWrittenWithoutExponent()
{
    MediaAsset clip = movie(10);
    clip.clipEnd = 1.000008;
    // For a tail ending at 1.000008 with a length of 1.0, the start is about 8e-6, which general
    // number formatting would write with an exponent.
    const double start = SegmentArguments::startTime(clip, ProcessingSettings(), 10, 1.0, true);
    SegmentArguments::Input input;
    input.source = clip.path;
    input.start = start;
    const QStringList args = SegmentArguments::arguments(input, 30, QStringLiteral("null"), 1.0,
                                                         QStringLiteral("/r/s.mkv"));
    const QString text = args.at(args.indexOf(QStringLiteral("-ss")) + 1);
    QVERIFY2(!text.contains(QLatin1Char('e')), qPrintable(text));
    // The plain text must still read back to exactly the same double, so no precision is lost.
    QCOMPARE(text.toDouble(), start);
}

// A file cut short ends early and its segment stays short; a clip whose length was measured by its
// sound before (an older import) still holds its last picture over the time past the picture.
void tst_SegmentArguments::sourcePictureHoldsTheLastPictureOnlyPastTheDeclaredPicture()
{
    // heldFrames is how many frames the tpad step clones at the end, counting the one clone always
    // added.
    ProbeResult probe;
    probe.duration = 2.0;
    // A segment no longer than the probed picture holds only the one clone.
    QCOMPARE(SegmentArguments::sourcePicture(probe, 2.0, 30).heldFrames, 1);
    QCOMPARE(SegmentArguments::sourcePicture(probe, 1.0, 30).heldFrames, 1);
    // Three seconds over a 2-second picture at 30 fps: 1 + (3 − 2) × 30 = 31.
    QCOMPARE(SegmentArguments::sourcePicture(probe, 3.0, 30).heldFrames, 31);
    // With no probed duration there is nothing to extend past, so it stays at 1.
    QCOMPARE(SegmentArguments::sourcePicture(ProbeResult(), 3.0, 30).heldFrames, 1);

    // A BT.2020 PQ interlaced probe: the conversion deinterlaces first, with parity bff for field
    // order bb, then converts with zscale, and the result is described as BT.709.
    probe.colourSpace = QStringLiteral("bt2020nc");
    probe.colourTransfer = QStringLiteral("smpte2084");
    probe.fieldOrder = QStringLiteral("bb");
    const SegmentArguments::SourcePicture picture = SegmentArguments::sourcePicture(probe, 2.0, 30);
    QCOMPARE(picture.colourSpace, QStringLiteral("bt709"));
    QVERIFY2(picture.conversion.startsWith(QStringLiteral("bwdif=mode=send_frame:parity=bff:deint=all,zscale=tin="
                                                          "smpte2084:min=bt2020nc:pin=bt2020:rin=limited")),
             qPrintable(picture.conversion));
    const QString chain = SegmentArguments::videoFilter(movie(), ProcessingSettings(), 320, 180, 2.0, std::nullopt,
                                                        QString(), picture);
    // The conversion runs before the framing, so scaling works on the converted, deinterlaced
    // picture.
    QVERIFY(chain.startsWith(picture.conversion + QStringLiteral(",scale=320:180:")));
}

// Rows give a segment's frame count, the frame rate and the most pieces allowed, with the expected
// piece lengths.
void tst_SegmentArguments::pieces_data()
{
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("atMost");
    QTest::addColumn<QList<qint64>>("lengths");
    QTest::newRow("even") << qint64(60) << 30 << 3 << QList<qint64>{20, 20, 20};
    QTest::newRow("the rest goes to the last") << qint64(61) << 30 << 3 << QList<qint64>{20, 20, 21};
    // 45 frames over 4 pieces would be 11.25 frames, under half a second (15 frames at 30 fps), so
    // only 3 pieces of 15 are made.
    QTest::newRow("no piece under half a second") << qint64(45) << 30 << 4 << QList<qint64>{15, 15, 15};
    // 20 frames cannot make two pieces of at least 15, so there is one.
    QTest::newRow("too short to share") << qint64(20) << 30 << 4 << QList<qint64>{20};
    QTest::newRow("one asked for") << qint64(90) << 30 << 1 << QList<qint64>{90};
    // Asking for zero pieces still gives one piece holding every frame.
    QTest::newRow("none asked for") << qint64(90) << 30 << 0 << QList<qint64>{90};
    // At 1 fps half a second is under one frame, so each of the 3 frames can be its own piece,
    // even though 4 were allowed.
    QTest::newRow("one frame a second") << qint64(3) << 1 << 4 << QList<qint64>{1, 1, 1};
}

// Besides the lengths, checks that the pieces tile the segment: each starts where the previous
// ended, and together they cover every frame.
void tst_SegmentArguments::pieces()
{
    QFETCH(qint64, frames);
    QFETCH(int, fps);
    QFETCH(int, atMost);
    QFETCH(QList<qint64>, lengths);
    const QList<SegmentArguments::Piece> pieces = SegmentArguments::pieces(frames, fps, atMost);
    QList<qint64> found;
    qint64 next = 0;
    for (const SegmentArguments::Piece &piece : pieces) {
        QCOMPARE(piece.firstFrame, next); // in order, none missing, none twice
        next += piece.frames;
        found.append(piece.frames);
    }
    QCOMPARE(found, lengths);
    QCOMPARE(next, frames);
}

// Uses frame counts at rates that do not divide them evenly, so that converting frames to seconds
// and back is inexact.
void tst_SegmentArguments::aStillZoomsOverEveryFrameOfItsSegment_data()
{
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<int>("fps");
    // Lengths that rates do not divide evenly, so that their seconds are never exact.
    for (const int fps : {24, 25, 30, 50, 60}) {
        for (const qint64 frames : {7, 29, 1001})
            QTest::addRow("%lld frames at %d fps", frames, fps) << frames << fps;
    }
}

// A zooming still of n frames zooms by a tenth of its size over those n frames, one step a frame:
// at 25 fps a still of 29 frames lasts 1.16 s, which times 25 is 28.999999999999996, and counted
// by dropping the fraction it zoomed in 28 steps, ending at full zoom a frame early.
void tst_SegmentArguments::aStillZoomsOverEveryFrameOfItsSegment()
{
    QFETCH(qint64, frames);
    QFETCH(int, fps);
    ProcessingSettings settings;
    settings.fps = fps;
    const MediaAsset clip = still();
    const auto grade = SegmentArguments::effectiveGrade(clip, settings);
    // The duration is passed as FrameRate seconds, and the chain's zoom divisor must still be the
    // exact frame count the row started with.
    const QString chain = SegmentArguments::videoFilter(clip, settings, 1920, 1080, FrameRate(fps).secondsOf(frames),
                                                        grade, QString(), {});
    const QString zoom =
        QStringLiteral("zoompan=z='min(1+0.1*on/%1,1.1)':d=1:s=1920x1080:fps=%2,").arg(frames).arg(fps);
    QVERIFY2(chain.contains(zoom), qPrintable(chain));
}

void tst_SegmentArguments::aPieceZoomsOnFromItsFirstFrameAndTheJoinRetimesIt()
{
    const ProcessingSettings settings;
    const MediaAsset clip = still();
    const auto grade = SegmentArguments::effectiveGrade(clip, settings);
    // The last argument is the piece's first frame within the segment: 40.
    const QString chain = SegmentArguments::videoFilter(clip, settings, 1920, 1080, 5.0, grade, QString(), {}, 40);
    // The zoom counts from the segment's start, so the piece's frame number is offset by 40 and
    // the zoom continues where the previous piece stopped.
    QVERIFY2(chain.contains(QStringLiteral("zoompan=z='min(1+0.1*(on+40)/150,1.1)'")), qPrintable(chain));

    SegmentArguments::Input input;
    input.source = clip.path;
    input.still = true;
    // A piece writes a fixed number of frames, here 50, with no sound, in the given pixel format.
    const QStringList piece = SegmentArguments::pieceArguments(input, 30, chain, 50, QStringLiteral("/r/p.mkv"),
                                                               SegmentArguments::eightBitPixelFormat);
    QCOMPARE(piece.at(piece.indexOf(QStringLiteral("-frames:v")) + 1), QStringLiteral("50"));
    QVERIFY(piece.contains(QStringLiteral("-an")));
    QCOMPARE(piece.at(piece.indexOf(QStringLiteral("-pix_fmt")) + 1), QStringLiteral("bgr0"));

    // The join reads the list of pieces, copies the video without re-encoding, and takes the sound
    // from the silent source for a still.
    const QStringList join = SegmentArguments::joinArguments(QStringLiteral("/r/pieces.txt"), input, 25, 125, 5.0,
                                                             QStringLiteral("/r/segment-0.partial.mkv"));
    QVERIFY(join.contains(QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=48000")));
    QCOMPARE(join.at(join.indexOf(QStringLiteral("-frames:v")) + 1), QStringLiteral("125"));
    QCOMPARE(join.at(join.indexOf(QStringLiteral("-c:v")) + 1), QStringLiteral("copy"));
    // The bitstream filter renumbers timestamps from the frame count at the join's rate, 25 fps
    // here, so pieces encoded separately play back as one run; 125 frames at 25 fps is 5.0 s,
    // matching -t.
    QCOMPARE(join.at(join.indexOf(QStringLiteral("-bsf:v")) + 1), QStringLiteral("setts=ts=round(N/(TB*25))"));
    QCOMPARE(join.at(join.indexOf(QStringLiteral("-t")) + 1), QStringLiteral("5.0"));
    QCOMPARE(join.constLast(), QStringLiteral("/r/segment-0.partial.mkv"));
}

// A later piece of a movie is cut out before scaling, so it only scales the frames it writes.
void tst_SegmentArguments::aMoviesLaterPiecePicksItsFramesBeforeScalingThem()
{
    const ProcessingSettings settings;
    const MediaAsset clip = movie();
    const QString whole = SegmentArguments::videoFilter(clip, settings, 1920, 1080, 4.0, std::nullopt, QString());
    const QString first = SegmentArguments::videoFilter(clip, settings, 1920, 1080, 4.0, std::nullopt, QString(), {},
                                                        0);
    const QString later = SegmentArguments::videoFilter(clip, settings, 1920, 1080, 4.0, std::nullopt, QString(), {},
                                                        40);
    // Passing first frame 0 is the same as passing no first frame.
    QCOMPARE(first, whole);
    // Timing and hold come first, then trim drops the 40 earlier frames and timestamps restart at
    // zero before the framing.
    QVERIFY2(later.startsWith(QStringLiteral("fps=30,settb=AVTB,setpts=PTS-STARTPTS,tpad=stop_mode=clone:stop=1,"
                                             "trim=start_frame=40,setpts=PTS-STARTPTS,scale=1920:1080:")),
             qPrintable(later));
    // Everything after the timing and framing is the same chain.
    const QString tail = whole.mid(whole.indexOf(QStringLiteral(",format=")));
    QVERIFY2(later.endsWith(tail), qPrintable(later));
}

// Pieces of a movie carry no sound; the join reads the sound from the source itself, as a single
// run would.
void tst_SegmentArguments::aMoviesJoinTakesTheSoundFromTheSegmentsStart()
{
    SegmentArguments::Input input;
    input.source = QStringLiteral("/m/clip.mov");
    input.start = 2.5;
    input.sourceHasAudio = true;
    const QStringList piece = SegmentArguments::pieceArguments(
        input, 30, QStringLiteral("null"), 40, QStringLiteral("/r/p.mkv"), SegmentArguments::eightBitPixelFormat);
    // A piece seeks the source to the segment's start before opening it, with -ss placed before
    // -i.
    QCOMPARE(piece.mid(0, 4), (QStringList{"-ss", "2.5", "-i", "/m/clip.mov"}));
    QVERIFY(piece.contains(QStringLiteral("-an")));

    const QStringList join = SegmentArguments::joinArguments(QStringLiteral("/r/pieces.txt"), input, 30, 120, 4.0,
                                                             QStringLiteral("/r/segment-1.partial.mkv"));
    const QStringList whole = SegmentArguments::arguments(input, 30, QStringLiteral("null"), 4.0,
                                                          QStringLiteral("/r/segment-1.partial.mkv"));
    // The sound the same input and the same filters give a segment made in one run.
    const qsizetype second = join.indexOf(QStringLiteral("-ss"));
    QVERIFY(second > 0);
    QCOMPARE(join.mid(second, 4), whole.mid(0, 4));
    // Finds the second -map by searching after the first one, then checks it points at input 1,
    // the source.
    QCOMPARE(join.at(join.indexOf(QStringLiteral("-map"), join.indexOf(QStringLiteral("-map")) + 1) + 1),
             QStringLiteral("1:a:0"));
    QCOMPARE(join.at(join.indexOf(QStringLiteral("-af")) + 1), whole.at(whole.indexOf(QStringLiteral("-af")) + 1));
    // A source with sound needs no silent input in the join.
    QVERIFY(!join.contains(QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=48000")));

    // Without sound in the source, the join reads the silent source instead and never seeks.
    input.sourceHasAudio = false;
    const QStringList silent = SegmentArguments::joinArguments(QStringLiteral("/r/pieces.txt"), input, 30, 120, 4.0,
                                                               QStringLiteral("/r/segment-1.partial.mkv"));
    QVERIFY(silent.contains(QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=48000")));
    QVERIFY(!silent.contains(QStringLiteral("-ss")));
}

// A clip rendered anyway in one run gives its chunk from the frames its chain filtered for the
// segment: one decode and one filter pass, the chunk's graph on one branch of the picture, the same
// sound in both.
void tst_SegmentArguments::aSegmentsRunWritesItsChunkFromTheSameFrames()
{
    // When one run writes both the segment and the chunk, the decoded picture is filtered once and
    // split, and both outputs get the same sound options.
    SegmentArguments::Input input;
    input.source = QStringLiteral("/m/clip.mov");
    input.start = 1.0;
    input.sourceHasAudio = true;
    SegmentArguments::ChunkOutput chunk;
    // The chunk graph reads the [picture] branch and overlays the titles; the titles are input 2,
    // after the source and the silent input.
    chunk.picture = QStringLiteral("[picture]settb=1/30,scale=320:180:flags=lanczos,setsar=1[framed];[framed][2:v]"
                                   "overlay[v]");
    chunk.titles = {QStringLiteral("-framerate"), QStringLiteral("30"), QStringLiteral("-i"),
                    QStringLiteral("/r/titles.png")};
    chunk.encoder = {QStringLiteral("-c:v"), QStringLiteral("libx264")};
    chunk.path = QStringLiteral("/r/chunk-3.partial.mkv");
    const QStringList sound{
        QStringLiteral("-map"), QStringLiteral("0:a:0"),
        QStringLiteral("-af"),  QStringLiteral("aresample=48000,aformat=channel_layouts=stereo,apad"),
        QStringLiteral("-ac"),  QStringLiteral("2"),
        QStringLiteral("-t"),   QStringLiteral("2.0")};
    const QStringList both = SegmentArguments::arguments(input, 30, QStringLiteral("CHAIN"), 2.0,
                                                         QStringLiteral("/r/segment-3.partial.mkv"),
                                                         SegmentArguments::eightBitPixelFormat, chunk);
    // The inputs come first in order: the seeked source, the silent lavfi source, then the titles.
    QStringList expected{QStringLiteral("-ss"), QStringLiteral("1.0"),
                         QStringLiteral("-i"),  QStringLiteral("/m/clip.mov"),
                         QStringLiteral("-f"),  QStringLiteral("lavfi"),
                         QStringLiteral("-i"),  QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=48000")};
    // The segment output gets the lossless video arguments for the kept pixel format, with 24-bit
    // PCM sound and its path; the chunk output follows with its own map, the same sound, its
    // encoder and its path.
    expected << chunk.titles << QStringLiteral("-filter_complex")
             << QStringLiteral("[0:V:0]CHAIN,split=2[segment][picture];") + chunk.picture << QStringLiteral("-map")
             << QStringLiteral("[segment]") << sound
             << Pipeline::losslessVideoArguments(SegmentArguments::eightBitPixelFormat) << QStringLiteral("-c:a")
             << QStringLiteral("pcm_s24le") << QStringLiteral("/r/segment-3.partial.mkv") << QStringLiteral("-map")
             << QStringLiteral("[v]") << sound << chunk.encoder << QStringLiteral("-c:a") << QStringLiteral("pcm_s24le")
             << chunk.path;
    QCOMPARE(both, expected);
}

// Rows give the probed file start, picture start and sound offset, whether there is sound, the
// expected seek and the origin where both streams are taken back to zero.
void tst_SegmentArguments::soundApartFromThePictureIsPlacedByItsTimestamps_data()
{
    QTest::addColumn<double>("fileStart");
    QTest::addColumn<double>("pictureStart");
    QTest::addColumn<double>("soundOffset");
    QTest::addColumn<bool>("hasAudio");
    QTest::addColumn<QString>("seek");
    QTest::addColumn<QString>("origin"); // the segment's start in the file's clock; empty: not placed
    // Only the sound is late, so the seek stays at the segment start, 2.5, and the origin equals
    // it because the file clock starts at 0.
    QTest::newRow("sound late") << 0.0 << 0.0 << 0.478 << true << QStringLiteral("2.5") << QStringLiteral("2.5");
    // The seek counts from the first picture: 2.5 + 0.3 = 2.8.
    QTest::newRow("picture late: the seek counts from it")
        << 0.0 << 0.3 << -0.3 << true << QStringLiteral("2.8") << QStringLiteral("2.8");
    // A file clock that starts at 1.4 moves the origin to 1.4 + 2.5 = 3.9, while the seek stays
    // 2.5.
    QTest::newRow("MPEG-TS clock") << 1.4 << 0.0 << 0.478 << true << QStringLiteral("2.5") << QStringLiteral("3.9");
    // With no offset nothing is placed, and the arguments keep their plain form.
    QTest::newRow("together: as it always was") << 0.0 << 0.0 << 0.0 << true << QStringLiteral("2.5") << QString();
    // A source without sound is never placed, even with a picture start.
    QTest::newRow("no sound: as it always was") << 0.0 << 0.3 << 0.0 << false << QStringLiteral("2.5") << QString();
}

// A source whose sound does not start with its first picture: every run that reads it (the
// segment's, its pieces', their join, the sound read ahead for the mix) reads it in its own clock,
// seeks from the first picture and takes both streams back to the segment's start, where the
// sound is placed by its timestamps. Every other source's arguments stay as they were.
void tst_SegmentArguments::soundApartFromThePictureIsPlacedByItsTimestamps()
{
    QFETCH(double, fileStart);
    QFETCH(double, pictureStart);
    QFETCH(double, soundOffset);
    QFETCH(bool, hasAudio);
    QFETCH(QString, seek);
    QFETCH(QString, origin);
    ProbeResult probe;
    probe.hasAudio = hasAudio;
    probe.fileStart = fileStart;
    probe.pictureStart = pictureStart;
    probe.soundOffset = soundOffset;
    SegmentArguments::Input input;
    input.source = QStringLiteral("/m/clip.mov");
    input.start = 2.5;
    input.sourceHasAudio = hasAudio;
    // placeSound() must run before any argument list is built, since every list below reads the
    // placement from the input.
    input.placeSound(probe);
    // A placed source keeps the file's timestamps with -copyts, shifts both streams back by the
    // origin, and resamples sound with async so gaps are filled from its timestamps.
    const bool placed = !origin.isEmpty();
    const QStringList clock = placed ? QStringList{QStringLiteral("-copyts")} : QStringList();
    const QStringList seeking = clock + QStringList{QStringLiteral("-ss"), seek};
    const QString sound = placed ? QStringLiteral("asetpts=PTS-%1/TB,aresample=48000:async=1:first_pts=0,aformat="
                                                  "channel_layouts=stereo,apad")
                                       .arg(origin)
                                 : QStringLiteral("aresample=48000,aformat=channel_layouts=stereo,apad");
    const QString picture = placed ? QStringLiteral("setpts=PTS-%1/TB,null").arg(origin) : QStringLiteral("null");

    const QStringList whole = SegmentArguments::arguments(input, 30, QStringLiteral("null"), 4.0,
                                                          QStringLiteral("/r/segment-1.partial.mkv"));
    // Every run that reads the source starts with the same clock and seek options.
    QCOMPARE(whole.mid(0, seeking.size()), seeking);
    QCOMPARE(whole.at(whole.indexOf(QStringLiteral("-vf")) + 1), picture);
    QCOMPARE(whole.at(whole.indexOf(QStringLiteral("-af")) + 1), sound);
    const QStringList piece = SegmentArguments::pieceArguments(
        input, 30, QStringLiteral("null"), 40, QStringLiteral("/r/p.mkv"), SegmentArguments::eightBitPixelFormat);
    QCOMPARE(piece.mid(0, seeking.size()), seeking);
    QCOMPARE(piece.at(piece.indexOf(QStringLiteral("-vf")) + 1), picture);
    const QStringList join = SegmentArguments::joinArguments(QStringLiteral("/r/pieces.txt"), input, 30, 120, 4.0,
                                                             QStringLiteral("/r/segment-1.partial.mkv"));
    // The join opens the list of pieces before it seeks the source, so only the clock option is at
    // its start.
    QCOMPARE(join.mid(0, clock.size()), clock);
    QCOMPARE(join.at(join.indexOf(QStringLiteral("-af")) + 1), sound);
    // The sound read ahead for the mix takes a list of inputs, lengths and paths, and gets the
    // same sound filter as the segment.
    const QStringList alone = SegmentArguments::soundOnlyArguments({{input, 4.0, QStringLiteral("/r/sound-1.mkv")}});
    QCOMPARE(alone.at(alone.indexOf(QStringLiteral("-af")) + 1), sound);
    // Without sound, the join and sound-only reads are not checked for a seek.
    if (hasAudio) {
        QCOMPARE(join.mid(join.indexOf(QStringLiteral("-ss")), 2), seeking.mid(clock.size()));
        QCOMPARE(alone.mid(0, seeking.size()), seeking);
    }

    // Read ahead beside a placed source, in its clock, another source's sound starts with its
    // first sample, as it does in a run of its own.
    SegmentArguments::Input together;
    together.source = QStringLiteral("/m/other.mov");
    together.start = 1.0;
    together.sourceHasAudio = true;
    const QStringList both = SegmentArguments::soundOnlyArguments(
        {{input, 4.0, QStringLiteral("/r/sound-1.mkv")}, {together, 2.0, QStringLiteral("/r/sound-2.mkv")}});
    // With one placed source among several, the whole read keeps -copyts.
    QCOMPARE(both.mid(0, clock.size()), clock);
    // The other source's sound is reset to start at zero under the shared clock, and only when the
    // clock is kept; otherwise its filter is the plain one.
    QCOMPARE(both.at(both.lastIndexOf(QStringLiteral("-af")) + 1),
             (placed ? QStringLiteral("asetpts=PTS-STARTPTS,") : QString())
                 + QStringLiteral("aresample=48000,aformat=channel_layouts=stereo,apad"));
}

// Runs the tests without a GUI application object, which these string checks do not need.
QTEST_GUILESS_MAIN(tst_SegmentArguments)
#include "tst_SegmentArguments.moc"
