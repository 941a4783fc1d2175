/*
 * Generates the media a test needs by running ffmpeg, caching each result under its name in one
 * folder, so the first call builds a file and later calls return its path. Most accessors assemble
 * ffmpeg arguments and hand them to generate, which writes under a temporary name and renames only
 * on success. Some build on others (stillAs on still, portraitClip on clip, truncatedClip on clip
 * through a fast-start copy), and lut, clipWithCoverFirst, exifTurnedPhoto and truncatedClip write
 * or rework bytes themselves. An empty string means failure, and each accessor passes an empty
 * input up as empty. The folder is the only state, kept in the files left there.
 */
#include "support/MediaFixtures.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtDebug>

#include <utility>

namespace kinoloom::test {

namespace {

QString testSource()
{
    // Every synthetic picture shares the class's width, height, rate and duration, so the clips
    // agree with one another.
    return QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
        .arg(MediaFixtures::width)
        .arg(MediaFixtures::height)
        .arg(MediaFixtures::fps)
        .arg(MediaFixtures::duration);
}

QString sineSource()
{
    return QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(MediaFixtures::duration);
}

QStringList h264()
{
    // yuv420p is asked for explicitly, since testsrc2 on its own need not yield a 4:2:0 picture.
    return {QStringLiteral("-c:v"),      QStringLiteral("libx264"),  QStringLiteral("-preset"),
            QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
}

// An SDR BT.709 R'G'B' picture as a phone's HDR in BT.2020 with `transfer` ("arib-std-b67",
// "smpte2084"), 10-bit 4:2:0: through linear light, with SDR white at HDR reference white (75 %
// HLG, 203 cd/m² PQ; ITU-R BT.2408).
QString hdrFromSdr(const QString &transfer)
{
    // Two zscale passes via 32-bit float R'G'B': the first undoes the BT.709 transfer to linear
    // light, the second applies the HDR transfer and BT.2020 primaries and codes as limited-range
    // non-constant-luminance YUV; npl=203 on both sets the nominal peak the comment above names.
    return QStringLiteral("zscale=tin=bt709:pin=bt709:min=gbr:rin=full:t=linear:p=bt709:m=gbr:r=full:npl=203,"
                          "format=gbrpf32le,zscale=tin=linear:pin=bt709:min=gbr:rin=full:t=%1:p=bt2020:m=bt2020nc:"
                          "r=limited:npl=203,format=yuv420p10le")
        .arg(transfer);
}

// 10-bit HEVC in BT.2020 at limited range with `transfer`, tagged so; `quality` goes to x265
// ("lossless=1", "crf=14").
QStringList hevc10(const QString &transfer, const QString &quality)
{
    return {QStringLiteral("-c:v"),
            QStringLiteral("libx265"),
            QStringLiteral("-preset"),
            QStringLiteral("ultrafast"),
            QStringLiteral("-x265-params"),
            QStringLiteral("log-level=error:") + quality,
            QStringLiteral("-colorspace"),
            QStringLiteral("bt2020nc"),
            QStringLiteral("-color_primaries"),
            QStringLiteral("bt2020"),
            QStringLiteral("-color_trc"),
            transfer,
            QStringLiteral("-color_range"),
            QStringLiteral("tv")};
}

} // namespace

MediaFixtures::MediaFixtures(QString folder)
    : m_folder(QDir(folder).absolutePath())
{
}

QString MediaFixtures::generate(const QString &name, const QStringList &arguments, bool toStream) const
{
    // The name is also the cache key: any existing file under it is returned unchecked, so
    // changing what an accessor makes requires a new name or a fresh folder.
    const QString path = QDir(m_folder).filePath(name);
    if (QFileInfo::exists(path))
        return path;
    // Written under a temporary name, so a failed run never leaves a file that looks finished.
    const QString partial = QDir(m_folder).filePath(QStringLiteral("partial-") + name);
    // -y lets ffmpeg overwrite a leftover partial file instead of stopping to ask.
    QStringList all{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")};
    all += arguments;
    // With "-" as output, ffmpeg cannot read a format from a file name, so a toStream caller has
    // to give one with -f in arguments.
    all += toStream ? QStringLiteral("-") : partial;
    QProcess ffmpeg;
    // Standard output goes straight to the partial file, leaving standard error for the warning;
    // otherwise both channels merge, and readAll collects them.
    if (toStream)
        ffmpeg.setStandardOutputFile(partial);
    else
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), all);
    if (!ffmpeg.waitForFinished(kinoloom::test::patience(60000)) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0 || !QFile::rename(partial, path)) {
        qWarning().noquote() << "Could not generate" << name << ":" << ffmpeg.errorString() << ffmpeg.readAll()
                             << ffmpeg.readAllStandardError();
        // The partial file is removed on every failure, including a failed rename, so the next
        // call starts fresh.
        QFile::remove(partial);
        return {};
    }
    return path;
}

QString MediaFixtures::clip() const
{
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), testSource(),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), sineSource()};
    arguments += h264();
    // -shortest stops at the shorter input, so picture and sound end together.
    arguments += {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")};
    return generate(QStringLiteral("clip.mp4"), arguments);
}

