// The options window with its real widgets over a program folder on drive C: of a temporary home.

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <deque>

#include "controls/Btn.h"
#include "kernel/KernelSettings.h"
#include "kernel/SettingsStore.h"
#include "options/frmOptions.h"
#include "support/TabChain.h"
#include "scan/DirFind.h"
#include "platform/FileSystem.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"

namespace vl::options {

namespace {

// Each test builds its own Setup: a temporary home with drive C, default settings, an empty
// settings store and a message service whose presenter records each message. Members are built in
// the order written, so c comes from home before the constructor body runs.
struct Setup {
    test::TestHome home;
    std::filesystem::path c = home.MakeDrive('C');
    KernelSettings settings;
    SettingsStore store;
    test::ScriptedMessages messages;
    std::deque<std::string> answers;   // of the input box and the folder browser; "" cancels

    Setup() { std::filesystem::create_directories(c / "app"); }

    std::unique_ptr<frmOptions> Window()
    {
        auto window = std::make_unique<frmOptions>(settings, store, messages.service, "C:\\app\\");
        // Both prompts draw from this one queue through this, so the Setup must outlive the
        // window. Once the queue runs dry every prompt gets "", which ends the asking, so a test
        // that scripts fewer answers than prompts sees the prompting stop.
        auto next = [this] {
            std::string answer = answers.empty() ? std::string() : answers.front();
            if (!answers.empty()) answers.pop_front();
            return answer;
        };
        // Both string arguments are ignored and the optional always holds a value, never nullopt,
        // so here an empty or blank answer is the only way to end a prompt.
        window->SetInputBox([next](const std::string&, const std::string&) { return std::optional<std::string>(next()); });
        window->SetFolderChooser([next](const std::string&) { return next(); });
        return window;
    }

    // The texts of the messages the presenter recorded, in the order shown, so whole sequences can
    // be compared.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> texts;
        for (const auto& r : messages.presenter.shown) texts.push_back(r.text);
        return texts;
    }
};

// Drags a marker of the bar by `dx` pixels, holding it at its middle.
void Drag(BandBar* bar, int marker, int dx)
{
    // The press lands kMarkerWidth / 2 past the marker's left edge, at height 14, and one move
    // plus a release at the same offset make the whole drag. For example, marker 1 at 92 dragged
    // by 30 is released 30 pixels to the right and ends at 122.
    const BandMarkers m = bar->Markers();
    const QPoint at((marker == 1 ? m.marker1 : m.marker2) + BandBar::kMarkerWidth / 2, 14);
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    QTest::mouseMove(bar, at + QPoint(dx, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at + QPoint(dx, 0));
}

// The column-0 texts of the children of one top-level item, in list order: group 0 holds files,
// group 1 folders.
QStringList Children(QTreeWidget* tree, int group)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItem(group)->childCount(); ++i) texts << tree->topLevelItem(group)->child(i)->text(0);
    return texts;
}

} // namespace

// QtTest runs each private slot as one test, and each slot builds a fresh Setup and window, so no
// state carries between them.
class OptionsWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void tabsAndTheirTips();
    void bandMarkersSetTheLimitsAndCancelRestoresThem();
    void exclusionsAreAddedOnceLowerCaseAndWrittenBack();
    void userDefinedColourFromTheSliders();
    void addFolderBrowsesWithoutMarkerChecks();
    void aListThatCannotBeWrittenKeepsTheWindowOpen();
    void tabReadsEachPageThenTheButtons();
};

void OptionsWindowTest::tabsAndTheirTips()
{
    Setup s;
    auto w = s.Window();
    QCOMPARE(w->windowTitle(), QStringLiteral("Options"));
    const QStringList captions{"Report", "System", "Exclusions", "Scans"};
    const QStringList tips{"Scan Report configuration", "System configuration", "Files/Folders to exclude from scanning",
                           "Advanced Scanning Settings"};
    QCOMPARE(w->Tabs()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(w->Tabs()->tabText(i), captions[i]);
        QCOMPARE(w->Tabs()->tabToolTip(i), tips[i]);
    }
    QCOMPARE(w->SpeedList()->currentText(), QStringLiteral("Average Scan / Good System Performance"));
    QCOMPARE(w->SafeSlider()->value(), 70);
    QCOMPARE(w->TrashDaysBox()->value(), 30);
    // The default highlight is the system's colour: "System Default", sliders off at 0.
    QCOMPARE(w->ColourList()->currentText(), QStringLiteral("System Default"));
    QVERIFY(!w->Slider(0)->isEnabled());
}

