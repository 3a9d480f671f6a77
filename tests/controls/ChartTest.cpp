/*
 * Checks three controls: the Pgs progress bar, the Pie chart and the PieCheckbox. For Pgs it
 * covers the filled width derived from Progress within Min..Max, the clamping rules between those
 * three values, skipping repaints when the width is unchanged, and the property round trip. For
 * Pie it covers how CreatePie turns percentages into cumulative slices and sizes the control,
 * hit-testing through a hit map, the mouse signals, the error hook and the custom colours.
 * DiscPoint repeats the chart's angle formula so that points can be picked inside a chosen slice,
 * face or rim. The C locale is set once so percent text uses a decimal point.
 */
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <numbers>

#include "controls/Caption.h"
#include "controls/Pgs.h"
#include "controls/Pie.h"
#include "controls/PieCheckbox.h"

using namespace orlunde;

namespace {

// grab renders the widget into a pixmap, so the colour is read from what was actually painted.
QColor PixelOf(QWidget& widget, int x, int y)
{
    return widget.grab().toImage().pixelColor(x, y);
}

// A point of the disc at a percentage position, `radius` of the way out from the centre
// (the control's own angle formula), or on the rim below it.
QPoint DiscPoint(const Pie& pie, double percent, double radius, double drop = 0)
{
    // 38 % lies at angle 0, to the right of the centre, and each 50 % is a half turn; 63 % gives
    // (25 / 50) * pi = pi / 2, straight below the centre since y grows downward.
    const double angle = (percent - 38) / 50 * std::numbers::pi;
    // One is taken from each dimension so the ellipse spans pixels 0 to w - 1; for a 200-wide
    // chart the centre x is lround(99.5) = 100.
    const double w = pie.PieChartWidth() - 1, h = pie.PieChartHeight() - 1;
    // drop pushes the point down by that many pixels, from the edge of the face onto the rim drawn
    // below it.
    return QPoint(static_cast<int>(std::lround(w / 2 + radius * w / 2 * std::cos(angle))),
                  static_cast<int>(std::lround(h / 2 + radius * h / 2 * std::sin(angle) + drop)));
}

} // namespace

class ChartTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // At 50 on a 0..100 range, half of the 200-pixel bar is filled; the left 100 columns are
    // coloured and the rest stay black.
    void pgsHalfProgressCoversTheRightHalf()
    {
        Pgs bar;
        bar.resize(200, 15);
        bar.show();
        bar.SetProgress(50);
        QCOMPARE(bar.BarWidth(), 200);
        QCOMPARE(bar.FilledWidth(), 100);
        const QImage look = bar.grab().toImage();
        for (int x = 100; x < 200; ++x) QCOMPARE(look.pixelColor(x, 7), QColor(0, 0, 0));
        for (int x = 0; x < 100; ++x) QVERIFY(look.pixelColor(x, 7) != QColor(0, 0, 0));
        // The gradient runs red, orange in the middle, green.
        QCOMPARE(look.pixelColor(0, 7), QColor(255, 0, 0));
        bar.SetProgress(100);
        QCOMPARE(PixelOf(bar, 100, 7), ColorFromRef(8438015));
        // The last column is one step short of the end colour: 2h - 1 columns after the middle.
        QCOMPARE(PixelOf(bar, 199, 7), QColor(3, 254, 1));
    }

    // Min at or above Max becomes Max - 1 (120 and 100 both give 99), and Max at or below Min
    // becomes Min + 1 (-5 gives 1). Moving either bound past Progress drags Progress along,
    // Progress itself is clamped into the range, and a NaN Progress is ignored.
    void pgsValueRules_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("progress");
        // Starting from 0..100 with Progress 80.
        QTest::newRow("Min above Max") << "Min" << 120.0 << 99.0 << 100.0 << 99.0;
        QTest::newRow("Min equal to Max") << "Min" << 100.0 << 99.0 << 100.0 << 99.0;
        QTest::newRow("Min raises Progress") << "Min" << 90.0 << 90.0 << 100.0 << 90.0;
        QTest::newRow("Min below Progress") << "Min" << 10.0 << 10.0 << 100.0 << 80.0;
        QTest::newRow("Max lowers Progress") << "Max" << 40.0 << 0.0 << 40.0 << 40.0;
        QTest::newRow("Max not above Min") << "Max" << -5.0 << 0.0 << 1.0 << 1.0;
        QTest::newRow("Progress above Max") << "Progress" << 150.0 << 0.0 << 100.0 << 100.0;
        QTest::newRow("Progress below Min") << "Progress" << -3.0 << 0.0 << 100.0 << 0.0;
        QTest::newRow("Progress not a number") << "Progress" << std::nan("") << 0.0 << 100.0 << 80.0;
    }
    void pgsValueRules()
    {
        QFETCH(QString, what);
        QFETCH(double, value);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, progress);
        Pgs bar;
        bar.resize(200, 15);
        bar.SetProgress(80);
        if (what == "Min") bar.SetMin(value);
        if (what == "Max") bar.SetMax(value);
        if (what == "Progress") bar.SetProgress(value);
        QCOMPARE(bar.Min(), min);
        QCOMPARE(bar.Max(), max);
        QCOMPARE(bar.Progress(), progress);
        QCOMPARE(bar.Range(), max - min);
        // For example, with Min 10 and Progress 80, 70 * 200 / 90 = 155.6 rounds to 156 columns.
        QCOMPARE(bar.FilledWidth(), static_cast<int>(std::nearbyint((progress - min) * 200 / (max - min))));
    }

    // PaintCount counts paint events; 30 and 30.1 both fill 60 of the 200 columns, so neither asks
    // for a repaint, while 60 fills 120 and does.
    void pgsSameProgressDoesNotRepaint()
    {
        Pgs bar;
        bar.resize(200, 15);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.SetProgress(30);
        QTRY_VERIFY(bar.PaintCount() > 0);
        QCoreApplication::processEvents();
        const int painted = bar.PaintCount();
        bar.SetProgress(30);
        bar.SetProgress(30.1);   // the same filled width: no repaint either
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(bar.PaintCount(), painted);
        bar.SetProgress(60);
        QTRY_VERIFY(bar.PaintCount() > painted);
    }

    void pgsPropertiesRoundTrip()
    {
        Pgs fresh;
        QVERIFY(fresh.WriteProperties().isEmpty());
        QVariantMap bag{{"BackColor", 0x00FF00FFu}, {"Max", -10.0}, {"Min", -50.0}, {"Progress", -20.0}};
        Pgs loaded;
        loaded.resize(100, 10);
        loaded.ReadProperties(bag);
        QCOMPARE(loaded.Min(), -50.0);
        QCOMPARE(loaded.Max(), -10.0);
        QCOMPARE(loaded.Progress(), -20.0);
        // (-20 - -50) * 100 / (-10 - -50) = 30 * 100 / 40 = 75 columns of the 100-wide bar.
        QCOMPARE(loaded.FilledWidth(), 75);
        QCOMPARE(loaded.WriteProperties(), bag);
    }

    void pieSlicesAndHitTest()
    {
        Pie pie;
        // Three percentages, a 200 by 100 chart and a depth of 20 give a control 120 high, and
        // slices whose start and end are running totals.
        pie.CreatePie({50, 30, 20}, 200, 100, 20);
        QCOMPARE(pie.size(), QSize(200, 120));
        QCOMPARE(pie.Slices().size(), 3);
        QCOMPARE(pie.Slices()[0].start, 0);
        QCOMPARE(pie.Slices()[0].end, 50);
        QCOMPARE(pie.Slices()[1].start, 50);
        QCOMPARE(pie.Slices()[1].end, 80);
        QCOMPARE(pie.Slices()[2].end, 100);
        // 63 % lies straight below the centre, at the front.
        const QPoint front = DiscPoint(pie, 63, 0.9);
        QCOMPARE(front.x(), 100);
        QCOMPARE(pie.HitTest(front), 1);
        // The rim point, 10 pixels below the face's edge, belongs to the same slice as the face
        // above it.
        QCOMPARE(pie.HitTest(DiscPoint(pie, 63, 1.0, 10)), 1);   // its rim
        QCOMPARE(pie.HitTest(DiscPoint(pie, 20, 0.5)), 0);
        QCOMPARE(pie.HitTest(DiscPoint(pie, 90, 0.5)), 2);
        QCOMPARE(pie.HitTest(QPoint(2, 2)), -1);                 // a corner outside the disc
        QCOMPARE(pie.HitTest(QPoint(500, 500)), -1);
        // The hit map holds each 1 % sector in the grey of its number.
        QCOMPARE(qRed(pie.HitMap().pixel(DiscPoint(pie, 9.5, 0.6))), 10);

        QSignalSpy over(&pie, &Pie::MouseOverPiePiece), out(&pie, &Pie::MouseOutPiePiece),
            down(&pie, &Pie::MouseDownPiePiece);
        // The moves are sent straight to the chart, so no real cursor is needed; Over carries
        // slice 1, and leaving the disc raises Out with -1.
        QMouseEvent move(QEvent::MouseMove, QPointF(front), pie.mapToGlobal(QPointF(front)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&pie, &move);
        QVERIFY(!over.isEmpty());
        QCOMPARE(over.last().at(0).toInt(), 1);
        QMouseEvent away(QEvent::MouseMove, QPointF(2, 2), pie.mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&pie, &away);
        QCOMPARE(out.last().at(0).toInt(), -1);
        QTest::mousePress(&pie, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(down.size(), 0);   // nothing is raised outside the slices
        // A right press on slice 1 raises MouseDownPiePiece with the slice index and 2 for the
        // right button; a left press outside the slices raised nothing.
        QTest::mousePress(&pie, Qt::RightButton, {}, front);
        QCOMPARE(down.size(), 1);
        QCOMPARE(down[0].at(0).toInt(), 1);
        QCOMPARE(down[0].at(1).toInt(), 2);
    }

    void pieOver100ShowsTheErrorWithTheLastIndex()
    {
        QStringList reported;
        Pie::SetErrorReporter([&](const QString& title, const QString& text) { reported << title << text; });
        Pie pie;
        // 50 + 30 + 21 = 101 passes 100 at index 2, so the hook gets the title and the text, and
        // only the first two slices are built; 40 + 60 is exactly 100 and reports nothing.
        pie.CreatePie({50, 30, 21}, 120, 60, 10);
        QCOMPARE(reported, (QStringList{"Error", "The percentage level exceeds 100% in array #2"}));
        QCOMPARE(pie.Slices().size(), 2);   // drawing stopped there
        reported.clear();
        pie.CreatePie({40, 60}, 120, 60, 10);
        QVERIFY(reported.isEmpty());
        Pie::SetErrorReporter(nullptr);
    }

    void pieNewColorAndClearColors()
    {
        Pie pie;
        const QList<uint32_t> defaultFaces = pie.FaceColors();
        const QList<uint32_t> defaultSides = pie.SideColors();
        QCOMPARE(defaultFaces.size(), 6);
        QCOMPARE(ColorFromRef(defaultFaces[1]), QColor(0, 145, 215));
        QCOMPARE(ColorFromRef(defaultSides[5]), QColor(135, 1, 122));

        // The first NewColor replaces the six defaults, so two calls leave two colours, each with
        // a darker side colour.
        pie.NewColor(RefFromColor(QColor(255, 0, 0)));
        pie.NewColor(RefFromColor(QColor(10, 20, 30)));
        QCOMPARE(pie.FaceColors().size(), 2);
        QCOMPARE(ColorFromRef(pie.SideColors()[0]), QColor(220, 0, 0));
        QCOMPARE(ColorFromRef(pie.SideColors()[1]), QColor(0, 0, 11));

        // A slice of 0 % is allowed, and the two 50 % slices take the two new colours.
        pie.CreatePie({50, 50, 0}, 200, 100, 20);
        const QImage chart = pie.Chart();
        QCOMPARE(chart.pixelColor(DiscPoint(pie, 44, 1.0, 10)), QColor(220, 0, 0));   // rim of slice 0
        QCOMPARE(chart.pixelColor(DiscPoint(pie, 25, 0.5)), QColor(255, 0, 0));       // its face
        QCOMPARE(chart.pixelColor(DiscPoint(pie, 75, 0.5)), QColor(10, 20, 30));

        // ClearColors brings back both default lists exactly.
        pie.ClearColors();
        QCOMPARE(pie.FaceColors(), defaultFaces);
        QCOMPARE(pie.SideColors(), defaultSides);
        // Slices past the palette take its colours from the start again.
        pie.CreatePie({10, 10, 10, 10, 10, 10, 10}, 200, 100, 20);
        // 65 % lies in the seventh slice, index 6, which wraps round the six-colour palette to
        // colour 0.
        QCOMPARE(pie.Chart().pixelColor(DiscPoint(pie, 65, 0.6)), ColorFromRef(defaultFaces[0]));
    }

    // The box keeps a fixed 224 by 55 size and starts checked; when Click arrives, Value already
    // holds the flipped state.
    void pieCheckboxValueAndText()
    {
        PieCheckbox box;
        QCOMPARE(box.size(), QSize(224, 55));
        QVERIFY(box.Value());
        QVERIFY(box.CheckBox()->isChecked());
        box.resize(400, 300);   // resizing by the host is ignored
        QCOMPARE(box.size(), QSize(224, 55));
        QList<bool> seen;
        connect(&box, &PieCheckbox::Click, &box, [&] { seen.append(box.Value()); });
        box.show();
        box.CheckBox()->click();
        QCOMPARE(seen, QList<bool>{false});

        // Whole numbers are shown without a fractional part, as in 40%.
        box.SetPercent(12.5);
        QCOMPARE(box.PercentText(), QStringLiteral("12.5%"));
        box.SetPercent(40);
        QCOMPARE(box.PercentText(), QStringLiteral("40%"));

        // White text outlined in black over a mid-grey background.
        box.SetBackcolor(RefFromColor(QColor(128, 128, 128)));
        box.SetTitle(QStringLiteral("Temporary files"));
        const QImage look = box.grab().toImage();
        // In the title area, black pixels outnumber white ones because the outline surrounds each
        // white glyph.
        int white = 0, black = 0;
        for (int y = 2; y < 20; ++y)
            for (int x = 58; x < 150; ++x) {
                const QColor c = look.pixelColor(x, y);
                white += c == Qt::white;
                black += c == Qt::black;
            }
        QVERIFY(white > 20);
        QVERIFY(black > white);

        // The grey background is stored as the reference value it was set with; the unchecked
        // value, the title and the percent all survive loading.
        const QVariantMap bag = box.WriteProperties();
        QCOMPARE(bag.value("BackColor").toUInt(), RefFromColor(QColor(128, 128, 128)));
        PieCheckbox loaded;
        loaded.ReadProperties(bag);
        QVERIFY(!loaded.Value());
        QCOMPARE(loaded.Title(), QStringLiteral("Temporary files"));
        QCOMPARE(loaded.Percent(), 40.0);
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(ChartTest)
#include "ChartTest.moc"