QString MediaFixtures::silentClip() const
{
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), testSource()};
    arguments += h264();
    return generate(QStringLiteral("silent.mp4"), arguments);
}

QString MediaFixtures::still() const
{
    return generate(QStringLiteral("still.png"),
                    {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), testSource(),
                     QStringLiteral("-frames:v"), QStringLiteral("1")});
}

QString MediaFixtures::stillAs(const QString &extension) const
{
    const QString png = still();
    if (png.isEmpty())
        return {};
    // The writer is chosen by the extension.
    return generate(QStringLiteral("still.") + extension,
                    {QStringLiteral("-i"), png, QStringLiteral("-frames:v"), QStringLiteral("1"),
                     QStringLiteral("-update"), QStringLiteral("1")});
}

QString MediaFixtures::audioOnly() const
{
    return generate(QStringLiteral("tone.m4a"),
                    {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), sineSource(),
                     QStringLiteral("-c:a"), QStringLiteral("aac")});
}

QString MediaFixtures::losslessMovie() const
{
    return generate(QStringLiteral("lossless.mkv"),
                    {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), testSource(),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), sineSource(),
                     QStringLiteral("-c:v"), QStringLiteral("ffv1"), QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv422p"), QStringLiteral("-c:a"), QStringLiteral("pcm_s24le"),
                     QStringLiteral("-shortest")});
}

