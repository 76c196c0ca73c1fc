// The edit-and-slider pair: mappings, display, reading back, line steps and the shared throttle.

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "core/platform/Clock.h"
#include "gui/view/CBitmapSlider.h"
#include "gui/view/CEditSliderPair.h"
#include "tests/gui/filters/TestRegistry.h"

namespace {

// Exercises the pair that keeps a slider and an edit field on one value. The slider runs over
// positions 0 to 10000 with the maximum value at 0, and a position is turned into a value on a
// linear or logarithmic scale. AttachTrackbar binds the controls, after which scrolling, typing or
// the real slider changes the value. Scrolling passes a throttle shared by the whole program, so
// the tests put a manual clock behind it and advance that clock themselves.
struct PairFixture {
    // Must stay ahead of slider and edit, whose initialisers take its address. It owns both as
    // their parent and deletes them, so the fixture needs no destructor.
    QWidget dialog;
    CBitmapSlider* slider = new CBitmapSlider(Qt::Vertical, &dialog);
    QLineEdit* edit = new QLineEdit(&dialog);
    CEditSliderPair pair;
};

} // namespace

class TestEditSliderPair : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        CEditSliderPair::SetThrottleClock(&clock_);
        clock_.now = 100000;
    }
    // The throttle holds a plain pointer to a member of this object, so it has to be detached
    // before the object goes away.
    void cleanup() { CEditSliderPair::SetThrottleClock(nullptr); }

    void mapping_data()
    {
        QTest::addColumn<int>("minValue");
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<bool>("logarithmic");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("position");
        // Logarithmic positions follow the ratio of the value to the ends, so the lowest value
        // sits at 10000 and the highest at 0.
        QTest::newRow("log low end") << 20 << 20000 << true << 20 << 10000;
        QTest::newRow("log high end") << 20 << 20000 << true << 20000 << 0;
        QTest::newRow("linear middle") << 0 << 100 << false << 50 << 5000;
        QTest::newRow("linear max at top") << 0 << 100 << false << 100 << 0;
        QTest::newRow("negative range") << -100 << 100 << false << 0 << 5000;
        // A logarithm cannot start at zero, and the expected middle fits a low end taken as 1: 100
        // is the geometric mean of 1 and 10000.
        QTest::newRow("log from zero") << 0 << 10000 << true << 100 << 5000;
    }
    void mapping()
    {
        QFETCH(int, minValue);
        QFETCH(int, maxValue);
        QFETCH(bool, logarithmic);
        QFETCH(int, value);
        QFETCH(int, position);
        PairFixture f;
        f.pair.AttachTrackbar(&f.dialog, f.slider, f.edit, minValue, maxValue, value, logarithmic, 1);
        QCOMPARE(f.pair.Position(), position);
        QCOMPARE(f.slider->value(), position);
        QCOMPARE(f.pair.Value(), value);
    }

    void logMiddleIsGeometricMean()
    {
        PairFixture f;
        f.pair.AttachTrackbar(&f.dialog, f.slider, f.edit, 20, 20000, 1000, true, 1);
        // The square root of 20 * 20000 is about 632.5, cut to 632; a linear scale would give
        // 10010.
        QCOMPARE(f.pair.ValueAt(5000), 632);
    }

    // Every value survives value -> position -> value within one slider position's worth of value.
    void roundTrip()
    {
        PairFixture f;
        f.pair.AttachTrackbar(&f.dialog, f.slider, f.edit, 0, 1000, 0, false, 1);
        for (int v = 0; v <= 1000; ++v)
            QVERIFY(std::abs(f.pair.ValueAt(f.pair.PositionOf(v)) - v) <= 1);
        f.pair.AttachTrackbar(&f.dialog, f.slider, f.edit, 20, 20000, 20, true, 1);
        // One position on this scale changes the value by about 0.07 percent, close to 14 at the
        // top end, where v / 1000 + 1 allows 21. The stride of 37 keeps the loop short.
        for (int v = 20; v <= 20000; v += 37) {
            const int back = f.pair.ValueAt(f.pair.PositionOf(v));
            QVERIFY2(std::abs(back - v) <= v / 1000 + 1, qPrintable(QString("%1 -> %2").arg(v).arg(back)));
        }
    }

    void display_data()
    {
        QTest::addColumn<int>("divisor");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << 1 << 50 << "50";
        // A divisor of 0 acts like 1, so the number is shown as it stands. With a real divisor the
        // text gets a leading space and as many decimals as the divisor has zeros.
        QTest::newRow("no divisor") << 0 << 1234 << "1234";
        QTest::newRow("hundredths") << 100 << 1234 << " 12.34";
        QTest::newRow("thousandths") << 1000 << 1234 << " 1.234";
        QTest::newRow("negative hundredths") << 100 << -250 << " -2.50";
    }
    void display()
    {
        QFETCH(int, divisor);
        QFETCH(int, value);
        QFETCH(QString, text);
        PairFixture f;
        f.pair.AttachTrackbar(&f.dialog, f.slider, f.edit, -10000, 10000, value, false, divisor);
        QCOMPARE(f.edit->text(), text);
        QCOMPARE(f.pair.Value(), value);
    }

    void reading_data()
    {
        QTest::addColumn<int>("divisor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::newRow("rounds up to one decimal") << 1 << "12.96" << 13;
        // The number is rounded to one decimal and the rest is then cut off: 12.96 becomes 13.0
        // and gives 13, while 12.94 becomes 12.9 and gives 12.
        QTest::newRow("cuts after one decimal") << 1 << "12.94" << 12;
        QTest::newRow("above maximum") << 1 << "5000" << 1000;
        QTest::newRow("below minimum") << 1 << "-5" << 0;
        QTest::newRow("not a number") << 1 << "abc" << 0;
        // Scaling comes before that rounding. Rounding 3.25 first would give 3.3 and then 330.
        QTest::newRow("scaled by divisor") << 100 << "3.25" << 325;
    }
    void reading()
    {
        QFETCH(int, divisor);
        QFETCH(QString, typed);
        QFETCH(int, value);
        PairFixture f;
        f.pair.AttachTrackbar(&f.dialog, f.slider, f.edit, 0, 1000, 500, false, divisor);
        f.edit->setText(typed);
        QCOMPARE(f.pair.Value(), value);
    }

    void valueIsZeroOnceTheDialogIsGone()
    {
        auto* dialog = new QWidget;
        auto* slider = new CBitmapSlider(Qt::Horizontal, dialog);
        auto* edit = new QLineEdit(dialog);
        CEditSliderPair pair;
        pair.AttachTrackbar(dialog, slider, edit, 10, 100, 50, false, 1);
        QCOMPARE(pair.Value(), 50);
        delete dialog;
        // The result is 0 although the range starts at 10, so it is not limited to the range once
        // the controls are gone.
        QCOMPARE(pair.Value(), 0);
    }

    void lineSteps()
    {
        PairFixture f;
        f.pair.AttachTrackbar(&f.dialog, f.slider, f.edit, 0, 30000, 15000, false, 1);
        // Both expected steps fit range / 10000 + 1: 30000 gives 3 + 1 = 4, and 100 gives 0 + 1 =
        // 1.
        QCOMPARE(f.pair.Step(), 4);
        QCOMPARE(f.slider->singleStep(), 4);
        f.pair.AttachTrackbar(&f.dialog, f.slider, f.edit, 0, 100, 50, false, 1);
        QCOMPARE(f.pair.Step(), 1);
    }

    // On a coarse range one slider position is less than one unit: a line step still moves the value.
    void lineDownThatChangesNothingLowersByStep()
    {
        PairFixture f;
        f.pair.AttachTrackbar(&f.dialog, f.slider, f.edit, 0, 100, 50, false, 1);
        // One position down from 5000 stands for 49.99, too little to change the whole number, so
        // the value is lowered by Step() instead.
        QVERIFY(f.pair.OnScroll(CEditSliderPair::LineDown, 0));
        QCOMPARE(f.pair.Value(), 49);
        // Without 50 ms on the clock the second scroll would fall inside the throttle and be
        // refused.
        clock_.Advance(50);
        QVERIFY(f.pair.OnScroll(CEditSliderPair::LineUp, 0));
        QCOMPARE(f.pair.Value(), 50);
    }

    void pageAndEnds()
    {
        PairFixture f;
        f.pair.AttachTrackbar(&f.dialog, f.slider, f.edit, 0, 100, 50, false, 1);
        // A page is a tenth of the travel, 1000 positions, which is 10 units on this range.
        QVERIFY(f.pair.OnScroll(CEditSliderPair::PageUp, 0));
        QCOMPARE(f.pair.Value(), 60);
        clock_.Advance(60);
        // The position argument counts only for ThumbTrack. Position 0 would mean the maximum, yet
        // Bottom gives 0. For the thumb, 2500 is a quarter of the way down from 100, hence 75.
        QVERIFY(f.pair.OnScroll(CEditSliderPair::Bottom, 0));
        QCOMPARE(f.pair.Value(), 0);
        clock_.Advance(60);
        QVERIFY(f.pair.OnScroll(CEditSliderPair::Top, 0));
        QCOMPARE(f.pair.Value(), 100);
        clock_.Advance(60);
        QVERIFY(f.pair.OnScroll(CEditSliderPair::ThumbTrack, 2500));
        QCOMPARE(f.pair.Value(), 75);
    }

    // The throttle is one time for all pairs of the program.
    void throttleIsSharedAcrossPairs()
    {
        PairFixture a;
        PairFixture b;
        a.pair.AttachTrackbar(&a.dialog, a.slider, a.edit, 0, 100, 50, false, 1);
        b.pair.AttachTrackbar(&b.dialog, b.slider, b.edit, 0, 100, 50, false, 1);
        QSignalSpy edited(&b.pair, &CEditSliderPair::valueEdited);
        QVERIFY(a.pair.OnScroll(CEditSliderPair::ThumbTrack, 1000));
        // At 49 ms a scroll on the second pair is still refused, with no change and no signal; at
        // 50 ms it is accepted.
        clock_.Advance(49);
        QVERIFY(!b.pair.OnScroll(CEditSliderPair::ThumbTrack, 1000));
        QCOMPARE(b.pair.Value(), 50);
        QCOMPARE(edited.count(), 0);
        clock_.Advance(1);
        QVERIFY(b.pair.OnScroll(CEditSliderPair::ThumbTrack, 1000));
        QCOMPARE(b.pair.Value(), 90);
        QCOMPARE(edited.count(), 1);
    }

    // Driving the real slider: a drag inside the throttle leaves the value; the release always counts.
    void sliderDragAndRelease()
    {
        PairFixture f;
        f.pair.AttachTrackbar(&f.dialog, f.slider, f.edit, 0, 100, 50, false, 1);
        // Sub moves towards position 0, which is upwards and so raises the value: 5000 to 4000 is
        // 50 to 60.
        f.slider->triggerAction(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(f.pair.Value(), 60);
        f.slider->setSliderDown(true);
        // The clock has not moved since the page step, so this drag is dropped. The release takes
        // over the position the slider was left at, 3000, and gives 70.
        f.slider->setSliderPosition(3000);
        QCOMPARE(f.pair.Value(), 60);
        f.slider->setSliderDown(false);
        QCOMPARE(f.pair.Value(), 70);
    }

    // Attached to other controls, the pair follows only those.
    void reattachingMovesToTheNewControls()
    {
        PairFixture f;
        auto* otherSlider = new CBitmapSlider(Qt::Vertical, &f.dialog);
        auto* otherEdit = new QLineEdit(&f.dialog);
        f.pair.AttachTrackbar(&f.dialog, f.slider, f.edit, 0, 100, 50, false, 1);
        f.pair.AttachTrackbar(&f.dialog, otherSlider, otherEdit, 0, 100, 50, false, 1);
        QSignalSpy edited(&f.pair, &CEditSliderPair::valueEdited);
        // The old slider must not reach the pair at all. As the clock stands still, an accepted
        // scroll here would also block the one on the new slider below.
        f.slider->triggerAction(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(edited.count(), 0);
        otherSlider->triggerAction(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(edited.count(), 1);
        QCOMPARE(otherEdit->text(), QString("60"));
    }

    void scrollBarLimits()
    {
        QWidget dialog;
        auto* bar = new QScrollBar(Qt::Horizontal, &dialog);
        auto* edit = new QLineEdit(&dialog);
        CEditSliderPair pair;
        // A maximum of 40000 is refused with 0, while 30000 is accepted with 1. The bar itself
        // still runs from 0 to 10000, so 15000 of 30000 lands on 5000.
        QCOMPARE(pair.AttachScrollBar(&dialog, bar, edit, 0, 40000, 0, false, 1), 0);
        QCOMPARE(pair.AttachScrollBar(&dialog, bar, edit, 0, 30000, 15000, false, 1), 1);
        QCOMPARE(bar->maximum(), 10000);
        QCOMPARE(bar->value(), 5000);
    }

    void typedValueMovesSlider()
    {
        PairFixture f;
        f.pair.AttachTrackbar(&f.dialog, f.slider, f.edit, 0, 100, 50, false, 1);
        QSignalSpy edited(&f.pair, &CEditSliderPair::valueEdited);
        f.edit->setText("20");
        // setText does not emit editingFinished, so the end of typing is signalled by hand.
        emit f.edit->editingFinished();
        QCOMPARE(f.slider->value(), 8000);
        // Moving the slider to 8000 from code must not count as a second edit.
        QCOMPARE(edited.count(), 1);
    }

private:
    faceton::ManualClock clock_;
};

static RegisterTest<TestEditSliderPair> registerEditSliderPair;

#include "TestEditSliderPair.moc"
