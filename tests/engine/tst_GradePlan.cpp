/*
 * Checks how GradePlan::of turns a ClipGrade, and an optional look path, into optional eq, levels,
 * curve, white balance and look stages, and how filterChain writes those stages out as FFmpeg
 * filter text. The data-driven tests compare each stage against a plan built by hand. Other tests
 * take a plan from of() and then set returnMatrix, colourSpace, legacy or the look's weight
 * directly, to choose which way the chain is written. warmth is checked at fixed points and for
 * smooth, one-way change across its range. scalerMatrix is checked for mapping a source
 * colour-space tag to a scaler matrix name, or to none.
 */
#include "engine/media/FFmpegText.h"
#include "engine/pipeline/segments/GradePlan.h"

#include <QTest>

using namespace kinoloom;

// Both types must be registered as metatypes before QTest columns and QFETCH can carry them.
Q_DECLARE_METATYPE(GradePlan)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Starts from a default ClipGrade and applies one edit. The parameter is a plain function pointer,
// so only a capture-free lambda converts to it, and each row's lambda is capture-free.
ClipGrade grade(void (*edit)(ClipGrade &))
{
    ClipGrade g;
    edit(g);
    return g;
}

} // namespace

class tst_GradePlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stagesOfAGrade_data()
    {
        QTest::addColumn<ClipGrade>("grade");
        QTest::addColumn<QString>("look");
        QTest::addColumn<GradePlan>("expected");

        // A default grade with no look path must give a plan with every stage empty.
        QTest::newRow("neutral runs nothing") << ClipGrade() << QString() << GradePlan();
        // Setting stretch and recovery to 0 explicitly must still add no levels stage and no curve
        // stage.
        QTest::newRow("stretch and recovery of 0 run nothing") << grade([](ClipGrade &g) {
            g.setContrastStretch(0);
            g.setHighlightRecovery(0);
        }) << QString() << GradePlan();

        GradePlan eq;
        // The four values are brightness, contrast, saturation and gamma, the same order the eq
        // filter text uses below. Only gamma is changed, so the other three keep their neutral
        // values 0, 1 and 1.
        eq.eq = GradePlan::Eq{0, 1, 1, 1.2};
        QTest::newRow("any of the four eq values runs eq with all four")
            << grade([](ClipGrade &g) { g.gamma = 1.2; }) << QString() << eq;

        GradePlan levels;
        // Stretch 100 raises the low point to 0.08 and lowers the high point to 0.92; the filter
        // chain test below shows the same pair written per channel.
        levels.levels = GradePlan::Levels{0.08, 0.92};
        QTest::newRow("stretch 100 gives levels 0.08 and 0.92")
            << grade([](ClipGrade &g) { g.setContrastStretch(100); }) << QString() << levels;

        GradePlan curve;
        // The lower half stays on the diagonal and only the top bends. At the top, 1 maps to 0.89
        // at recovery 50 and to 0.78 at recovery 100, as the filter chain test shows.
        curve.curve = GradePlan::Curve{
            {QPointF(0, 0), QPointF(0.5, 0.5), QPointF(0.75, 0.71), QPointF(0.9, 0.82), QPointF(1, 0.89)}};
        QTest::newRow("recovery 50 bends the top of the curve")
            << grade([](ClipGrade &g) { g.setHighlightRecovery(50); }) << QString() << curve;

        GradePlan warm;
        // The expected gains come from warmth itself, so this row checks only that temperature
        // feeds the white balance stage.
        warm.whiteBalance = GradePlan::warmth(0.5);
        QTest::newRow("temperature 0.5 balances the whole picture's white")
            << grade([](ClipGrade &g) { g.temperature = 0.5; }) << QString() << warm;

        GradePlan look;
        // lutStrength is a percentage: 40 becomes a look weight of 0.4.
        look.look = GradePlan::Look{QStringLiteral("/r/look.cube"), 0.4};
        QTest::newRow("a look path blends the look at its strength")
            << grade([](ClipGrade &g) { g.lutStrength = 40; }) << QStringLiteral("/r/look.cube") << look;
    }

    void stagesOfAGrade()
    {
        QFETCH(ClipGrade, grade);
        QFETCH(QString, look);
        QFETCH(GradePlan, expected);
        const GradePlan plan = GradePlan::of(grade, look);
        QCOMPARE(plan.eq, expected.eq);
        QCOMPARE(plan.levels, expected.levels);
        QCOMPARE(plan.whiteBalance, expected.whiteBalance);
        QCOMPARE(plan.look, expected.look);
        // The curve is compared field by field. x values are compared exactly, while y values are
        // computed, so they only need to match within 1e-12.
        QCOMPARE(bool(plan.curve), bool(expected.curve));
        if (expected.curve) {
            QCOMPARE(plan.curve->points.size(), expected.curve->points.size());
            for (qsizetype i = 0; i < expected.curve->points.size(); ++i) {
                QCOMPARE(plan.curve->points[i].x(), expected.curve->points[i].x());
                QVERIFY(qAbs(plan.curve->points[i].y() - expected.curve->points[i].y()) < 1e-12);
            }
        }
        // isEmpty must be true exactly when all five stages are absent.
        QCOMPARE(plan.isEmpty(),
                 !expected.eq && !expected.levels && !expected.curve && !expected.whiteBalance && !expected.look);
    }

    // The filter text is the plan written out, in the render's order.
    void filterChainRunsTheStagesInOrder()
    {
        // The grade fills four stages at once, so the expected text fixes their order: eq,
        // colorlevels, curves, colorchannelmixer. Each stage starts with a comma so the chain can
        // be appended to other filters. The mixer gains are formatted with ffmpegNumber, so this
        // test does not depend on how those numbers are printed.
        ClipGrade g;
        g.brightness = 0.1;
        g.setContrastStretch(100);
        g.setHighlightRecovery(100);
        g.temperature = -0.5;
        QCOMPARE(GradePlan::of(g).filterChain(),
                 QStringLiteral(",eq=brightness=0.1:contrast=1.0:saturation=1.0:gamma=1.0"
                                ",colorlevels=rimin=0.08:gimin=0.08:bimin=0.08:rimax=0.92:gimax=0.92:bimax=0.92"
                                ",curves=master='0/0 0.5/0.5 0.75/0.67 0.9/0.74 1/0.78'"
                                ",colorchannelmixer=rr=%1:gg=%2:bb=%3")
                     .arg(ffmpegNumber(GradePlan::warmth(-0.5).red), ffmpegNumber(GradePlan::warmth(-0.5).green),
                          ffmpegNumber(GradePlan::warmth(-0.5).blue)));
        // An empty plan writes nothing, not even a comma.
        QCOMPARE(GradePlan().filterChain(), QString());
    }

    // Warmth is a white balance of the whole picture, from daylight of 6500 K to daylight of
    // 6500 + 2400 × warmth K: warmer is red up and blue down, cooler the other way, about 7 %
    // each at the ends of the range, and nothing at all in the middle.
    void warmthBalancesTheWhite_data()
    {
        QTest::addColumn<double>("warmth");
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("green");
        QTest::addColumn<double>("blue");
        // At the warm end red rises by about 4 % and blue falls by about 7 %, while green barely
        // moves.
        QTest::newRow("warmest") << 0.5 << 1.03944 << 0.99676 << 0.93142;
        QTest::newRow("a little warmer") << 0.1 << 1.00885 << 0.99911 << 0.98356;
        QTest::newRow("neutral") << 0.0 << 1.0 << 1.0 << 1.0;
        QTest::newRow("coolest") << -0.5 << 0.94613 << 1.0078 << 1.11594;
    }
    void warmthBalancesTheWhite()
    {
        QFETCH(double, warmth);
        QFETCH(double, red);
        QFETCH(double, green);
        QFETCH(double, blue);
        const GradePlan::WhiteBalance gains = GradePlan::warmth(warmth);
        // On failure, the message prints the actual gain to six decimals, one more than the 1e-5
        // tolerance resolves.
        QVERIFY2(qAbs(gains.red - red) < 1e-5, qPrintable(QString::number(gains.red, 'f', 6)));
        QVERIFY2(qAbs(gains.green - green) < 1e-5, qPrintable(QString::number(gains.green, 'f', 6)));
        QVERIFY2(qAbs(gains.blue - blue) < 1e-5, qPrintable(QString::number(gains.blue, 'f', 6)));
        // Steady across the range: no jump near the middle, where colortemperature's model jumps.
        for (double w = -0.5; w < 0.5; w += 0.01) {
            const GradePlan::WhiteBalance here = GradePlan::warmth(w);
            const GradePlan::WhiteBalance next = GradePlan::warmth(w + 0.01);
            QVERIFY(next.red > here.red && next.blue < here.blue);
            QVERIFY(next.red - here.red < 0.003 && here.blue - next.blue < 0.005);
        }
    }

    void returnToTheSourcesMatrix_data()
    {
        QTest::addColumn<QString>("colourSpace");
        QTest::addColumn<std::optional<QString>>("matrix");
        // Only BT.709 and BT.2020 give a matrix name. BT.601, a missing tag and an unknown tag all
        // give none.
        QTest::newRow("BT.709") << QStringLiteral("bt709") << std::optional(QStringLiteral("bt709"));
        QTest::newRow("BT.2020") << QStringLiteral("bt2020nc") << std::optional(QStringLiteral("bt2020"));
        QTest::newRow("BT.601 is the scaler's own") << QStringLiteral("smpte170m") << std::optional<QString>();
        QTest::newRow("no tag") << QString() << std::optional<QString>();
        QTest::newRow("a tag the scaler does not know") << QStringLiteral("ycgco") << std::optional<QString>();
    }

    void returnToTheSourcesMatrix()
    {
        QFETCH(QString, colourSpace);
        QFETCH(std::optional<QString>, matrix);
        QCOMPARE(GradePlan::scalerMatrix(colourSpace), matrix);
    }

    // The way back is written once, after the R'G'B' stages and the look; eq alone never leaves
    // Y'CbCr and needs none.
    void theWayBackFollowsEveryRGBStage()
    {
        ClipGrade grade;
        grade.temperature = 0.2;
        // The default lutStrength gives a look weight of 1.0, yet the white balance stage still
        // forces the split and mix path.
        GradePlan plan = GradePlan::of(grade, QStringLiteral("/r/look.cube"));
        // returnMatrix is set directly, so the chain writes scale=out_color_matrix steps for it.
        plan.returnMatrix = QStringLiteral("bt709");
        const GradePlan::WhiteBalance warm = GradePlan::warmth(0.2);
        QCOMPARE(
            plan.filterChain(),
            QStringLiteral(",colorchannelmixer=rr=%1:gg=%2:bb=%3,split=2[base][look];[look]lut3d=file=/r/look.cube:"
                           "interp=tetrahedral,scale=out_color_matrix=bt709[graded];"
                           "[base][graded]blend=all_expr='A*0.0+B*1.0',scale=out_color_matrix=bt709,"
                           "format=yuv444p16le")
                .arg(ffmpegNumber(warm.red), ffmpegNumber(warm.green), ffmpegNumber(warm.blue)));
        // After eq the look is mixed by a table of the same expression; rendered as before, by
        // blend's.
        grade.contrast = 1.2;
        // With an eq stage present, the look is mixed by lut2 with one expression per component,
        // c0 to c2, instead of by blend. x and y take the places of blend's A and B.
        plan = GradePlan::of(grade, QStringLiteral("/r/look.cube"));
        QVERIFY(plan.filterChain().contains(QStringLiteral("[base][graded]lut2=c0='x*0.0+y*1.0':c1='x*0.0+y*1.0':"
                                                           "c2='x*0.0+y*1.0'")));
        // legacy switches the mix back to blend, even though eq is present.
        plan.legacy = true;
        QVERIFY(plan.filterChain().contains(QStringLiteral("[base][graded]blend=all_expr='A*0.0+B*1.0'")));
        ClipGrade eqOnly;
        eqOnly.contrast = 1.2;
        // An eq-only plan writes no scale step, even with a return matrix set.
        plan = GradePlan::of(eqOnly);
        plan.returnMatrix = QStringLiteral("bt709");
        QVERIFY(!plan.filterChain().contains(QStringLiteral("scale")));
    }

    // At full strength the look's picture goes on as the mix would hand it on (the same frames,
    // tst_PipelineSegments shows); after the R'G'B' stages, and as before, it is still mixed.
    void aLookAtFullStrengthIsNotMixed()
    {
        ClipGrade grade;
        grade.contrast = 1.1;
        grade.lutStrength = 100;
        GradePlan plan = GradePlan::of(grade, QStringLiteral("/r/look.cube"));
        // With a known tag and no white balance, the full-strength look runs straight: it is
        // converted to gbrpf32le, passed through lut3d, then set back to yuv444p with the tag
        // restored by setparams.
        plan.colourSpace = QStringLiteral("bt709");
        QCOMPARE(
            plan.filterChain(),
            QStringLiteral(",eq=brightness=0.0:contrast=1.1:saturation=1.0:gamma=1.0,format=gbrpf32le,"
                           "lut3d=file=/r/look.cube:interp=tetrahedral,format=yuv444p,setparams=colorspace=bt709"));
        // Without eq and without a colour space tag, the straight path ends in yuv444p16le and
        // writes no setparams step.
        plan.eq.reset();
        plan.colourSpace.clear();
        QCOMPARE(plan.filterChain(),
                 QStringLiteral(",format=gbrpf32le,lut3d=file=/r/look.cube:interp=tetrahedral,format=yuv444p16le"));
        // legacy brings back the split and blend path and drops the gbrpf32le conversion.
        plan.legacy = true;
        QVERIFY(plan.filterChain().contains(QStringLiteral("blend=all_expr='A*0.0+B*1.0'")));
        QVERIFY(!plan.filterChain().contains(QStringLiteral("gbrpf32le")));
        plan.legacy = false;
        // A white balance stage before the look forces the split again.
        plan.whiteBalance = GradePlan::WhiteBalance{1.05, 1, 0.95};
        QVERIFY(plan.filterChain().contains(QStringLiteral("split=2[base][look]")));
        plan.whiteBalance.reset();
        // Per the expectations below, a tag that gives nothing back also forces the split.
        plan.colourSpace = QStringLiteral("reserved"); // no tag to give back: mixed
        QVERIFY(plan.filterChain().contains(QStringLiteral("split=2[base][look]")));
        plan.colourSpace.clear();
        // The look is dereferenced here, so a look stage must already be present. A weight of 0.5
        // mixes both inputs equally.
        plan.look->weight = 0.5;
        QVERIFY(plan.filterChain().contains(QStringLiteral("blend=all_expr='A*0.5+B*0.5'")));
    }

    void theLookIsInterpolatedInFloatingPointWhereIntegersTakeIt_data()
    {
        QTest::addColumn<bool>("eq");
        QTest::addColumn<bool>("warmth");
        QTest::addColumn<double>("strength");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<bool>("floatingPoint");
        // Going by the rows: floating point is used when the look runs straight at full strength,
        // or when eq makes lut2 do the mixing. It is not used when blend mixes, whether because of
        // partial strength, a warmth stage without eq, or legacy.
        QTest::newRow("at full strength") << false << false << 100.0 << false << true;
        QTest::newRow("after eq, at full strength") << true << false << 100.0 << false << true;
        QTest::newRow("after eq, mixed by a table") << true << false << 40.0 << false << true;
        QTest::newRow("after eq and a warmth, mixed by a table") << true << true << 100.0 << false << true;
        // blend takes floating point too, and would be handed black.
        QTest::newRow("mixed by blend") << false << false << 40.0 << false << false;
        QTest::newRow("after a warmth, mixed by blend") << false << true << 100.0 << false << false;
        QTest::newRow("rendered as before") << true << false << 100.0 << true << false;
    }

    void theLookIsInterpolatedInFloatingPointWhereIntegersTakeIt()
    {
        QFETCH(bool, eq);
        QFETCH(bool, warmth);
        QFETCH(double, strength);
        QFETCH(bool, legacy);
        QFETCH(bool, floatingPoint);
        ClipGrade grade;
        grade.contrast = eq ? 1.1 : 1;
        grade.temperature = warmth ? 0.2 : 0;
        grade.lutStrength = strength;
        GradePlan plan = GradePlan::of(grade, QStringLiteral("/r/look.cube"));
        // Both the return matrix and the tag are set, so the straight full-strength path is open
        // whenever the stages allow it.
        plan.returnMatrix = QStringLiteral("bt709");
        plan.colourSpace = QStringLiteral("bt709");
        plan.legacy = legacy;
        QCOMPARE(plan.lookInFloatingPoint(), floatingPoint);
        const QString chain = plan.filterChain();
        QCOMPARE(chain.contains(QStringLiteral("format=gbrpf32le,lut3d=")), floatingPoint);
        // The float format may appear at most once, directly before lut3d, and not at all when
        // blend mixes.
        QCOMPARE(chain.count(QStringLiteral("gbrpf32le")), floatingPoint ? 1 : 0);
    }
};

// The tests build no widgets, so a GUI-less QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_GradePlan)
#include "tst_GradePlan.moc"