void OptionsWindowTest::bandMarkersSetTheLimitsAndCancelRestoresThem()
{
    Setup s;
    // This value is set only in memory before the window opens: the window shows it, with marker 1
    // at 92, but the store never holds it.
    s.settings.FileRedValue = 30;
    auto w = s.Window();
    w->show();
    BandBar* bar = w->Bar();
    // The positions here fit three pixels per percent plus two: 30 sits at 92, 40 at 122 and 95 at
    // 287.
    QCOMPARE(bar->Markers().marker1, 92);
    Drag(bar, 1, 30);   // to pixel 122
    QCOMPARE(bar->Markers().marker1, 122);
    // The drag writes the new limit into settings at once, before Okay or Apply. The three range
    // labels follow, each band starting one above the limit below it.
    QCOMPARE(s.settings.FileRedValue, int16_t(40));
    QCOMPARE(w->RangeText(2)->text(), QStringLiteral("0% to 40%"));
    QCOMPARE(w->RangeText(1)->text(), QStringLiteral("41% to 75%"));
    QCOMPARE(w->RangeText(0)->text(), QStringLiteral("76% to 100%"));
    // A drag far to the right clamps marker 2 at 287, which reads as 95 percent, not 100.
    Drag(bar, 2, 500);
    QCOMPARE(bar->Markers().marker2, 287);
    QCOMPARE(s.settings.FileAmberValue, int16_t(95));
    // A drag far to the left stops marker 2 sixteen pixels after marker 1, at 138. Marker 1 then
    // cannot pass 138 − 16 = 122, so its own drag leaves it where it was.
    Drag(bar, 2, -500);
    QCOMPARE(bar->Markers().marker2, 122 + 16);
    Drag(bar, 1, 500);
    QCOMPARE(bar->Markers().marker1, 122);   // held 16 pixels before marker 2

    // Cancel puts back what the store holds, not what the window opened with: 30 was never stored,
    // so the default 40 returns, and 95 gives way to 75.
    w->Cancel();
    QCOMPARE(s.settings.FileRedValue, int16_t(40));   // the stored default; 30 was never saved
    QCOMPARE(s.settings.FileAmberValue, int16_t(75));
}

void OptionsWindowTest::exclusionsAreAddedOnceLowerCaseAndWrittenBack()
{
    Setup s;
    std::filesystem::create_directories(s.c / "temp");
    test::TestHome::WriteFile(s.c / "app/exclude.lst", "c:\\gone\\\r\n");   // a folder deleted since
    // The entry naming nothing on disk is kept as written and is listed under Files.
    auto w = s.Window();
    QTreeWidget* tree = w->ExclusionTree();
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Files"));
    QCOMPARE(Children(tree, 0), QStringList{"c:\\gone\\"});
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));

    // Each AddFile asks until it adds an entry or gets a blank answer. The first adds
    // c:\temp\a.log in lower case, though no such file exists. The second meets the duplicate and
    // shows a message. The third finds c:\temp is a folder, says so, and then gets "" from the
    // empty queue.
    s.answers = {"C:\\Temp\\A.LOG"};
    w->AddFile();
    s.answers = {"C:\\Temp\\A.LOG", "   "};   // refused, asked again, then a blank answer ends it
    w->AddFile();
    s.answers = {"C:\\TEMP"};
    w->AddFile();
    QCOMPARE(Children(tree, 0), (QStringList{"c:\\gone\\", "c:\\temp\\a.log"}));
    QCOMPARE(s.Shown(), (std::vector<std::string>{"That file already exists in the list!",
                                                  "c:\\temp is a folder.  Use Add Folder to add folders"}));
    s.answers = {"c:\\temp", "C:\\Temp\\", ""};
    w->AddFolder();
    w->AddFolder();
    QCOMPARE(Children(tree, 1), QStringList{"c:\\temp\\"});
    QCOMPARE(s.Shown().back(), std::string("That folder already exists in the list!"));

    // With a group current, RemoveExclusion removes nothing; with child 1 of Files current, it
    // drops c:\temp\a.log.
    tree->setCurrentItem(tree->topLevelItem(0));
    w->RemoveExclusion();   // a group stays
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    w->RemoveExclusion();
    // Apply writes files before folders, each line ending in CR LF, and the file is read back
    // through the C: drive translation.
    QVERIFY(w->Apply());
    QCOMPARE(platform::ReadWholeFile("C:\\app\\exclude.lst").value_or("?"), std::string("c:\\gone\\\r\nc:\\temp\\\r\n"));
}

