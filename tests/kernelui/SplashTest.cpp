/*
 * Qt Test suite for the splash and about window frmSplash and the strip scroller clsPicBar.
 * Pictures are built in memory. The scroll strip is a numbered image whose columns encode their
 * own x in red and green, so ColumnNumber can read back where each column moved after BGScroll.
 * Splash mode is checked for geometry, timer settings, one scroll of the real strip and ignored
 * clicks. About mode is shorter, has no running strip and closes on a click, including when opened
 * modally through ShowAbout.
 */
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "kernel/EmbossedLabel.h"
#include "kernel/clsPicBar.h"
#include "kernel/frmSplash.h"

using namespace vl;

namespace {

// A strip whose every column has its own colour, so a scroll can be read back exactly.
QImage NumberedStrip(int width, int height = 4)
{
    QImage img(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) img.setPixel(x, y, qRgb(x & 0xFF, x >> 8, 7));
    return img;
}

int ColumnNumber(const QLabel& box, int x)
{
    // Reads row 1, which every strip here has, and rebuilds the column as red plus 256 times
    // green.
    const QRgb px = box.pixmap().toImage().pixel(x, 1);
    return qRed(px) + 256 * qGreen(px);
}

SplashPictures Pictures()
{
    QImage splash(300, 462, QImage::Format_RGB32);
    splash.fill(QColor(10, 20, 60));
    QImage logo(295, 53, QImage::Format_RGB32);
    logo.fill(QColor(200, 200, 220));
    // The 428x15 strip matches the strip size the splash tests expect.
    return {splash, logo, NumberedStrip(428, 15)};
}

SplashInfo Info()
{
    // Version parts 2, 41 and 13 appear in the version text as 2.41 and build 13.
    return {QStringLiteral("Velmora Professional Edition"), 2, 41, 13, QString()};
}

} // namespace

class SplashTest : public QObject
{
    Q_OBJECT
private slots:
    void versionText()
    {
        QCOMPARE(frmSplash::VersionText(Info()),
                 QStringLiteral("Velmora Professional Edition\nVersion 2.41 [Build #13]\nReleased September 27th, 2005"));
    }

    void scrollWrapsAround_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("shift");   // where column x came from: (x - shift) mod w
        // After one scroll, column x holds old column (x - shift) mod 10. Direction 1 moves right,
        // while 0 or any other value moves left, and a step of 23 on a 10-wide strip acts as 3.
        QTest::newRow("right") << 1 << 3 << 3;
        QTest::newRow("left") << 0 << 3 << -3;
        QTest::newRow("left, any other value") << -1 << 4 << -4;
        QTest::newRow("step wider than the strip") << 1 << 23 << 3;
    }
    void scrollWrapsAround()
    {
        QFETCH(int, direction);
        QFETCH(int, step);
        QFETCH(int, shift);
        QLabel box;
        box.setPixmap(QPixmap::fromImage(NumberedStrip(10)));
        clsPicBar bar;
        bar.SetPicBox(&box);
        bar.PicDir = direction;
        bar.Incrementor = static_cast<int16_t>(step);
        bar.BGScroll();
        // Adding 10 before the second modulo keeps a negative remainder in range.
        for (int x = 0; x < 10; ++x) QCOMPARE(ColumnNumber(box, x), ((x - shift) % 10 + 10) % 10);
        bar.BGScroll();
        // After two scrolls the shift doubles. Mod 20, then +20, then mod 10 stays non-negative
        // for every x here: with shift 3, x=0 gives -6, then 14, then 4.
        for (int x = 0; x < 10; ++x) QCOMPARE(ColumnNumber(box, x), ((x - 2 * shift) % 20 + 20) % 10);
    }

    void scrollWithoutAStripOrStepDoesNothing()
    {
        clsPicBar bar;
        bar.Incrementor = 5;
        // A missing box, a box without a picture and a zero step must each leave the strip
        // untouched, so column 0 still holds 0.
        bar.BGScroll();   // no box
        QLabel box;
        bar.SetPicBox(&box);
        bar.BGScroll();   // no picture
        box.setPixmap(QPixmap::fromImage(NumberedStrip(10)));
        bar.Incrementor = 0;
        bar.BGScroll();
        QCOMPARE(ColumnNumber(box, 0), 0);
    }

    void splashScrollsAndIgnoresClicks()
    {
        frmSplash splash(Pictures(), Info(), false);
        splash.show();
        QCOMPARE(splash.size(), QSize(300, 462));
        QVERIFY(splash.Strip()->isVisible());
        // The strip starts 16 pixels left of the window, at y 448, with the picture's 428x15 size.
        QCOMPARE(splash.Strip()->geometry(), QRect(-16, 448, 428, 15));
        QCOMPARE(splash.StripCaption()->text(), QStringLiteral("Loading..."));
        QVERIFY(splash.ScrollTimer().isActive());
        // The splash scrolls right every 30 ms by 5 columns.
        QCOMPARE(splash.ScrollTimer().interval(), 30);
        QCOMPARE(splash.PicBar().Incrementor, 5);
        QCOMPARE(splash.PicBar().PicDir, 1);
        QCOMPARE(splash.Version()->text(), frmSplash::VersionText(Info()));
        QCOMPARE(splash.WebSite()->text(), QString::fromLatin1(kDefaultWebSite));

        splash.PicBar().BGScroll();
        // One scroll right by 5: column 5 now holds old column 0, and column 0 holds column 423
        // (428 - 5) from the far end.
        QCOMPARE(ColumnNumber(*splash.Strip(), 5), 0);
        QCOMPARE(ColumnNumber(*splash.Strip(), 0), 423);

        // A click on the splash leaves it open.
        QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(150, 200));
        QVERIFY(splash.isVisible());
    }

    void aboutIsShorterAndClosesOnAClick()
    {
        frmSplash about(Pictures(), Info(), true);
        // About mode drops the 15-pixel strip height.
        QCOMPARE(about.size(), QSize(300, 462 - 15));
        QVERIFY(!about.ScrollTimer().isActive());
        about.show();
        QVERIFY(!about.Strip()->isVisible());
        QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(150, 200));
        QVERIFY(!about.isVisible());

        // ShowAbout waits modally until the click.
        bool clicked = false;
        // Queued before ShowAbout blocks, this finds the visible, application-modal about window
        // inside its loop and clicks it; clicked shows that the search succeeded and that
        // ShowAbout returned only after the click.
        QTimer::singleShot(0, qApp, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* open = qobject_cast<frmSplash*>(w);
                if (!open || !open->isVisible() || !open->AboutMode() || open->windowModality() != Qt::ApplicationModal) continue;
                clicked = true;
                QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(10, 10));
                return;
            }
        });
        ShowAbout(Pictures(), Info());
        QVERIFY(clicked);
    }

    void missingPicturesAreDrawnPlainly()
    {
        frmSplash splash({}, Info(), false);
        QCOMPARE(splash.Strip()->width(), 428);
        QCOMPARE(splash.Strip()->height(), 15);
        const QImage look = splash.grab().toImage();
        // With no pictures, the strip keeps its 428x15 size and the body still paints something
        // other than black.
        QVERIFY(look.pixelColor(150, 100) != QColor(0, 0, 0));
    }
};

QTEST_MAIN(SplashTest)
#include "SplashTest.moc"
