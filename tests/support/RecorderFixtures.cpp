/*
 * Builds the clapperboard footage that RecorderFixtures.h describes by writing FFmpeg argument
 * lists and passing them to MediaFixtures::generate, or writes the HEIC file itself. picture() and
 * sound() return lavfi graph text, and lavfi() turns each into an input. The codec helpers pick
 * the encoders, and each public method adds its own container or timestamp options. The box
 * helpers lay out ISO base media boxes byte by byte for the HEIC file.
 */
#include "support/RecorderFixtures.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace kinoloom::test {

namespace {

// One FFmpeg input read from a lavfi filter graph instead of a file.
QStringList lavfi(const QString &graph)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), graph};
}

QStringList vp9AndOpus()
{
    return {QStringLiteral("-c:v"),     QStringLiteral("libvpx-vp9"), QStringLiteral("-deadline"),
            QStringLiteral("realtime"), QStringLiteral("-cpu-used"),  QStringLiteral("8"),
            QStringLiteral("-c:a"),     QStringLiteral("libopus")};
}

QStringList h264AndAac()
{
    return {QStringLiteral("-c:v"),      QStringLiteral("libx264"),  QStringLiteral("-preset"),
            QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
            QStringLiteral("-c:a"),      QStringLiteral("aac")};
}

// An ISO base media box: its size, its type, its payload.
QByteArray box(const char *type, const QByteArray &payload)
{
    QByteArray size(4, '\0');
    // The size counts the whole box: 4 bytes of size, 4 of type, then the payload. For "pitm"
    // through fullBox, a 2-byte payload grows to 6, so the size is 14.
    qToBigEndian<quint32>(quint32(8 + payload.size()), size.data());
    return size + QByteArray(type, 4) + payload;
}

// A full box: version 0 and no flags ahead of its payload.
QByteArray fullBox(const char *type, const QByteArray &payload)
{
    return box(type, QByteArray(4, '\0') + payload);
}

} // namespace

RecorderFixtures::RecorderFixtures(const MediaFixtures &media)
    : m_media(media)
{
}

QString RecorderFixtures::picture(double start, bool alpha)
{
    const QRect area = transparentArea();
    // The white box is on from flashSeconds - start until 2.5 frames later. At 30 fps and start 0
    // that is 1.0 s to about 1.083 s, which takes in the frames at 1.0, 1.033 and 1.067 s and
    // stops half a frame before the fourth. The source runs for duration - start seconds, so a
    // negative start makes it longer.
    QString graph = QStringLiteral("color=c=black:s=%1x%2:r=%3:d=%4,format=yuv420p,"
                                   "drawbox=c=white:t=fill:enable='between(t,%5,%6)'")
                        .arg(MediaFixtures::width)
                        .arg(MediaFixtures::height)
                        .arg(fps)
                        .arg(duration - start)
                        .arg(flashSeconds - start)
                        .arg(flashSeconds - start + 2.5 / fps);
    if (!alpha)
        return graph;
    // The box has no colour here, because each use below appends its own.
    const QString box = QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%4:t=fill")
                            .arg(area.x())
                            .arg(area.y())
                            .arg(area.width())
                            .arg(area.height());
    // Two sources are merged. The first is the picture with a magenta box, and the second is a
    // white gray mask with a black box in the same place. alphamerge takes the mask as alpha, so
    // the box comes out with alpha 0 and everything else stays opaque.
    return graph + QLatin1Char(',') + box + QStringLiteral(":c=magenta[picture];")
        + QStringLiteral("color=c=white:s=%1x%2:r=%3:d=%4,")
              .arg(MediaFixtures::width)
              .arg(MediaFixtures::height)
              .arg(fps)
              .arg(duration - start)
        + box + QStringLiteral(":c=black,format=gray[alpha];[picture][alpha]alphamerge");
}

QString RecorderFixtures::sound(double start)
{
    // The sine is gated by between(t + start, …), so the tone falls at flashSeconds of the
    // clapperboard's clock. With start -0.2 it sounds from source time 1.2 s, and the source runs
    // 3.2 s. The commas are escaped because a bare comma would separate filters in the graph.
    return QStringLiteral("aevalsrc=0.5*sin(2*PI*1000*t)*between(t+%1\\,%2\\,%3):s=48000:d=%4")
        .arg(start)
        .arg(flashSeconds)
        .arg(flashSeconds + 0.1)
        .arg(duration - start);
}