QString MediaFixtures::proresMovie() const
{
    // prores_ks with 10-bit 4:2:2 gives a ProRes movie, unlike the 8-bit H.264 fixtures.
    return generate(QStringLiteral("prores.mov"),
                    {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), testSource(),
                     QStringLiteral("-c:v"), QStringLiteral("prores_ks"), QStringLiteral("-profile:v"),
                     QStringLiteral("3"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv422p10le")});
}

QString MediaFixtures::portraitHevcClip() const
{
    const QString upright = generate(QStringLiteral("hevc.mp4"),
                                     {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), testSource(),
                                      QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-preset"),
                                      QStringLiteral("ultrafast"), QStringLiteral("-x265-params"),
                                      QStringLiteral("log-level=error"), QStringLiteral("-pix_fmt"),
                                      QStringLiteral("yuv420p10le")});
    // The upright HEVC file stays cached as a separate intermediate; only the rotation tag is
    // added in a second pass.
    if (upright.isEmpty())
        return {};
    return generate(QStringLiteral("portrait-hevc.mp4"),
                    {QStringLiteral("-i"), upright, QStringLiteral("-c"), QStringLiteral("copy"),
                     QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90")});
}

QString MediaFixtures::lut() const
{
    const QString path = QDir(m_folder).filePath(QStringLiteral("invert.cube"));
    if (QFileInfo::exists(path))
        return path;
    // Red varies fastest, as the format requires.
    QByteArray text = "TITLE \"Invert\"\nLUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b) {
        for (int g = 0; g < 2; ++g) {
            for (int r = 0; r < 2; ++r)
                text += QByteArray::number(1 - r) + ' ' + QByteArray::number(1 - g) + ' ' + QByteArray::number(1 - b)
                    + '\n';
        }
    }
    // Written directly without ffmpeg, so no partial name is needed.
    return writeFile(path, text) ? path : QString();
}

QString MediaFixtures::portraitClip() const
{
    const QString source = clip();
    if (source.isEmpty())
        return {};
    // FFmpeg 5.1 writes the rotation into the display matrix only when it copies the stream.
    return generate(QStringLiteral("portrait.mp4"),
                    {QStringLiteral("-i"), source, QStringLiteral("-c"), QStringLiteral("copy"),
                     QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90")});
}

QString MediaFixtures::tone(const QString &name, const QString &layout) const
{
    // name is the cache key, so each layout has to be requested under its own name.
    return generate(name,
                    {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     sineSource() + QStringLiteral(",aformat=channel_layouts=") + layout, QStringLiteral("-c:a"),
                     QStringLiteral("aac")});
}

QString MediaFixtures::monoMusic() const
{
    return tone(QStringLiteral("mono.m4a"), QStringLiteral("mono"));
}

QString MediaFixtures::surroundMusic() const
{
    return tone(QStringLiteral("surround.m4a"), QStringLiteral("5.1"));
}

namespace {

struct Box
{
    // Offset from the start of the file, and size including the 8-byte header.
    qsizetype offset;
    qsizetype size;
    QByteArray type;
};

// The boxes of an ISO media file between `begin` and `end`, in order; empty when one is malformed.
QList<Box> boxes(const QByteArray &bytes, qsizetype begin, qsizetype end)
{
    QList<Box> result;
    for (qsizetype at = begin; at < end;) {
        if (at + 8 > end)
            return {};
        // A box starts with a 32-bit big-endian size: bytes 00 00 00 20 then "ftyp" are a 32-byte
        // ftyp box, and the next box begins 32 bytes on.
        const auto size = qsizetype(quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16
                                    | quint32(quint8(bytes[at + 2])) << 8 | quint32(quint8(bytes[at + 3])));
        // Size 0 (to end of file) and 1 (64-bit size) both fall below 8, so such files are treated
        // as malformed, as is a box running past its parent.
        if (size < 8 || at + size > end)
            return {};
        result.append({at, size, bytes.mid(at + 4, 4)});
        at += size;
    }
    return result;
}

} // namespace

QString MediaFixtures::clipWithCoverFirst() const
{
    const QString path = QDir(m_folder).filePath(QStringLiteral("cover-first.mp4"));
    if (QFileInfo::exists(path))
        return path;
    const QString movie = clip();
    const QString cover = generate(QStringLiteral("cover.png"),
                                   {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("color=c=red:s=64x64"), QStringLiteral("-frames:v"),
                                    QStringLiteral("1")});
    const QString withCover = movie.isEmpty() || cover.isEmpty()
        ? QString()
        : generate(QStringLiteral("cover-last.mp4"),
                   {QStringLiteral("-i"), movie, QStringLiteral("-i"), cover, QStringLiteral("-map"),
                    QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-c"),
                    QStringLiteral("copy"), QStringLiteral("-disposition:v:1"), QStringLiteral("attached_pic")});
    if (withCover.isEmpty())
        return {};
    // FFmpeg keeps the cover in the movie's user data, after the tracks, and reads it back as the
    // last stream. Moving the user data ahead of the tracks (the offsets into the media data stay
    // as they are) makes the reader meet the cover first.
    QByteArray bytes = readFile(withCover);
    for (const Box &movieBox : boxes(bytes, 0, bytes.size())) {
        if (movieBox.type != "moov")
            continue;
        QByteArray header;
        QByteArray userData;
        QByteArray tracks;
        // Children start 8 bytes into moov, after its own size and type.
        for (const Box &child : boxes(bytes, movieBox.offset + 8, movieBox.offset + movieBox.size)) {
            // mvhd goes to the header, udta to the user data, and every other child, trak
            // included, to tracks in its original order.
            QByteArray &part = child.type == "mvhd" ? header : child.type == "udta" ? userData : tracks;
            part += bytes.mid(child.offset, child.size);
        }
        // Without a udta there is nothing to move, and the loop ends in the warning.
        if (userData.isEmpty())
            break;
        // The rebuilt content is exactly as long as the old, so moov's own size field and every
        // offset into the media data stay valid.
        bytes.replace(movieBox.offset + 8, movieBox.size - 8, header + userData + tracks);
        return writeFile(path, bytes) ? path : QString();
    }
    qWarning() << "Could not move the cover of" << withCover << "ahead of its video";
    return {};
}

QString MediaFixtures::hdrClip() const
{
    // Built in R'G'B' so that the bars are exactly red and white before the conversion.
    const QString bars =
        QStringLiteral(
            "color=c=red:s=64x%1:r=%2:d=%3,format=gbrp[red];color=c=white:s=64x%1:r=%2:d=%3,format=gbrp[white];"
            "testsrc2=s=%4x%1:r=%2:d=%3,format=gbrp[pattern];[red][white][pattern]hstack=3,")
            .arg(height)
            .arg(fps)
            .arg(duration)
            .arg(width - 128)
        + hdrFromSdr(QStringLiteral("smpte2084"));
    // At a quality a phone records at: x265's default would shift the saturated red's chroma.
    return generate(QStringLiteral("hdr-pq.mp4"),
                    QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), bars}
                        + hevc10(QStringLiteral("smpte2084"), QStringLiteral("crf=14")));
}

QList<int> MediaFixtures::barColour(int n)
{
    static const QList<QList<int>> bars{{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                        {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {16, 16, 16}};
    // QList::value returns an empty list for an n outside 0 to 7.
    return bars.value(n);
}

QString MediaFixtures::colourBars(BarsCoding coding, QSize size) const
{
    // Built in R'G'B' so that each bar is exactly its colour before the coding.
    QString graph;
    QString inputs;
    for (int n = 0; n < 8; ++n) {
        const QList<int> rgb = barColour(n);
        // Edges from integer division make the bars fill the width exactly when it is not a
        // multiple of eight: at 100 the widths run 12, 13, 12, 13 and so on, summing to 100.
        const int left = size.width() * n / 8;
        const int right = size.width() * (n + 1) / 8;
        // Each component becomes two zero-padded hex digits, so 191 reads "bf" and 0 reads "00".
        graph += QStringLiteral("color=c=0x%1%2%3:s=%4x%5:r=25:d=1,format=gbrp[b%6];")
                     .arg(rgb[0], 2, 16, QLatin1Char('0'))
                     .arg(rgb[1], 2, 16, QLatin1Char('0'))
                     .arg(rgb[2], 2, 16, QLatin1Char('0'))
                     .arg(right - left)
                     .arg(size.height())
                     .arg(n);
        inputs += QStringLiteral("[b%1]").arg(n);
    }
    graph += inputs + QStringLiteral("hstack=8,");
    // The same threshold as frameRgbAsShown's rule for untagged files, so untagged bars are coded
    // with the matrix that reader assumes.
    const bool hd = size.width() > 1024 || size.height() > 576;
    QStringList encoding;
    QString name;
    QString extension = QStringLiteral("mp4");
    const QStringList x264{QStringLiteral("-c:v"),      QStringLiteral("libx264"), QStringLiteral("-preset"),
                           QStringLiteral("ultrafast"), QStringLiteral("-qp"),     QStringLiteral("0")};
    switch (coding) {
    case BarsCoding::bt709:
        name = QStringLiteral("bt709");
        graph += QStringLiteral("scale=out_color_matrix=bt709:out_range=tv,format=yuv420p");
        encoding = x264 + QStringList{QStringLiteral("-colorspace"),      QStringLiteral("bt709"),
                                      QStringLiteral("-color_primaries"), QStringLiteral("bt709"),
                                      QStringLiteral("-color_trc"),       QStringLiteral("bt709"),
                                      QStringLiteral("-color_range"),     QStringLiteral("tv")};
        break;
    case BarsCoding::bt601:
        name = QStringLiteral("bt601");
        graph += QStringLiteral("scale=out_color_matrix=bt601:out_range=tv,format=yuv420p");
        encoding = x264 + QStringList{QStringLiteral("-colorspace"),      QStringLiteral("smpte170m"),
                                      QStringLiteral("-color_primaries"), QStringLiteral("smpte170m"),
                                      QStringLiteral("-color_trc"),       QStringLiteral("smpte170m"),
                                      QStringLiteral("-color_range"),     QStringLiteral("tv")};
        break;
    case BarsCoding::bt2020TenBit:
        name = QStringLiteral("bt2020");
        graph += QStringLiteral("scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le");
        encoding = hevc10(QStringLiteral("bt2020-10"), QStringLiteral("lossless=1"));
        break;
    case BarsCoding::untagged:
        name = QStringLiteral("untagged");
        graph += QStringLiteral("scale=out_color_matrix=%1:out_range=tv,format=yuv420p")
                     .arg(hd ? QStringLiteral("bt709") : QStringLiteral("bt601"));
        encoding = x264;
        break;
    case BarsCoding::hlg:
    case BarsCoding::pq: {
        const QString transfer = coding == BarsCoding::hlg ? QStringLiteral("arib-std-b67")
                                                           : QStringLiteral("smpte2084");
        name = coding == BarsCoding::hlg ? QStringLiteral("hlg") : QStringLiteral("pq");
        graph += hdrFromSdr(transfer);
        encoding = hevc10(transfer, QStringLiteral("lossless=1"));
        break;
    }
    case BarsCoding::fullRangeJpeg:
        name = QStringLiteral("jpeg");
        extension = QStringLiteral("avi");
        graph += QStringLiteral("scale=out_color_matrix=bt601:out_range=pc,format=yuvj422p");
        encoding = {QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("1")};
        break;
    }
    // Coding and size both enter the name, such as bars-bt709-1920x1080.mp4, so each combination
    // is cached separately.
    return generate(QStringLiteral("bars-%1-%2x%3.%4").arg(name).arg(size.width()).arg(size.height()).arg(extension),
                    QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), graph} + encoding);
}

QString MediaFixtures::anamorphicCircle(Anamorphic kind) const
{
    QSize stored(720, 576);
    QString aspect;
    QString name;
    QStringList encoding{QStringLiteral("-c:v"), QStringLiteral("dvvideo")};
    switch (kind) {
    case Anamorphic::widescreenDV:
        aspect = QStringLiteral("64/45");
        name = QStringLiteral("dv-16x9.dv");
        break;
    case Anamorphic::standardDV:
        aspect = QStringLiteral("16/15");
        name = QStringLiteral("dv-4x3.dv");
        break;
    case Anamorphic::hdv:
        stored = QSize(1440, 1080);
        aspect = QStringLiteral("4/3");
        name = QStringLiteral("hdv.mp4");
        encoding = {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                    QStringLiteral("ultrafast")};
        break;
    }
    // One picture drawn, then held: drawing every frame of HDV would take long.
    const QString picture = generate(
        QStringLiteral("circle-") + name + QStringLiteral(".png"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=gray:s=%1x%2,format=gray,"
                        "geq=lum='if(lte(pow((X-%3)*%4\\,2)+pow(Y-%5\\,2)\\,pow(%6\\,2))\\,235\\,40)'")
             .arg(stored.width())
             .arg(stored.height())
             .arg(stored.width() / 2)
             .arg(aspect)
             .arg(stored.height() / 2)
             .arg(stored.height() / 5),
         QStringLiteral("-frames:v"), QStringLiteral("1")});
    if (picture.isEmpty())
        return {};
    // setsar stretches the stored pixels on display: 720 × 64/45 = 1024, 720 × 16/15 = 768 and
    // 1440 × 4/3 = 1920, so the squeezed ellipse shows as a circle.
    return generate(name,
                    QStringList{QStringLiteral("-loop"), QStringLiteral("1"), QStringLiteral("-framerate"),
                                QStringLiteral("25"), QStringLiteral("-i"), picture, QStringLiteral("-t"),
                                QStringLiteral("1"), QStringLiteral("-vf"),
                                QStringLiteral("format=yuv420p,setsar=") + aspect}
                        + encoding);
}

QString MediaFixtures::exifTurnedPhoto() const
{
    const QString path = QDir(m_folder).filePath(QStringLiteral("turned.jpg"));
    if (QFileInfo::exists(path))
        return path;
    // Drawn as shown, then stored turned a quarter anticlockwise, which orientation 6 undoes.
    const QString stored = generate(QStringLiteral("turned-stored.jpg"),
                                    {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("color=c=0x282828:s=360x240,drawbox=x=0:y=0:w=360:h=80:"
                                                    "color=white:t=fill,transpose=2"),
                                     QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-q:v"),
                                     QStringLiteral("2")});
    const QByteArray jpeg = stored.isEmpty() ? QByteArray() : readFile(stored);
    // A JPEG opens with the FF D8 start marker; anything else, an empty read included, gives up.
    if (!jpeg.startsWith("\xFF\xD8"))
        return {};
    // A little-endian TIFF header and one directory entry: Orientation (0x0112), a SHORT, 6.
    const QByteArray tiff = QByteArray::fromHex("49492a0008000000"
                                                "0100"
                                                "120103000100000006000000"
                                                "00000000");
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    // An APP1 segment: marker FF E1, then a big-endian length that counts its own two bytes and
    // the payload, hence the + 2.
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
    // The segment goes straight after the start marker, ahead of everything the encoder wrote.
    return writeFile(path, jpeg.left(2) + segment + jpeg.mid(2)) ? path : QString();
}

QString MediaFixtures::interlacedClip() const
{
    // Two frames of a 60 Hz source woven into one: the top field from the first, the bottom from
    // the second, so every moving edge combs unless the fields are taken apart.
    const QString fields = QStringLiteral("testsrc2=s=%1x%2:r=%3:d=%4,scroll=h=0.01,tinterlace=mode=interleave_top,"
                                          "setfield=tff")
                               .arg(width)
                               .arg(height)
                               .arg(2 * fps)
                               .arg(duration);
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), fields};
    arguments += h264();
    // +ildct+ilme make x264 code the picture as interlaced, and -r fps keeps the woven rate of one
    // frame for each two source frames.
    arguments += {QStringLiteral("-flags"), QStringLiteral("+ildct+ilme"), QStringLiteral("-x264opts"),
                  QStringLiteral("tff=1"),  QStringLiteral("-r"),          QString::number(fps)};
    return generate(QStringLiteral("interlaced.mp4"), arguments);
}

