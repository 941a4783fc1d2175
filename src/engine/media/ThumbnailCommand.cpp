#include "engine/media/ThumbnailCommand.h"

#include "engine/media/FFmpegText.h"
#include "engine/media/OutputColour.h"

#include <algorithm>
#include <cmath>

namespace kinoloom {

namespace {

QStringList leadingOptions()
{
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")};
}

// The picture reaches the JPEG writer in JPEG's own Y'CbCr (BT.601, full range), converted from
// the picture's own matrix and range in the same step that scales it; handed the picture's own
// Y'CbCr, the writer would keep BT.709 values as they are and shift the colours of HD footage.
// The JPEG writer stores the pixels' shape in the file: after the scale they are square.
QString pictureFilter(const QString &size, const ColourCoding &picture)
{
    return OutputColour::forJpeg().pictureTail(size, picture) + QStringLiteral(",setsar=1");
}

// "-update 1": the image writer otherwise reads the destination as a numbered pattern, so a
// folder named "take%d" would send the picture into a sibling "take1".

QStringList onePicture(const QString &destination, const QStringList &encoding)
{
    return QStringList{QStringLiteral("-frames:v"), QStringLiteral("1")} + encoding
        + QStringList{QStringLiteral("-update"), QStringLiteral("1"), destination};
}

QStringList pictureOutput(const QString &destination, const QString &size, const ColourCoding &picture,
                          const QStringList &encoding, const QString &conversion)
{
    const QString first = conversion.isEmpty() ? QString() : conversion + QLatin1Char(',');
    return QStringList{QStringLiteral("-vf"), first + pictureFilter(size, picture)} + onePicture(destination, encoding);
}

} // namespace

QStringList thumbnailCommand(const QString &source, const QString &destination, std::optional<double> seek,
                             const QString &size, const ColourCoding &picture, const QStringList &encoding,
                             const QString &conversion)
{
    QStringList arguments = leadingOptions();
    if (seek)
        arguments << QStringLiteral("-ss") << ffmpegNumber(*seek);
    else
        arguments += singlePictureFormat();
    arguments << QStringLiteral("-i") << source;
    return arguments + pictureOutput(destination, size, picture, encoding, conversion);
}

QStringList thumbnailFromStartCommand(const QString &source, const QString &destination, double seconds,
                                      const QString &size, const ColourCoding &picture, const QStringList &encoding,
                                      const QString &conversion)
{
    // trim counts from the file's start, as a seek does.
    const QString skipped = QStringLiteral("trim=start=") + ffmpegNumber(seconds);
    return leadingOptions() + QStringList{QStringLiteral("-i"), source}
    + pictureOutput(destination, size, picture, encoding,
                    conversion.isEmpty() ? skipped : skipped + QLatin1Char(',') + conversion);
}

QStringList thumbnailsCommand(const QString &source, const QList<ThumbnailMoment> &moments, const QString &size,
                              const ColourCoding &picture, const QStringList &encoding, const QStringList &decoding)
{
    QStringList arguments = leadingOptions();
    arguments << decoding << QStringLiteral("-i") << source;
    // A seek keeps the first picture at or after its moment, in the time the input starts at 0;
    // trim's start on the same timestamps picks that same picture, so the files are those that
    // one seek each would write.
    QString graph = QStringLiteral("[0:v]split=") + ffmpegInteger(moments.size());
    for (qsizetype n = 0; n < moments.size(); ++n)
        graph += QStringLiteral("[s%1]").arg(n);
    QStringList outputs;
    for (qsizetype n = 0; n < moments.size(); ++n) {
        graph += QStringLiteral(";[s%1]trim=start=%2,trim=end_frame=1,%3[t%1]")
                     .arg(QString::number(n), ffmpegNumber(moments[n].seconds), pictureFilter(size, picture));
        outputs << QStringLiteral("-map") << QStringLiteral("[t%1]").arg(n);
        outputs += onePicture(moments[n].destination, encoding);
    }
    return arguments + QStringList{QStringLiteral("-filter_complex"), graph} + outputs;
}

bool onePassReadsLess(const QList<double> &seconds, int fps, qint64 keyInterval)
{
    const qint64 interval = std::max<qint64>(keyInterval, 1);
    qint64 pass = 0;
    qint64 seeks = 0;
    for (const double at : seconds) {
        // The first picture at or after the moment, which both take.
        const qint64 picture = std::max<qint64>(qint64(std::ceil(at * std::max(fps, 1) - 1e-6)), 0);
        pass = std::max(pass, picture + 1);
        seeks += picture % interval + 1;
    }
    return pass < seeks;
}

QStringList thumbnailSeeksCommand(const QString &source, const QList<ThumbnailMoment> &moments, const QString &size,
                                  const ColourCoding &picture, const QStringList &encoding, const QStringList &decoding)
{
    QStringList arguments = leadingOptions();
    QStringList outputs;
    for (qsizetype n = 0; n < moments.size(); ++n) {
        arguments << decoding << QStringLiteral("-ss") << ffmpegNumber(moments[n].seconds) << QStringLiteral("-i")
                  << (moments[n].source.isEmpty() ? source : moments[n].source);
        outputs << QStringLiteral("-map") << QStringLiteral("%1:v:0").arg(n);
        outputs += pictureOutput(moments[n].destination, size, picture, encoding, {});
    }
    return arguments + outputs;
}

} // namespace kinoloom
