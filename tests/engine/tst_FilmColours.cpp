#include "engine/media/MediaService.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioProject.h"
#include "support/Explained.h"
#include "support/MediaFacts.h"
#include "support/MediaFixtures.h"
#include "support/RealTools.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace kinoloom;
using Bars = test::MediaFixtures::BarsCoding;

namespace {

MediaAsset imported(const QString &path, const QString &root)
{
    const MediaService media{ToolPaths(), std::make_shared<ProcessRunner>()};
    return test::explained([&] { return media.importAsset(path, root, false); });
}

// The mean colour of a 4 × 4 patch at the middle of bar `n` of `rgb`, a frame `size` large whose
// bars lie side by side across `barsWidth` pixels centred in it.
QList<int> barAt(const QByteArray &rgb, QSize size, int n, int barsWidth)
{
    const int centreX = (size.width() - barsWidth) / 2 + barsWidth * (2 * n + 1) / 16;
    const int centreY = size.height() / 2;
    QList<int> sums{0, 0, 0};
    for (int y = centreY - 2; y < centreY + 2; ++y) {
        for (int x = centreX - 2; x < centreX + 2; ++x) {
            const qsizetype at = (qsizetype(y) * size.width() + x) * 3;
            if (at + 2 >= rgb.size())
                return {};
            for (int c = 0; c < 3; ++c)
                sums[c] += uchar(rgb[at + c]);
        }
    }
    return {(sums[0] + 8) / 16, (sums[1] + 8) / 16, (sums[2] + 8) / 16};
}

QList<int> barAt(const QImage &image, int n)
{
    QByteArray rgb;
    const QImage converted = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < converted.height(); ++y)
        rgb += QByteArray(reinterpret_cast<const char *>(converted.constScanLine(y)), converted.width() * 3);
    return barAt(rgb, converted.size(), n, converted.width());
}

QString text(const QList<int> &values)
{
    QStringList parts;
    for (const int value : values)
        parts.append(QString::number(value));
    return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Whether every channel of the seven coloured bars is within `tolerance` of `expected`'s; the
// failure says which bar is off and by how much.
QString compareBars(const std::function<QList<int>(int)> &actual, const std::function<QList<int>(int)> &expected,
                    int tolerance)
{
    for (int n = 0; n < 7; ++n) {
        const QList<int> a = actual(n);
        const QList<int> e = expected(n);
        if (a.size() != 3 || e.size() != 3)
            return QStringLiteral("bar %1 unreadable").arg(n);
        for (int c = 0; c < 3; ++c) {
            if (std::abs(a[c] - e[c]) > tolerance)
                return QStringLiteral("bar %1 is %2, not %3").arg(n).arg(text(a), text(e));
        }
    }
    return {};
}

// A project of `footage` as its one clip, and as a hook for a Short, at 25 frames a second.
StudioProject clipAndHook(const QString &footage, const QString &root)
{
    MediaAsset clip = imported(footage, root);
    MediaAsset hook = clip;
    hook.id = QUuid::createUuid();
    hook.role = ClipRole::hook;
    StudioProject project;
    project.assets = {clip, hook};
    project.settings.fps = 25;
    project.settings.exportResolution = ExportResolution::source;
    project.settings.includeHooks = false;
    project.settings.softwareEncoding = true;
    return project;
}

void verifyTags(const QString &path, const QString &matrix)
{
    const test::MediaFacts facts = test::declaredFacts(path);
    QCOMPARE(facts.colourSpace, matrix);
    QCOMPARE(facts.colourRange, QStringLiteral("tv"));
    QCOMPARE(facts.colourPrimaries, QStringLiteral("bt709"));
    QCOMPARE(facts.colourTransfer, QStringLiteral("bt709"));
}

} // namespace

Q_DECLARE_METATYPE(Bars)
Q_DECLARE_METATYPE(ExportCodec)