QString MediaFixtures::truncatedClip() const
{
    const QString path = QDir(m_folder).filePath(QStringLiteral("truncated.mp4"));
    if (QFileInfo::exists(path))
        return path;
    const QString source = clip();
    // The index ahead of the media data, as cameras and downloads have it: the cut keeps it whole.
    const QString indexFirst = source.isEmpty()
        ? QString()
        : generate(QStringLiteral("index-first.mp4"),
                   {QStringLiteral("-i"), source, QStringLiteral("-c"), QStringLiteral("copy"),
                    QStringLiteral("-movflags"), QStringLiteral("+faststart")});
    if (indexFirst.isEmpty())
        return {};
    const QByteArray bytes = readFile(indexFirst);
    // Keeps the first 60 % of the bytes: a 1000000-byte file keeps 600000.
    return writeFile(path, bytes.left(bytes.size() * 6 / 10)) ? path : QString();
}

QString MediaFixtures::longSoundClip() const
{
    QStringList arguments{
        QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), testSource(),
        QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(duration + 1)};
    arguments += h264();
    arguments += {QStringLiteral("-c:a"), QStringLiteral("aac")};
    return generate(QStringLiteral("long-sound.mp4"), arguments);
}

QString MediaFixtures::surroundTones() const
{
    QStringList arguments;
    const QList<std::pair<int, QString>> channels{
        {frontLeftTone, QStringLiteral("FL")}, {frontRightTone, QStringLiteral("FR")},
        {centreTone, QStringLiteral("FC")},    {lfeTone, QStringLiteral("LFE")},
        {backLeftTone, QStringLiteral("BL")},  {backRightTone, QStringLiteral("BR")}};
    QStringList inputs;
    QStringList map;
    for (int i = 0; i < channels.size(); ++i) {
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2")
                         .arg(channels.at(i).first)
                         .arg(duration);
        inputs << QStringLiteral("[%1]").arg(i);
        // Each map entry sends channel 0 of input i to a named channel, such as "0.0-FL|1.0-FR|…",
        // so each tone lands in its own channel.
        map << QStringLiteral("%1.0-%2").arg(i).arg(channels.at(i).second);
    }
    // An explicit map: join would otherwise put a mono input on the centre by its name.
    arguments << QStringLiteral("-filter_complex")
              << inputs.join(QString()) + QStringLiteral("join=inputs=6:channel_layout=5.1:map=")
            + map.join(QLatin1Char('|')) + QStringLiteral("[sound]")
              << QStringLiteral("-map") << QStringLiteral("[sound]") << QStringLiteral("-c:a") << QStringLiteral("aac");
    return generate(QStringLiteral("tones-5.1.m4a"), arguments);
}

