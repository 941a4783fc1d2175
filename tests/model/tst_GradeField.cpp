/*
 * Tests per-field access to a clip grade through GradeField. value() and setValue() must each
 * reach exactly one field, and an untouched grade must read each field's neutral value. Each
 * field's declared range must match what validate() accepts. clampedToRanges() must pull values
 * into range, turn values that are not finite into the neutral value, and leave unset optional
 * fields and the LUT path alone.
 */
#include "model/ClipGrade.h"
#include "model/GradeField.h"
#include "model/StudioError.h"
#include "support/Numbers.h"

#include <QTest>

#include <limits>

using namespace kinoloom;
using test::infinity;
using test::notANumber;

// Needed so that GradeField can be a QTest data column in clampedToRanges_data().
Q_DECLARE_METATYPE(GradeField)

namespace {

// Turns validate()'s StudioError into false, so a check can tell a rejected grade apart from a
// test failure.
bool validates(const ClipGrade &grade)
{
    try {
        grade.validate();
        return true;
    } catch (const StudioError &) {
        return false;
    }
}

} // namespace

class tst_GradeField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every field reads back what was written, and a neutral grade reads each field's neutral value.
    void eachFieldReadsWhatWasWritten()
    {
        for (const GradeField field : allGradeFields()) {
            QCOMPARE(ClipGrade().value(field), gradeFieldRange(field).neutral);
            ClipGrade grade;
            grade.setValue(field, 0.25);
            QCOMPARE(grade.value(field), 0.25);
            for (const GradeField other : allGradeFields()) {
                if (other != field)
                    QCOMPARE(grade.value(other), gradeFieldRange(other).neutral);
            }
        }
        ClipGrade grade;
        grade.setValue(GradeField::contrastStretch, 40);
        // Contrast stretch is held as an optional value; setting it leaves highlight recovery
        // unset rather than at a neutral number.
        QCOMPARE(grade.contrastStretchValue, std::optional<double>(40));
        QVERIFY(!grade.highlightRecoveryValue);
    }

    // The ranges are the ones validation holds a grade to: both ends pass, a step beyond fails.
    void rangesAreWhatValidationAccepts()
    {
        for (const GradeField field : allGradeFields()) {
            const GradeFieldRange range = gradeFieldRange(field);
            for (const double inside : {range.lower, range.upper}) {
                ClipGrade grade;
                grade.setValue(field, inside);
                QVERIFY2(validates(grade), qPrintable(QString::number(int(field))));
            }
            // A value 0.01 past either end must fail, while both ends pass, so each range is
            // closed at both ends.
            for (const double outside : {range.lower - 0.01, range.upper + 0.01}) {
                ClipGrade grade;
                grade.setValue(field, outside);
                QVERIFY2(!validates(grade), qPrintable(QString::number(int(field))));
            }
        }
    }

    void clampedToRanges_data()
    {
        QTest::addColumn<GradeField>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // Finite values go to the nearest end: a stretch of 700 becomes the upper end, 100, and
        // brightness 5 becomes 0.2.
        QTest::newRow("a stretch of 700 becomes 100") << GradeField::contrastStretch << 700.0 << 100.0;
        QTest::newRow("a negative recovery becomes 0") << GradeField::highlightRecovery << -3.0 << 0.0;
        QTest::newRow("brightness above the range") << GradeField::brightness << 5.0 << 0.2;
        QTest::newRow("contrast below the range") << GradeField::contrast << 0.0 << 0.5;
        // Values that are not finite go to the neutral value, not to an end: negative infinity for
        // temperature gives 0, not its lower end.
        QTest::newRow("gamma that is not a number is neutral") << GradeField::gamma << notANumber << 1.0;
        QTest::newRow("infinite saturation is neutral") << GradeField::saturation << infinity << 1.0;
        QTest::newRow("infinite negative temperature is neutral") << GradeField::temperature << -infinity << 0.0;
        QTest::newRow("a stretch that is not a number is neutral") << GradeField::contrastStretch << notANumber << 0.0;
        QTest::newRow("a value inside stays") << GradeField::lutStrength << 35.5 << 35.5;
    }

    void clampedToRanges()
    {
        QFETCH(GradeField, field);
        QFETCH(double, value);
        QFETCH(double, expected);
        ClipGrade grade;
        grade.setValue(field, value);
        // A LUT path is set so the check below shows that clamping carries the fields that are not
        // numbers over unchanged.
        grade.stylishLUT = QStringLiteral("/l/look.cube");
        const ClipGrade clamped = grade.clampedToRanges();
        QCOMPARE(clamped.value(field), expected);
        QCOMPARE(clamped.stylishLUT, grade.stylishLUT);
    }

    void unsetStretchAndRecoveryStayUnset()
    {
        const ClipGrade clamped = ClipGrade().clampedToRanges();
        QVERIFY(!clamped.contrastStretchValue);
        QVERIFY(!clamped.highlightRecoveryValue);
        // Clamping a default grade must give back a grade equal to the default in every field.
        QCOMPARE(clamped, ClipGrade());
    }
};

QTEST_GUILESS_MAIN(tst_GradeField)
#include "tst_GradeField.moc"