// Footage of every common coding comes out of the film looking as it did: each bar of a colour-bar
// clip, decoded from the film as a player decodes it (by the film's tags), within 2 code values
// of the same bar decoded from the footage as a player decodes that.
class tst_FilmColours : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theFilmShowsTheColoursOfItsFootage_data();
    void theFilmShowsTheColoursOfItsFootage();
    void everyCodecIsCodedAndTaggedAlike_data();
    void everyCodecIsCodedAndTaggedAlike();
    void thePreviewAndTheShortToo();
    void mixedFootageBehindAHookOpening();
    void warmthWarmsTheWholePicture_data();
    void warmthWarmsTheWholePicture();
    void hdrFootageShowsTheSceneItRecorded_data();
    void hdrFootageShowsTheSceneItRecorded();

private:
    // A frame of `footage` as a player shows it, decoded once for all the films made of it.
    QByteArray shownFootage(const QString &footage, double seconds = 0.5);

    QTemporaryDir m_temp;
    std::unique_ptr<test::MediaFixtures> m_media;
    // The project of SD BT.709 bars, whose films of every codec share its segments.
    QString m_codecsRoot;
    QHash<QString, QByteArray> m_shownFootage;
};

QByteArray tst_FilmColours::shownFootage(const QString &footage, double seconds)
{
    const QString key = footage + QLatin1Char('@') + QString::number(seconds);
    auto found = m_shownFootage.constFind(key);
    if (found == m_shownFootage.cend())
        found = m_shownFootage.insert(key, test::frameRgbAsShown(footage, seconds));
    return *found;
}

void tst_FilmColours::initTestCase()
{
    QVERIFY(m_temp.isValid());
    m_media = std::make_unique<test::MediaFixtures>(m_temp.filePath(QStringLiteral("media")));
    QVERIFY(QDir().mkpath(m_media->folder()));
    m_codecsRoot = m_temp.filePath(QStringLiteral("codecs"));
    QVERIFY(QDir().mkpath(m_codecsRoot + QStringLiteral("/Cache")));
}

void tst_FilmColours::theFilmShowsTheColoursOfItsFootage_data()
{
    QTest::addColumn<Bars>("coding");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<ExportResolution>("resolution");
    QTest::addColumn<QSize>("film");
    QTest::addColumn<QString>("matrix");

    const QSize sd(320, 180);
    const QSize hd(1280, 720);
    const ExportResolution own = ExportResolution::source;
    QTest::newRow("BT.709 in HD") << Bars::bt709 << hd << own << hd << QStringLiteral("bt709");
    QTest::newRow("BT.601 in SD") << Bars::bt601 << sd << own << sd << QStringLiteral("smpte170m");
    QTest::newRow("BT.601 in SD, film in HD")
        << Bars::bt601 << sd << ExportResolution::p720 << hd << QStringLiteral("bt709");
    QTest::newRow("BT.2020 at 10 bits") << Bars::bt2020TenBit << sd << own << sd << QStringLiteral("smpte170m");
    QTest::newRow("untagged HD") << Bars::untagged << hd << own << hd << QStringLiteral("bt709");
    QTest::newRow("untagged SD") << Bars::untagged << sd << own << sd << QStringLiteral("smpte170m");
    QTest::newRow("full-range Motion JPEG") << Bars::fullRangeJpeg << sd << own << sd << QStringLiteral("smpte170m");
}

void tst_FilmColours::theFilmShowsTheColoursOfItsFootage()
{
    QFETCH(Bars, coding);
    QFETCH(QSize, source);
    QFETCH(ExportResolution, resolution);
    QFETCH(QSize, film);
    QFETCH(QString, matrix);

    const QString footage = m_media->colourBars(coding, source);
    QVERIFY(!footage.isEmpty());
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Cache")));
    StudioProject project;
    project.assets = {imported(footage, root.path())};
    project.settings.fps = 25;
    project.settings.exportResolution = resolution;
    project.settings.softwareEncoding = true;
    const ExportRecord record = test::explained(
        [&] { return test::realPipeline().render(project, root.path(), false, false); });

    verifyTags(record.path, matrix);
    const QByteArray shown = test::frameRgbAsShown(record.path, 0.5);
    const QByteArray original = shownFootage(footage);
    const QString off = compareBars([&](int n) { return barAt(shown, film, n, film.width()); },
                                    [&](int n) { return barAt(original, source, n, source.width()); }, 2);
    QVERIFY2(off.isEmpty(), qPrintable(off));

    // The thumbnails, of the film and of the clip, show them too, within what JPEG keeps.
    const QString candidates = compareBars([&](int n) { return barAt(QImage(record.thumbnails.value(2)), n); },
                                           [&](int n) { return barAt(original, source, n, source.width()); }, 4);
    QVERIFY2(candidates.isEmpty(), qPrintable(candidates));
    const QString thumbnail = compareBars([&](int n) { return barAt(QImage(*project.assets[0].thumbnail), n); },
                                          [&](int n) { return barAt(original, source, n, source.width()); }, 4);
    QVERIFY2(thumbnail.isEmpty(), qPrintable(thumbnail));
}