QString RecorderFixtures::browserWebM() const
{
    return m_media.generate(QStringLiteral("browser.webm"),
                            lavfi(picture(0, false)) + lavfi(sound(0)) + vp9AndOpus()
                                + QStringList{QStringLiteral("-f"), QStringLiteral("webm")},
                            true);
}

QString RecorderFixtures::pipedMatroska() const
{
    return m_media.generate(QStringLiteral("piped.mkv"),
                            lavfi(picture(0, false)) + lavfi(sound(0)) + h264AndAac()
                                + QStringList{QStringLiteral("-f"), QStringLiteral("matroska")},
                            true);
}

QString RecorderFixtures::negativeStartWebM() const
{
    // -output_ts_offset moves every output timestamp 0.2 s down, and -avoid_negative_ts disabled
    // keeps the negative ones.
    return m_media.generate(QStringLiteral("negative-start.webm"),
                            lavfi(picture(0, false)) + lavfi(sound(0)) + vp9AndOpus()
                                + QStringList{QStringLiteral("-output_ts_offset"), QStringLiteral("-0.2"),
                                              QStringLiteral("-avoid_negative_ts"), QStringLiteral("disabled")});
}

// -itsoffset applies only to the input that follows it, so only the sound is moved. The sound is
// made from -0.2 s and shifted by -0.2 s, so its tone at source time 1.2 s lands at 1.0 s, with
// the picture's flash.
QString RecorderFixtures::earlySoundMatroska() const
{
    // The sound is made from 0.2 s before the picture's start and placed there.
    return m_media.generate(QStringLiteral("early-sound.mkv"),
                            lavfi(picture(0, false)) + QStringList{QStringLiteral("-itsoffset"), QStringLiteral("-0.2")}
                                + lavfi(sound(-0.2)) + h264AndAac()
                                + QStringList{QStringLiteral("-avoid_negative_ts"), QStringLiteral("disabled")});
}

QString RecorderFixtures::proresWithAlpha() const
{
    return m_media.generate(QStringLiteral("alpha-4444.mov"),
                            lavfi(picture(0, true)) + lavfi(sound(0))
                                + QStringList{QStringLiteral("-c:v"), QStringLiteral("prores_ks"),
                                              QStringLiteral("-profile:v"), QStringLiteral("4444"),
                                              QStringLiteral("-pix_fmt"), QStringLiteral("yuva444p10le"),
                                              QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
}

QString RecorderFixtures::transparentPng() const
{
    const QRect area = transparentArea();
    const QString box = QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%4:t=fill")
                            .arg(area.x())
                            .arg(area.y())
                            .arg(area.width())
                            .arg(area.height());
    // One second at one frame a second, with -frames:v 1 below, gives a single picture.
    // format=rgba keeps the merged alpha in the PNG.
    const QString size = QStringLiteral("s=%1x%2:r=1:d=1").arg(MediaFixtures::width).arg(MediaFixtures::height);
    return m_media.generate(QStringLiteral("transparent.png"),
                            lavfi(QStringLiteral("testsrc2=") + size + QLatin1Char(',') + box
                                  + QStringLiteral(":c=magenta[picture];color=c=white:") + size + QLatin1Char(',') + box
                                  + QStringLiteral(":c=black,format=gray[alpha];[picture][alpha]alphamerge,"
                                                   "format=rgba"))
                                + QStringList{QStringLiteral("-frames:v"), QStringLiteral("1")});
}

QString RecorderFixtures::heicPhoto() const
{
    const QString path = QDir(m_media.folder()).filePath(QStringLiteral("IMG_0005.HEIC"));
    // An existing file is returned as it is, so the file is written once per folder.
    if (QFileInfo::exists(path))
        return path;
    const QByteArray fileType = box("ftyp", QByteArrayLiteral("heic\0\0\0\0mif1heic"));
    const QByteArray handler = fullBox("hdlr", QByteArray(4, '\0') + QByteArrayLiteral("pict") + QByteArray(13, '\0'));
    const QByteArray primaryItem = fullBox("pitm", QByteArrayLiteral("\0\1"));
    // A 1024-byte payload for "mdat", each byte the low eight bits of i * 37.
    QByteArray coded;
    for (int i = 0; i < 1024; ++i)
        coded.append(char(i * 37));
    // The empty string stands for a failed write.
    return writeFile(path, fileType + fullBox("meta", handler + primaryItem) + box("mdat", coded)) ? path : QString();
}

} // namespace kinoloom::test
