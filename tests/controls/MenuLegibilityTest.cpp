// The popups' texts over what lies behind them, measured on the pixels actually drawn: every
// row's text keeps the readable contrast against every pixel of its row's background, over
// busy and dark backgrounds, enabled, greyed and highlighted; the bar's highlighted heading
// draws its access key in the highlighted text's colour.

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include "controls/Canvas.h"
#include "controls/Caption.h"
#include "controls/Contrast.h"
#include "controls/MenuBar.h"

using namespace orlunde;

namespace {

// The report window's menu colours.
MenuColors ReportColours()
{
    return {QColor(246, 247, 250), QColor(16, 28, 60), QColor(255, 255, 255), QColor(20, 30, 60)};
}

// What may lie behind a popup, in device pixels.
QImage Background(const QString& kind, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    if (kind == QLatin1String("black")) {
        image.fill(Qt::black);
    } else if (kind == QLatin1String("noise")) {
        QRandomGenerator random(7);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, random.generate() | 0xFF000000u);
    } else {
        // A report's rows: dark text on white, and a selected row in white on blue (or, for
        // "navy", a dark window behind with light text).
        const bool dark = kind == QLatin1String("navy");
        image.fill(dark ? QColor(0, 0, 128) : Qt::white);
        for (int y = 0; y < size.height(); y += 17) {
            const bool selected = !dark && (y / 17) % 4 == 2;
            if (selected)
                p.fillRect(0, y, size.width(), 17, QColor(48, 140, 198));
            p.setPen(dark || selected ? Qt::white : Qt::black);
            p.drawText(4, y + 13, QStringLiteral("C:\\junk\\small.tmp  [Scan Results]  Temporary Files  WWW ###"));
        }
    }
    return image;
}

PopupLayout Layout(bool withTexts)
{
    clsMenuItem items;
    items.Add("", "open", 0, "&Open\tCtrl+O");
    items.Add("", "gone", 0, "&Gone\tDel")->Enabled = false;
    items.Add("", "sep", 0, "-");
    items.Add("", "recent", 0, "&Recent");
    items.Add("recent", "one", 0, "One");
    items.Add("", "long", 0, "Edit File Lock List");
    PopupLayout layout = LayoutPopup(items, "", MenuStyles::SmallMenu, QFontMetrics(ControlFont()));
    if (!withTexts)
        for (PopupRow& row : layout.rows) {
            row.shown.clear();
            row.shortcut.clear();
            row.keyIndex = -1;
            row.hasArrow = false;
        }
    return layout;
}

QImage Drawn(const PopupLayout& layout, const QImage& behind, int highlighted)
{
    frmMenu menu(nullptr, QString(), 0, MenuStyles::SmallMenu, layout, ReportColours());
    QImage backdrop = behind;
    backdrop.setDevicePixelRatio(menu.devicePixelRatioF());
    menu.SetBackdrop(backdrop);
    menu.SetHighlighted(highlighted);
    return menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRect DeviceRect(const QRect& logical, qreal ratio)
{
    return QRectF(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio).toAlignedRect();
}

} // namespace