void tst_FilmColours::everyCodecIsCodedAndTaggedAlike_data()
{
    QTest::addColumn<ExportCodec>("codec");
    QTest::newRow("H.264") << ExportCodec::h264;
    QTest::newRow("HEVC") << ExportCodec::hevc;
    QTest::newRow("AV1") << ExportCodec::av1;
    QTest::newRow("ProRes") << ExportCodec::prores;
    QTest::newRow("FFV1") << ExportCodec::ffv1;
}

void tst_FilmColours::everyCodecIsCodedAndTaggedAlike()
{
    QFETCH(ExportCodec, codec);
    const QSize sd(320, 180);
    const QString footage = m_media->colourBars(Bars::bt709, sd);
    QVERIFY(!footage.isEmpty());
    StudioProject project;
    project.assets = {imported(footage, m_codecsRoot)};
    project.settings.fps = 25;
    project.settings.exportResolution = ExportResolution::source;
    project.settings.exportCodec = codec;
    project.settings.softwareEncoding = true;
    const ExportRecord record = test::explained(
        [&] { return test::realPipeline().render(project, m_codecsRoot, false, false); });

    verifyTags(record.path, QStringLiteral("smpte170m"));
    const QByteArray shown = test::frameRgbAsShown(record.path, 0.5);
    const QByteArray original = shownFootage(footage);
    const QString off = compareBars([&](int n) { return barAt(shown, sd, n, sd.width()); },
                                    [&](int n) { return barAt(original, sd, n, sd.width()); }, 2);
    QVERIFY2(off.isEmpty(), qPrintable(off));
}

// The five-second preview and the vertical Short are encoded as the film is.
void tst_FilmColours::thePreviewAndTheShortToo()
{
    const QSize hd(1280, 720);
    const QString footage = m_media->colourBars(Bars::bt709, hd);
    QVERIFY(!footage.isEmpty());
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Cache")));
    const StudioProject project = clipAndHook(footage, root.path());
    const QByteArray original = shownFootage(footage);

    const ExportRecord preview = test::explained(
        [&] { return test::realPipeline().render(project, root.path(), false, true); });
    verifyTags(preview.path, QStringLiteral("bt709"));
    const QByteArray previewFrame = test::frameRgbAsShown(preview.path, 0.5);
    const QString previewOff = compareBars([&](int n) { return barAt(previewFrame, hd, n, hd.width()); },
                                           [&](int n) { return barAt(original, hd, n, hd.width()); }, 2);
    QVERIFY2(previewOff.isEmpty(), qPrintable(previewOff));

    // The Short shows the middle of the frame, where the bars are cyan, green and magenta.
    const QSize portrait(180, 320);
    const ExportRecord vertical = test::explained(
        [&] { return test::realPipeline().render(project, root.path(), true, false, portrait); });
    verifyTags(vertical.path, QStringLiteral("smpte170m"));
    const QByteArray verticalFrame = test::frameRgbAsShown(vertical.path, 0.5);
    const int barsWidth = 569; // the footage scaled to the Short's height: 1280 × 320 / 720
    const QString verticalOff = compareBars(
        [&](int n) { return barAt(verticalFrame, portrait, std::clamp(n, 3, 4), barsWidth); },
        [&](int n) { return barAt(original, hd, std::clamp(n, 3, 4), hd.width()); }, 2);
    QVERIFY2(verticalOff.isEmpty(), qPrintable(verticalOff));
}