void OptionsWindowTest::userDefinedColourFromTheSliders()
{
    Setup s;
    auto w = s.Window();
    // setCurrentIndex does not emit activated, the signal for a user's pick, so the test emits it
    // itself to make the window react.
    w->ColourList()->setCurrentIndex(int(ColourItem::Green));
    emit w->ColourList()->activated(int(ColourItem::Green));
    // A named colour fills the sliders, Green setting slider 1 to 255, but leaves them disabled;
    // only User Defined enables them.
    QCOMPARE(w->Slider(1)->value(), 255);
    QVERIFY(!w->Slider(0)->isEnabled());
    w->ColourList()->setCurrentIndex(int(ColourItem::UserDefined));
    emit w->ColourList()->activated(int(ColourItem::UserDefined));
    QVERIFY(w->Slider(0)->isEnabled());
    // Slider 0 at 255 and slider 1 at 0 give pure red, which the sample shows and the label beside
    // slider 0 reads as 255.
    w->Slider(1)->setValue(0);
    w->Slider(0)->setValue(255);
    QCOMPARE(w->SliderValue(0)->text(), QStringLiteral("255"));
    QCOMPARE(w->Sample()->palette().color(QPalette::Window), QColor(255, 0, 0));
    // Okay stores the colour with red in the low byte, so red 255, green 0, blue 0 becomes 255,
    // both in settings and in the store read back by LoadSettings.
    w->Okay();
    QCOMPARE(s.settings.HiColor, 255);
    KernelSettings saved;
    LoadSettings(s.store, saved);
    QCOMPARE(saved.HiColor, 255);
}

void OptionsWindowTest::aListThatCannotBeWrittenKeepsTheWindowOpen()
{
    Setup s;
    auto w = s.Window();
    w->show();
    s.answers = {"a.log"};
    w->AddFile();
    // Index 4 differs from the stored speed 1, so reading the store shows whether Okay saved
    // anything.
    w->SpeedList()->setCurrentIndex(4);
    // A folder with something inside now stands where exclude.lst has to be written, so writing
    // the list fails.
    std::filesystem::create_directories(s.c / "app/exclude.lst/in the way");
    // A failed list write keeps the window open, shows a message beginning "The options were not
    // saved" and leaves the store untouched, so the speed read back is still 1.
    w->Okay();
    QVERIFY(w->isVisible());
    QVERIFY(s.Shown().back().rfind("The options were not saved", 0) == 0);
    KernelSettings saved;
    LoadSettings(s.store, saved);
    QCOMPARE(saved.ScanSpeed, int16_t(1));
    // With the folder gone the same Okay succeeds, hides the window and stores speed 4.
    std::filesystem::remove_all(s.c / "app/exclude.lst");
    w->Okay();
    QVERIFY(!w->isVisible());
    LoadSettings(s.store, saved);
    QCOMPARE(saved.ScanSpeed, int16_t(4));
}