QString MediaFixtures::flashPicture(double start) const
{
    // The stream's own time runs from `start`: the flash comes that much earlier in it.
    const QString picture = QStringLiteral("color=c=black:s=%1x%2:r=%3:d=%4,format=yuv420p,"
                                           "drawbox=c=white:t=fill:enable='between(t,%5,%6)'")
                                .arg(width)
                                .arg(height)
                                .arg(fps)
                                .arg(duration - start)
                                .arg(flashSeconds - start)
                                .arg(flashSeconds - start + 2.5 / fps);
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), picture};
    arguments += h264();
    // start enters the name, so each offset is cached separately.
    return generate(QStringLiteral("flash-picture-%1.mp4").arg(start), arguments);
}

QString MediaFixtures::flashSound(double start, bool aac) const
{
    // t + start is the time in the joined clip: the 1000 Hz tone at half full scale, well above
    // toneOnsets' tenth, sounds for 0.1 s from flashSeconds.
    const QString sound = QStringLiteral("aevalsrc=0.5*sin(2*PI*1000*t)*between(t+%1\\,%2\\,%3):s=48000:d=%4")
                              .arg(start)
                              .arg(flashSeconds)
                              .arg(flashSeconds + 0.1)
                              .arg(duration - start);
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), sound};
    arguments += aac ? QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")}
                     : QStringList{QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")};
    return generate(
        QStringLiteral("flash-sound-%1.%2").arg(start).arg(aac ? QStringLiteral("m4a") : QStringLiteral("wav")),
        arguments);
}