class MenuLegibilityTest : public QObject
{
    Q_OBJECT
private slots:
    void contrastRatios()
    {
        QCOMPARE(qRound(ContrastRatio(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(ContrastRatio(Qt::white, Qt::white), 1.0);
        // The usual greys on white either side of the readable ratio.
        QVERIFY(ContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white) >= kReadableContrast);
        QVERIFY(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white) < kReadableContrast);
        QCOMPARE(ContrastRatio(Qt::red, Qt::blue), ContrastRatio(Qt::blue, Qt::red));

        // A greyed ink is the faintest that still reads.
        const QColor back(246, 247, 250), ink(16, 28, 60);
        const QColor muted = MutedInk(ink, back, 6);
        QVERIFY(ContrastRatio(muted, back) >= 6);
        QVERIFY(ContrastRatio(muted, back) < 6.3);
        QCOMPARE(MutedInk(QColor(240, 240, 240), Qt::white, 6), QColor(240, 240, 240)); // never reaches it

        // A veil over black that black text must read on: no thinner than needed.
        QImage black(8, 8, QImage::Format_RGB32);
        black.fill(Qt::black);
        const int alpha = VeilAlpha(black, black.rect(), Qt::white, {Qt::black}, 0, kReadableContrast);
        QVERIFY(ContrastRatio(Qt::black, QColor::fromRgb(Veiled(qRgb(0, 0, 0), Qt::white, alpha))) >=
                kReadableContrast);
        QVERIFY(ContrastRatio(Qt::black, QColor::fromRgb(Veiled(qRgb(0, 0, 0), Qt::white, alpha - 1))) <
                kReadableContrast);
        QCOMPARE(VeilAlpha(black, black.rect(), Qt::black, {Qt::black}, 0, kReadableContrast), 255);
    }

    void rowTextsReadOverAnyBackground_data()
    {
        QTest::addColumn<QString>("background");
        QTest::addColumn<int>("highlighted");
        for (const char* kind : {"report rows", "navy", "noise", "black"}) {
            QTest::newRow(kind) << QString::fromLatin1(kind) << -1;
            QTest::newRow(qPrintable(QStringLiteral("%1, first row highlighted").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << 0;
        }
    }
    void rowTextsReadOverAnyBackground()
    {
        QFETCH(QString, background);
        QFETCH(int, highlighted);
        const PopupLayout layout = Layout(true);
        const qreal ratio = qApp->devicePixelRatio();
        const QImage behind = Background(background, (QSizeF(layout.size) * ratio).toSize());
        const QImage withTexts = Drawn(layout, behind, highlighted);
        const QImage bare = Drawn(Layout(false), behind, highlighted);
        QCOMPARE(withTexts.size(), bare.size());

        int measured = 0;
        for (const PopupRow& row : layout.rows) {
            if (row.separator)
                continue;
            const QRect area = DeviceRect(row.rect, ratio).intersected(bare.rect());
            // The text's ink: of the pixels the text changed, the one that stands out most.
            QColor ink;
            double inkContrast = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (withTexts.pixel(x, y) == bare.pixel(x, y))
                        continue;
                    const double c =
                        ContrastRatio(QColor::fromRgb(withTexts.pixel(x, y)), QColor::fromRgb(bare.pixel(x, y)));
                    if (c > inkContrast) {
                        inkContrast = c;
                        ink = QColor::fromRgb(withTexts.pixel(x, y));
                    }
                }
            QVERIFY2(ink.isValid(), qPrintable(row.shown + QStringLiteral(": no text drawn")));
            double worst = 21;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    worst = std::min(worst, ContrastRatio(ink, QColor::fromRgb(bare.pixel(x, y))));
            QVERIFY2(worst >= kReadableContrast,
                     qPrintable(QStringLiteral("%1: %2:1 against its background").arg(row.shown).arg(worst)));
            ++measured;
        }
        QCOMPARE(measured, 4);
    }

    void greyedRowsStillLookGreyed()
    {
        frmMenu menu(nullptr, QString(), 0, MenuStyles::SmallMenu, Layout(true), ReportColours());
        const QList<PopupRow>& rows = menu.Layout().rows;
        const QColor enabled = menu.RowInk(rows[0], false), greyed = menu.RowInk(rows[1], false);
        QVERIFY(!rows[1].enabled);
        QVERIFY(ContrastRatio(greyed, ReportColours().back) >= kReadableContrast);
        QVERIFY(ContrastRatio(greyed, ReportColours().back) < ContrastRatio(enabled, ReportColours().back) / 2);
    }

    void theLitHeadingsAccessKeyTakesTheLitTextsColour()
    {
        QWidget window;
        window.resize(300, 60);
        MenuBar* bar = new MenuBar(&window);
        bar->resize(300, 25);
        // A key colour close to the highlight's blue, as a bar on a light theme has.
        bar->SetAccessKeyColor(RefFromColor(QColor(20, 30, 60)));
        bar->SetForeColor(RefFromColor(QColor(20, 30, 60)));
        bar->MenuHeader().Add("file", "&File");
        bar->MenuHeader().Add("edit", "&Edit");
        window.show();
        const QRect label = bar->HeaderLabelRect(2);
        QMouseEvent move(QEvent::MouseMove, QPointF(label.center()), QPointF(bar->mapToGlobal(label.center())),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &move);
        QCOMPARE(bar->HighlightedHeader(), 2);

        const qreal ratio = bar->devicePixelRatioF();
        const QImage shot = bar->grab().toImage();
        const QColor highlight =
            shot.pixelColor((QPointF(bar->HighlightRect().topLeft()) * ratio).toPoint() + QPoint(1, 1));
        // The access key "E" and its underline: every pixel of the letter's box that is not the
        // highlight reads on it.
        const QFontMetrics fm(bar->font());
        const QRect key(label.left(), label.top(), fm.horizontalAdvance(QLatin1Char('E')), fm.ascent() + 3);
        const QRect device = DeviceRect(key, ratio);
        double best = 1;
        for (int y = device.top(); y <= device.bottom(); ++y)
            for (int x = device.left(); x <= device.right(); ++x)
                best = std::max(best, ContrastRatio(shot.pixelColor(x, y), highlight));
        QVERIFY2(best >= kReadableContrast, qPrintable(QString::number(best)));
        // The underline row below the letter is all in the lit text's colour.
        const int underline = qRound((label.top() + fm.ascent() + 2) * ratio);
        for (int x = device.left(); x < device.right(); ++x)
            QVERIFY2(ContrastRatio(shot.pixelColor(x, underline), highlight) >= kReadableContrast,
                     qPrintable(QString::number(x)));
    }
};

QTEST_MAIN(MenuLegibilityTest)
#include "MenuLegibilityTest.moc"