void OptionsWindowTest::addFolderBrowsesWithoutMarkerChecks()
{
    Setup s;
    std::filesystem::create_directories(s.c / "Data/Logs");
    // The window is built directly rather than through Setup::Window, so no folder chooser is set
    // and AddFolder opens the real DirFind dialog.
    auto w = std::make_unique<frmOptions>(s.settings, s.store, s.messages.service, "C:\\app\\");
    QString opened;
    // AddFolder blocks in the modal dialog, so each pick must be scheduled first. The zero timer
    // fires inside the dialog's event loop, records where the dialog opened, moves it to folder
    // and accepts. folder is captured by value, the rest by reference.
    auto pick = [&](const char* folder) {
        QTimer::singleShot(0, [&, folder] {
            auto* browse = qobject_cast<scan::DirFind*>(QApplication::activeModalWidget());
            QVERIFY(browse);
            opened = QString::fromStdString(browse->CurrentFolder());
            QVERIFY(browse->OpenAt(folder));
            browse->Okay();
        });
    };
    pick("C:\\Data\\Logs");   // any folder: the exclusion list has no marker files to check
    w->AddFolder();
    // The chosen folder is added in lower case with a trailing backslash.
    QCOMPARE(Children(w->ExclusionTree(), 1), QStringList{"c:\\data\\logs\\"});
    pick("C:\\Data");   // the browse opens where the last one ended
    w->AddFolder();
    QCOMPARE(opened, QStringLiteral("C:\\Data\\Logs"));   // as the folder is named on disk
    QCOMPARE(Children(w->ExclusionTree(), 1), (QStringList{"c:\\data\\logs\\", "c:\\data\\"}));
    QVERIFY(s.messages.presenter.shown.empty());
}

// On each page Tab reads the page's tab, its controls, then the buttons below the pages.
void OptionsWindowTest::tabReadsEachPageThenTheButtons()
{
    Setup s;
    auto w = s.Window();
    w->show();
    const QStringList buttons{"Okay", "Cancel", "Apply"};
    const QStringList pages[] = {
        {"Report", "System Default", "Automatically mark categories read when viewed."},   // sliders off
        {"System"},
        {"Exclusions", "Exclude the following files and folders from all scans:", "Add File", "Add Folder", "Remove"},
        {"Scans", "Average Scan / Good System Performance",
         "Safe Search will perform all scans that have a safety percentage of:",   // named by its label
         "Files that have lain in the Trash for more days than this are deleted for good when the Trash is scanned:"},
    };
    // Each page is made current before its walk, because the chain passes through the current page
    // only. Visits are compared in order, and any control Tab cannot reach is listed in the
    // failure text.
    for (int page = 0; page < 4; ++page) {
        w->Tabs()->setCurrentIndex(page);
        const vl::test::TabChain chain = vl::test::WalkTabChain(w.get());
        QVERIFY2(chain.unreachable.isEmpty(), qPrintable(chain.unreachable.join(", ")));
        QCOMPARE(chain.visits, pages[page] + buttons);
    }
    // A screen reader finds each field's label: as the field's name, or through its "labelled
    // by" relation (a combo box's name is its value).
    const auto labelled = [](QWidget* field, const QString& label) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(field);
        if (face->text(QAccessible::Name) == label) return true;
        for (const auto& relation : face->relations(QAccessible::Label))
            if (relation.first->text(QAccessible::Name) == label) return true;
        return false;
    };
    QVERIFY(labelled(w->ColourList(), "Colour to use for Highlighting values:"));
    QVERIFY(labelled(w->ExclusionTree(), "Exclude the following files and folders from all scans:"));
    QVERIFY(labelled(w->SpeedList(), "Scan Speed:"));
    QVERIFY(labelled(w->SafeSlider(), "Safe Search will perform all scans that have a safety percentage of:"));
    QVERIFY(labelled(w->TrashDaysBox(), "Files that have lain in the Trash for more days than this are deleted for "
                                        "good when the Trash is scanned:"));
}

} // namespace vl::options

// QTEST_MAIN creates the QApplication and runs every slot; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(vl::options::OptionsWindowTest)
#include "OptionsWindowTest.moc"