// A hook opening joins clips as 16-bit Y'CbCr, each in its own matrix: the film shows each clip's
// colours, a photo's included, whichever comes first.
void tst_FilmColours::mixedFootageBehindAHookOpening()
{
    const QSize sd(320, 180);
    const QString bt709 = m_media->colourBars(Bars::bt709, sd);
    const QString bt601 = m_media->colourBars(Bars::bt601, sd);
    const QString untagged = m_media->colourBars(Bars::untagged, sd);
    QVERIFY(!bt709.isEmpty() && !bt601.isEmpty() && !untagged.isEmpty());
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Cache")));
    // The photo: one picture of the BT.601 bars, as R'G'B'.
    const QString photo = root.filePath(QStringLiteral("bars.png"));
    {
        const QByteArray rgb = shownFootage(bt601);
        QImage image(reinterpret_cast<const uchar *>(rgb.constData()), sd.width(), sd.height(), sd.width() * 3,
                     QImage::Format_RGB888);
        QVERIFY(image.copy().save(photo));
    }
    MediaAsset first = imported(bt709, root.path());
    MediaAsset second = imported(bt601, root.path());
    MediaAsset still = imported(photo, root.path());
    MediaAsset hook = imported(untagged, root.path());
    hook.role = ClipRole::hook;
    StudioProject project;
    project.assets = {first, second, still, hook};
    project.settings.fps = 25;
    project.settings.stillDuration = 1;
    project.settings.stillZoom = false;
    project.settings.exportResolution = ExportResolution::source;
    project.settings.softwareEncoding = true;
    const ExportRecord record = test::explained(
        [&] { return test::realPipeline().render(project, root.path(), false, false); });
    verifyTags(record.path, QStringLiteral("smpte170m"));

    // The hook's 1 s dissolves into the film over its last half second.
    const QList<std::pair<double, QString>> moments{
        {0.25, untagged}, {0.5 + 0.7, bt709}, {0.5 + 1.5, bt601}, {0.5 + 2.5, photo}};
    for (const auto &[seconds, footage] : moments) {
        const QByteArray shown = test::frameRgbAsShown(record.path, seconds);
        const QByteArray original = shownFootage(footage, footage == photo ? 0 : 0.5);
        const QString off = compareBars([&](int n) { return barAt(shown, sd, n, sd.width()); },
                                        [&](int n) { return barAt(original, sd, n, sd.width()); }, 2);
        QVERIFY2(off.isEmpty(), qPrintable(QFileInfo(footage).fileName() + QStringLiteral(": ") + off));
    }
}

void tst_FilmColours::warmthWarmsTheWholePicture_data()
{
    QTest::addColumn<double>("warmth");
    QTest::addColumn<QList<int>>("white");
    // The 75 % white bar (191) balanced from daylight of 6500 K to 7700 K: red ×1.039, green
    // ×0.997, blue ×0.931; to 5300 K: red ×0.946, green ×1.008, blue ×1.116.
    QTest::newRow("warmer") << 0.5 << QList<int>{199, 190, 178};
    QTest::newRow("cooler") << -0.5 << QList<int>{181, 192, 213};
}

// Warmth shifts the white of the whole picture, its bright daylight parts included, not only the
// darkest shadows.
void tst_FilmColours::warmthWarmsTheWholePicture()
{
    QFETCH(double, warmth);
    QFETCH(QList<int>, white);
    const QSize sd(320, 180);
    const QString footage = m_media->colourBars(Bars::bt709, sd);
    QVERIFY(!footage.isEmpty());
    StudioProject project;
    project.assets = {imported(footage, m_codecsRoot)};
    project.assets[0].grade = ClipGrade();
    project.assets[0].grade->temperature = warmth;
    project.settings.fps = 25;
    project.settings.exportResolution = ExportResolution::source;
    project.settings.softwareEncoding = true;
    const ExportRecord record = test::explained(
        [&] { return test::realPipeline().render(project, m_codecsRoot, false, false); });
    const QByteArray shown = test::frameRgbAsShown(record.path, 0.5);
    const QString off = compareBars([&](int) { return barAt(shown, sd, 0, sd.width()); }, [&](int) { return white; },
                                    2);
    QVERIFY2(off.isEmpty(), qPrintable(off));
}

void tst_FilmColours::hdrFootageShowsTheSceneItRecorded_data()
{
    QTest::addColumn<Bars>("coding");
    QTest::newRow("HLG") << Bars::hlg;
    QTest::newRow("PQ") << Bars::pq;
}

