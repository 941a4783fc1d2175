#include "engine/pipeline/assembly/AssemblyGraph.h"

#include "engine/media/FFmpegText.h"

#include <QStringList>

#include <algorithm>

namespace kinoloom {

namespace {

QString number(double value)
{
    return ffmpegNumber(value);
}

QString integer(qint64 value)
{
    return ffmpegInteger(value);
}

const QString stereo = QStringLiteral("aformat=sample_rates=48000:channel_layouts=stereo");

} // namespace

QString AssemblyGraph::text() const
{
    return pictureText() + QLatin1Char(';') + outputSoundText();
}

QString AssemblyGraph::outputSoundText() const
{
    return hookOpening ? openingSoundText() + QLatin1Char(';') + soundText(QStringLiteral("[sequenceAudio]"))
                       : soundText(QStringLiteral("[0:a]"));
}

QString AssemblyGraph::pictureText() const
{
    QString graph;
    QString picture = pictureSource;
    if (hookOpening) {
        const QString side = dissolveInput.isEmpty() ? QString() : dissolveInput + QLatin1Char(',');
        graph += hooksPicture + side + QStringLiteral("settb=AVTB,setpts=PTS-STARTPTS[v0];") + filmPicture + side
            + QStringLiteral("settb=AVTB,setpts=PTS-STARTPTS[v1];[v0][v1]xfade=transition=fadeblack:duration=")
            + number(crossfade) + QStringLiteral(":offset=") + number(offset) + QStringLiteral("[sequence];");
        picture = QStringLiteral("[sequence]");
    }

    // The card fades in three seconds into the film proper and out six seconds later. A picture
    // that starts later sees both sooner; one that starts once the card is in has no fade-in (a
    // stretch never starts within a fade).
    QStringList fades;
    if (fadeTitles) {
        const double in = offset + 3 - start;
        const double out = offset + 9 - start;
        if (in > -1e-9)
            fades << QStringLiteral("fade=t=in:st=") + number(std::max(in, 0.0)) + QStringLiteral(":d=1:alpha=1");
        if (out > -1e-9)
            fades << QStringLiteral("fade=t=out:st=") + number(std::max(out, 0.0)) + QStringLiteral(":d=1:alpha=1");
    }
    if (fades.isEmpty())
        fades << QStringLiteral("null");
    if (showsTitles) {
        graph += QLatin1Char('[') + integer(titlesInput) + QStringLiteral(":v]")
            + (titlesRepeatedInGraph ? QStringLiteral("loop=loop=-1:size=1,") : QString())
            + QStringLiteral("format=rgba,") + fades.join(QLatin1Char(',')) + QStringLiteral("[titles];");
    }
    graph += picture;
    if (fps > 0)
        graph += QStringLiteral("settb=1/") + integer(fps) + QLatin1Char(',');
    if (inFilmPixels && !showsTitles)
        return graph + (pictureTail.isEmpty() ? QStringLiteral("null") : pictureTail) + QStringLiteral("[v]");
    if (!showsTitles)
        return graph + untitledPicture() + QStringLiteral("[v]");
    // The card is laid over in R'G'B' with alpha; a picture without it goes the same way, so
    // that the two come out of the same conversion.
    graph += framing() + QStringLiteral("[framed];[framed][titles]overlay=shortest=1:format=auto");
    if (!pictureTail.isEmpty())
        graph += QLatin1Char(',') + pictureTail;
    return graph + QStringLiteral("[v]");
}

QString AssemblyGraph::framing() const
{
    // A working size that is not exactly the output's shape would leave the pixels not quite
    // square; every delivered frame has square pixels.
    return QStringLiteral("scale=") + integer(width) + QLatin1Char(':') + integer(height)
        + QStringLiteral(":flags=lanczos") + (pictureInput.isEmpty() ? QString() : QLatin1Char(':') + pictureInput)
        + QStringLiteral(",setsar=1");
}

QString AssemblyGraph::untitledPicture() const
{
    return framing() + QStringLiteral(",format=rgba")
        + (pictureTail.isEmpty() ? QString() : QLatin1Char(',') + pictureTail);
}

QString AssemblyGraph::openingSoundText() const
{
    return hooksSound + QStringLiteral("asetpts=PTS-STARTPTS[a0];") + filmSound
        + QStringLiteral("asetpts=PTS-STARTPTS[a1];[a0][a1]acrossfade=d=") + number(crossfade)
        + QStringLiteral("[sequenceAudio]");
}

QString AssemblyGraph::soundText(const QString &sound) const
{
    const QString fadeOut = QStringLiteral("afade=t=out:st=") + number(fadeOutStart) + QStringLiteral(":d=")
        + number(fade) + QLatin1Char(',');
    const QString fadeIn = QStringLiteral("afade=t=in:d=") + number(fade) + QLatin1Char(',');
    // The music is made stereo before the mix: the mix takes its layout from its first input, so
    // mono music would fold the clips' stereo down, and 5.1 music would give six channels.
    QString graph = QLatin1Char('[') + integer(musicInput) + QStringLiteral(":a]") + stereo
        + QStringLiteral(",atrim=duration=") + number(audioLength) + QStringLiteral(",asetpts=PTS-STARTPTS,") + fadeIn
        + fadeOut + QStringLiteral("apad[music];");
    graph += sound + QStringLiteral("atrim=duration=") + number(audioLength) + QStringLiteral(",asetpts=PTS-STARTPTS,")
        + (fadeInSource ? fadeIn : QString()) + fadeOut + QStringLiteral("volume=") + number(volume)
        + QStringLiteral(",apad[source];[music][source]amix=inputs=2:normalize=0,aresample=48000,") + stereo
        + QStringLiteral("[a]");
    return graph;
}

} // namespace kinoloom