QString MediaFixtures::flashAndTone(Sync kind) const
{
    // Each stream is made alone from where it starts and joined to the other with that offset, as
    // the camera's writer places them.
    const auto join = [this](const QString &name, const QString &picture, double pictureOffset, const QString &sound,
                             double soundOffset, const QStringList &format) -> QString {
        if (picture.isEmpty() || sound.isEmpty())
            return {};
        // -itsoffset shifts each input's timestamps by its offset, and stream copy keeps the coded
        // data as it is, so only the placement in time differs between cases.
        return generate(name,
                        QStringList{QStringLiteral("-itsoffset"), QString::number(pictureOffset), QStringLiteral("-i"),
                                    picture, QStringLiteral("-itsoffset"), QString::number(soundOffset),
                                    QStringLiteral("-i"), sound, QStringLiteral("-map"), QStringLiteral("0:v"),
                                    QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-c"),
                                    QStringLiteral("copy")}
                            + format);
    };
    switch (kind) {
    case Sync::together:
        // Each case offsets a stream by the same start it was generated with, so flash and tone
        // both fall at flashSeconds in the joined file; only where each stream begins differs.
        return join(QStringLiteral("sync-together.mp4"), flashPicture(0), 0, flashSound(0, true), 0, {});
    case Sync::lateSoundMov:
        return join(QStringLiteral("sync-late-sound.mov"), flashPicture(0), 0, flashSound(0.478, false), 0.478, {});
    case Sync::lateSoundEditList:
        return join(QStringLiteral("sync-late-sound-edit-list.mp4"), flashPicture(0), 0, flashSound(0.5, true), 0.5,
                    {});
    case Sync::latePicture:
        return join(QStringLiteral("sync-late-picture.mp4"), flashPicture(0.3), 0.3, flashSound(0, true), 0, {});
    case Sync::lateSoundTs:
        return join(QStringLiteral("sync-late-sound.mts"), flashPicture(0), 0, flashSound(0.5, true), 0.5,
                    {QStringLiteral("-f"), QStringLiteral("mpegts")});
    }
    // Reached only for a value outside the enumerators, returning the empty failure result.
    return {};
}

} // namespace kinoloom::test
