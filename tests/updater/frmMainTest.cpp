// The updater's window: it shows the model's face, texts and bars, paints the gradient and
// forwards its buttons.

#include <QImage>
#include <QPainter>
#include <QtTest>

#include "updater/PaintGradient.h"
#include "support/TabChain.h"
#include "updater/frmMain.h"

using namespace vl::updater;

class frmMainTest : public QObject {
    Q_OBJECT

private slots:
    // Across 101 pixels, x 0 is red, x 50 is yellow and x 100 is green; x 25, halfway from red to
    // yellow, has green 127. ColourFromValue takes the lowest byte as red: 0x00C0A8A2 gives (162,
    // 168, 192).
    void gradientRunsRedYellowGreen()
    {
        QImage image(101, 4, QImage::Format_RGB32);
        QPainter painter(&image);
        PaintGradient(painter, image.rect(), kGradientRed, kGradientYellow, kGradientGreen);
        painter.end();
        QCOMPARE(image.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(25, 2), QColor(255, 127, 0));
        QCOMPARE(image.pixelColor(50, 0), QColor(255, 255, 0));
        QCOMPARE(image.pixelColor(100, 3), QColor(0, 255, 0));
        QCOMPARE(ColourFromValue(0x00C0A8A2), QColor(162, 168, 192));
    }

    // At 25 % of 200 pixels, the gradient shows for x 0 to 49. The gradient spans the full width,
    // so x 10 has only reached green 25. From x 50 to the end is the cover colour, the same (162,
    // 168, 192) as above.
    void barCoverStartsAtThePercent()
    {
        GradientBar bar;
        bar.resize(200, 10);
        bar.SetPercent(25);
        QImage image(bar.size(), QImage::Format_RGB32);
        bar.render(&image);
        QCOMPARE(image.pixelColor(10, 5), QColor(255, 25, 0));
        QCOMPARE(image.pixelColor(49, 5).red(), 255);
        QCOMPARE(image.pixelColor(50, 5), QColor(162, 168, 192));
        QCOMPARE(image.pixelColor(199, 5), QColor(162, 168, 192));
    }

    // The window follows the model only when Changed() is called. The faces map About to index 0,
    // Download to 1 and Simple to 2. Each face's button calls the quit callback once, the size is
    // fixed at 327 by 183, and a close attempt is refused but still counted as a quit.
    void showsTheModel()
    {
        UpdaterModel model;
        int quits = 0;
        frmMain window(model, [&] { ++quits; });
        QVERIFY(!window.isVisible());

        model.face = Face::Download;
        model.caption = "Upgrading";
        model.description = "Downloading Main program";
        model.overallPercent = 40;
        model.filePercent = 70;
        model.visible = true;
        model.Changed();
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowTitle(), QString("Upgrading"));
        QCOMPARE(window.Faces()->currentIndex(), 1);
        QCOMPARE(window.Description()->text(), QString("Downloading Main program"));
        QCOMPARE(window.OverallBar()->Percent(), 40);
        QCOMPARE(window.FileBar()->Percent(), 70);
        QCOMPARE(window.size(), QSize(327, 183));
        QTest::mouseClick(window.DownloadCancel(), Qt::LeftButton);
        QCOMPARE(quits, 1);

        model.face = Face::Simple;
        model.Changed();
        QCOMPARE(window.Faces()->currentIndex(), 2);
        QTest::mouseClick(window.SimpleCancel(), Qt::LeftButton);
        QCOMPARE(quits, 2);

        model.face = Face::About;
        model.caption = "About Quenlo";
        model.Changed();
        QCOMPARE(window.Faces()->currentIndex(), 0);
        QVERIFY(window.OkayButton()->isDefault());
        QTest::mouseClick(window.OkayButton(), Qt::LeftButton);
        QCOMPARE(quits, 3);

        // close() returns false and the window stays shown, but the quit callback still runs.
        QVERIFY(!window.close());
        QCOMPARE(quits, 4);
        QVERIFY(window.isVisible());

        model.visible = false;
        model.Changed();
        QVERIFY(!window.isVisible());
    }

    void aboutVersionText()
    {
        QCOMPARE(AboutVersionText({2, 0, 13}), QString("Version 2.0  Build #13  (23rd September 2005)"));
    }

    // With the Download face shown, the Tab walk must reach every button, and Cancel must be the
    // only stop.
    void tabReachesEveryButton()
    {
        UpdaterModel model;
        frmMain window(model, [] {});
        model.face = Face::Download;
        model.visible = true;
        model.Changed();
        const vl::test::TabChain chain = vl::test::WalkTabChain(&window);
        QVERIFY2(chain.unreachable.isEmpty(), qPrintable(chain.unreachable.join(", ")));
        QCOMPARE(chain.visits, QStringList{"Cancel"});
    }
};

QTEST_MAIN(frmMainTest)
#include "frmMainTest.moc"