// A phone's HDR clip made from SDR bars comes out as those bars: HDR reference white lands at SDR
// white, so the 75 % bars stay 75 % and keep their hue, and no channel clips that the SDR bars do
// not clip; in the film, the Short and the clip's thumbnail alike.
void tst_FilmColours::hdrFootageShowsTheSceneItRecorded()
{
    QFETCH(Bars, coding);
    const QSize sd(320, 180);
    const QString footage = m_media->colourBars(coding, sd);
    const QString reference = m_media->colourBars(Bars::bt709, sd);
    QVERIFY(!footage.isEmpty() && !reference.isEmpty());
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Cache")));
    const StudioProject project = clipAndHook(footage, root.path());
    const QByteArray sdr = shownFootage(reference);
    const auto expected = [&](int n) { return barAt(sdr, sd, n, sd.width()); };
    // Within `tolerance` of the SDR bars, and at 0 or 255 only where they are. A channel the SDR
    // bars hold at black (0 to 2) may read up to 10: 10-bit HDR codes it to within about 0.0002 of
    // white's light, which BT.1886 turns into a few code values above black (exact arithmetic on
    // this very fixture gives 7 for the HLG green bar's blue).
    const auto compare = [&](const QString &what, const std::function<QList<int>(int)> &actual, int tolerance,
                             int first, int last) {
        int largest = 0;
        int aboveBlack = 0;
        for (int n = first; n <= last; ++n) {
            const QList<int> a = actual(n);
            const QList<int> e = expected(n);
            if (a.size() != 3 || e.size() != 3)
                return QStringLiteral("%1: bar %2 unreadable").arg(what).arg(n);
            for (int c = 0; c < 3; ++c) {
                const bool clipped = (a[c] == 0 && e[c] != 0) || (a[c] == 255 && e[c] != 255);
                const bool black = e[c] <= 2;
                if (clipped || std::abs(a[c] - e[c]) > (black ? std::max(tolerance, 10) : tolerance))
                    return QStringLiteral("%1: bar %2 is %3, not %4").arg(what).arg(n).arg(text(a), text(e));
                int &off = black ? aboveBlack : largest;
                off = std::max(off, std::abs(a[c] - e[c]));
            }
        }
        qInfo("%s: within %d code values of the SDR bars, %d where they are black", qPrintable(what), largest,
              aboveBlack);
        return QString();
    };

    const ExportRecord film = test::explained(
        [&] { return test::realPipeline().render(project, root.path(), false, false); });
    verifyTags(film.path, QStringLiteral("smpte170m"));
    const QByteArray shown = test::frameRgbAsShown(film.path, 0.5);
    const QString filmOff = compare(
        QStringLiteral("film"), [&](int n) { return barAt(shown, sd, n, sd.width()); }, 6, 0, 7);
    QVERIFY2(filmOff.isEmpty(), qPrintable(filmOff));
    // The thumbnails, of the film and of the clip, within what JPEG keeps.
    const QString candidateOff = compare(
        QStringLiteral("film's thumbnail"), [&](int n) { return barAt(QImage(film.thumbnails.value(2)), n); }, 10, 0,
        7);
    QVERIFY2(candidateOff.isEmpty(), qPrintable(candidateOff));
    const QString thumbnailOff = compare(
        QStringLiteral("clip's thumbnail"), [&](int n) { return barAt(QImage(*project.assets[0].thumbnail), n); }, 10,
        0, 7);
    QVERIFY2(thumbnailOff.isEmpty(), qPrintable(thumbnailOff));

    // The Short shows the middle of the frame, where the bars are cyan, green and magenta.
    const QSize portrait(180, 320);
    const ExportRecord vertical = test::explained(
        [&] { return test::realPipeline().render(project, root.path(), true, false, portrait); });
    const QByteArray verticalFrame = test::frameRgbAsShown(vertical.path, 0.5);
    const int barsWidth = 569; // the footage scaled to the Short's height: 320 × 320 / 180
    const QString shortOff = compare(
        QStringLiteral("Short"), [&](int n) { return barAt(verticalFrame, portrait, n, barsWidth); }, 6, 3, 4);
    QVERIFY2(shortOff.isEmpty(), qPrintable(shortOff));
}

QTEST_MAIN(tst_FilmColours)
#include "tst_FilmColours.moc"
