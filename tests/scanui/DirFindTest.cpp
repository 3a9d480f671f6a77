// The folder browse window with its real widgets over drive C: of a temporary home.

#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "controls/Btn.h"
#include "scan/DirFind.h"
#include "scanreg/ScanRegistry.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"
#include "support/Unreadable.h"

namespace vl::scan {

// ShowFind returns only after the window closes, so each test queues its actions with a zero-delay
// singleShot that runs inside ShowFind's event loop.
class DirFindTest : public QObject
{
    Q_OBJECT
private slots:
    // init runs before every test slot, so each starts with a press delay of 0.
    void init() { orlunde::Btn::SetPressDelay(0); }

    void opensAtTheFolderAndAnswersIt()
    {
        test::TestHome home;
        const auto c = home.MakeDrive('C');
        std::filesystem::create_directories(c / "Programs/App/data");
        test::ScriptedMessages messages;
        DirFind window(messages.service);
        window.JustBrowse = true;
        QString shownAt;
        QTimer::singleShot(0, &window, [&] {
            shownAt = QString::fromStdString(window.CurrentFolder());
            window.Okay();
        });
        // A lower-case path comes back with the folders' on-disk case, while the drive list shows
        // the drive letter as "c:".
        QCOMPARE(window.ShowFind("c:\\programs\\app"), std::string("C:\\Programs\\App"));
        QCOMPARE(shownAt, QStringLiteral("C:\\Programs\\App"));
        QCOMPARE(window.DriveList()->currentText().left(2), QStringLiteral("c:"));
        QVERIFY(!window.JustBrowse);   // the first "&Okay" clears it

        // Clicking button 1 closes the window with an empty result.
        QTimer::singleShot(0, &window, [&] { emit window.Button(1)->Click(0, 0, 0, 0); });
        QCOMPARE(window.ShowFind("C:\\Programs"), std::string());
    }

    void markerFilesAreCheckedAndAVanishedFolderIsSaidSo()
    {
        test::TestHome home;
        const auto c = home.MakeDrive('C');
        test::TestHome::WriteFile(c / "Half/app.exe", "x");
        std::filesystem::create_directories(c / "Soon gone");
        test::ScriptedMessages messages;
        ScanDef scan;
        scan.Name = "Some Application";
        scan.MarkerFile1 = "app.exe";
        scan.MarkerFile2 = "app.dat";
        DirFind window(messages.service);
        // The window keeps a pointer to `scan`, which lives until the end of this test.
        window.SetCheckedScan(&scan);
        bool stayed = false;
        QTimer::singleShot(0, &window, [&] {
            // Only one of the two marker files exists, so Okay shows "Incorrect Folder" and the
            // window stays open. Once the second file is written, Okay accepts the folder.
            window.Okay();
            stayed = window.isVisible();
            QCOMPARE(messages.presenter.shown.back().title, std::string("Incorrect Folder"));
            test::TestHome::WriteFile(c / "Half/app.dat", "x");
            window.Okay();
        });
        QCOMPARE(window.ShowFind("C:\\Half"), std::string("C:\\Half"));
        QVERIFY(stayed);

        window.JustBrowse = true;
        QTimer::singleShot(0, &window, [&] {
            // The folder is removed after the window opened at it, so Okay reports it missing and
            // stays open; button 1 then closes with an empty result.
            std::filesystem::remove(c / "Soon gone");
            window.Okay();
            stayed = window.isVisible();
            emit window.Button(1)->Click(0, 0, 0, 0);
        });
        QCOMPARE(window.ShowFind("C:\\Soon gone"), std::string());
        QVERIFY(stayed);
        QCOMPARE(messages.presenter.shown.back().text,
                 std::string("C:\\Soon gone cannot be found.  It may have been removed or renamed."));
    }

    void aFolderThatCannotBeListedKeepsTheWindowUsable()
    {
        test::TestHome home;
        const auto c = home.MakeDrive('C');
        std::filesystem::create_directories(c / "closed/inner");
        std::filesystem::create_directories(c / "open");
        test::ScriptedMessages messages;
        DirFind window(messages.service);
        QVERIFY(window.OpenAt("C:\\"));
        QTreeWidgetItem* root = window.FolderTree()->topLevelItem(0);
        // The two children are "closed" and "open", in that order.
        QCOMPARE(root->childCount(), 2);
        {
            // The folder is unreadable only inside this scope; expanding its item makes the window
            // list it and fail.
            test::Unreadable unreadable(c / "closed");
            root->child(0)->setExpanded(true);
        }
        QCOMPARE(messages.presenter.shown.back().title, std::string("Drive C Error"));
        QCOMPARE(messages.presenter.shown.back().text, std::string("Permission denied"));
        // After the listing error the same window still opens other folders.
        QVERIFY(window.OpenAt("C:\\open"));
        QCOMPARE(window.CurrentFolder(), std::string("C:\\open"));

        // A drive that cannot be read: the message, and the drive list goes back to the tree's drive.
        const auto d = home.MakeDrive('D');
        DirFind fresh(messages.service);
        QVERIFY(fresh.OpenAt("C:\\open"));
        const int driveD = fresh.DriveList()->findData(QChar('D'));
        QVERIFY(driveD >= 0);
        {
            test::Unreadable unreadable(d);
            fresh.DriveList()->setCurrentIndex(driveD);
            // DriveChosen is called directly with D's index while the drive is unreadable. After
            // the error, the list returns to C and the current folder is unchanged.
            fresh.DriveChosen(driveD);
        }
        QCOMPARE(messages.presenter.shown.back().title, std::string("Drive D Error"));
        QCOMPARE(fresh.DriveList()->currentData().toChar(), QChar('C'));
        QCOMPARE(fresh.CurrentFolder(), std::string("C:\\open"));
        // Outside the Unreadable scope the same choice succeeds and opens the root of D.
        fresh.DriveChosen(driveD);
        QCOMPARE(fresh.CurrentFolder(), std::string("D:\\"));
    }
};

} // namespace vl::scan

QTEST_MAIN(vl::scan::DirFindTest)
#include "DirFindTest.moc"
