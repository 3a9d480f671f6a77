// The report's tool windows over the report of real files: the Tag Wizard (its sliders, the
// attribute boxes as they open, "&Begin" with its statistics, "&Close" during a search, the
// scope of one scan), the find window (path tests, its choices kept while hidden) and the lock
// list window (a path taken out unlocks its entry).

#include <QCheckBox>
#include <QFocusEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "ReportWindowFixture.h"
#include "support/TabChain.h"
#include "controls/Btn.h"
#include "kernel/Helpers.h"
#include "kernel/Pictures.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "report/ReportStatusBar.h"
#include "report/frmHiddenList.h"
#include "report/frmSafeWizard.h"
#include "report/frmTagSet.h"

using namespace vl;
using namespace vl::report;

namespace {

using W = frmSafeWizard;

// Opens the report on construction, so each test starts with the window and its report ready.
struct Tools : ReportWindowFixture {
    Tools() { Open(); }

    // Builds a wizard on the fixture's report, settings, store and message service and starts it
    // at a tree position, 1 by default.
    std::unique_ptr<frmSafeWizard> Wizard(int32_t position = 1)
    {
        auto wizard = std::make_unique<frmSafeWizard>(TagWizardContext{report, settings, store, messages.service});
        wizard->StartWizard(position);
        return wizard;
    }
    int32_t Position(const QString& name) const { return report.Tree().PositionOf(EntryOf(name)); }
    int16_t Tag(const QString& name) const { return report.Tree()[EntryOf(name)].picture; }
    // Reads the lock list file from the disk the fixture set up, or "" when it does not exist.
    std::string LockFile() const { return platform::ReadWholeFile("C:\\app\\hidlist.dat").value_or(""); }
};

} // namespace

class ToolWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { orlunde::Btn::SetPressDelay(0); }

    // Checks the wizard's frame and pages and the lock slider's limit. Its maximum stays one below
    // the delete value: a delete value of 40 allows 39, so a set value of 50 is held at 39, and a
    // delete value of 1 allows 0.
    void tagWizardPagesAndSliders()
    {
        Tools f;
        auto w = f.Wizard();
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Tag Wizard"));
        // Modal, and without Qt::WindowCloseButtonHint, so the wizard is left only through its own
        // buttons.
        QVERIFY(w->isModal() && !(w->windowFlags() & Qt::WindowCloseButtonHint));   // no close box
        QCOMPARE(w->Tabs()->tabToolTip(W::FileAttributes),
                 QStringLiteral("How File Attributes are handled by the Tag Wizard"));
        // One page at a time, the others disabled.
        w->Tabs()->setCurrentIndex(W::Advanced);
        QVERIFY(w->PageWidget(W::Advanced)->isVisible() && w->PageWidget(W::Advanced)->isEnabled());
        QVERIFY(!w->PageWidget(W::General)->isVisible() && !w->PageWidget(W::General)->isEnabled());
        // The sub-category list starts disabled and empty.
        QVERIFY(!w->SubCategoryList()->isEnabled() && w->SubCategoryList()->count() == 0);

        QCOMPARE(w->LockSlider()->maximum(), 69);
        w->DeleteSlider()->setValue(40);
        QCOMPARE(w->DeleteLabel()->text(), QStringLiteral("40%"));
        QCOMPARE(w->LockSlider()->maximum(), 39);
        w->LockSlider()->setValue(50);
        QCOMPARE(w->LockSlider()->value(), 39);
        QCOMPARE(w->LockLabel()->text(), QStringLiteral("39%"));
        // The lock slider follows its box; a click on the box's wrapped text unticks it too.
        QLabel* boxText = nullptr;
        for (QLabel* label : w->PageWidget(W::Advanced)->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Automatically set Lock Tags"))) boxText = label;
        QVERIFY(boxText);
        QTest::mouseClick(boxText, Qt::LeftButton);
        QVERIFY(!w->LockBox()->isChecked());
        QVERIFY(!w->LockSlider()->isEnabled() && !w->LockLabel()->isEnabled());

        // A delete threshold of 1 leaves the lock slider only 0, from the opening on.
        f.settings.DeleteTag = 1;
        QCOMPARE(f.Wizard()->LockSlider()->maximum(), 0);
    }

    // Each row gives the attribute, whether it is ticked, its stored reduction, and then what the
    // page shows: void choice, slider value, slider enabled and the value Begin saves. A stored 0
    // means void. The slider then shows its default, 30 for read-only and 45 for system and
    // hidden, and is disabled, while 0 is saved.
    void attributeBoxesAsTheyOpen_data()
    {
        QTest::addColumn<int>("attribute");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("reduction");
        QTest::addColumn<bool>("voidChosen");
        QTest::addColumn<int>("slider");
        QTest::addColumn<bool>("sliderEnabled");
        QTest::addColumn<int>("saved");
        QTest::newRow("read-only 25") << int(W::ReadOnly) << true << 25 << false << 25 << true << 25;
        QTest::newRow("read-only void") << int(W::ReadOnly) << true << 0 << true << 30 << false << 0;
        QTest::newRow("system void") << int(W::System) << true << 0 << true << 45 << false << 0;
        QTest::newRow("hidden void") << int(W::Hidden) << true << 0 << true << 45 << false << 0;
        // Unticked, the void choice shows but the reduction is kept.
        QTest::newRow("hidden 40 unticked") << int(W::Hidden) << false << 40 << true << 40 << false << 40;
    }
    void attributeBoxesAsTheyOpen()
    {
        QFETCH(int, attribute);
        QFETCH(bool, on);
        QFETCH(int, reduction);
        QFETCH(bool, voidChosen);
        QFETCH(int, slider);
        QFETCH(bool, sliderEnabled);
        QFETCH(int, saved);
        Tools f;
        // Both arrays are indexed by the attribute's value, so their order must be W's ReadOnly,
        // System, Hidden.
        bool* isAttr[] = {&f.settings.IsAttrR, &f.settings.IsAttrS, &f.settings.IsAttrH};
        int16_t* attr[] = {&f.settings.AttrR, &f.settings.AttrS, &f.settings.AttrH};
        *isAttr[attribute] = on;
        *attr[attribute] = int16_t(reduction);
        auto w = f.Wizard();
        w->Tabs()->setCurrentIndex(W::FileAttributes);
        const auto a = W::Attribute(attribute);
        QCOMPARE(w->AttributeBox(a)->isChecked(), on);
        QCOMPARE(w->VoidChoice(a)->isChecked(), voidChosen);
        QCOMPARE(w->ReduceChoice(a)->isChecked(), !voidChosen);
        // The void and reduce choices can be changed only while the attribute's box is ticked.
        QCOMPARE(w->VoidChoice(a)->isEnabled(), on);
        QCOMPARE(w->AttributeSlider(a)->value(), slider);
        QCOMPARE(w->AttributeSlider(a)->isEnabled(), sliderEnabled);
        QCOMPARE(w->AttributeLabel(a)->text(), QStringLiteral("%1%").arg(slider));

        // "&Begin" without touching the page saves what the page opened with.
        w->BeginButton()->DoClick();
        const char* keys[][2] = {{"AttrR", "IsAttrR"}, {"AttrS", "IsAttrS"}, {"AttrH", "IsAttrH"}};
        // The defaults -1 and !on make a missing setting fail the comparison instead of matching
        // by chance.
        QCOMPARE(int(ReadIntegerSetting(f.store, keys[attribute][0], -1)), saved);
        QCOMPARE(ReadFlagSetting(f.store, keys[attribute][1], !on), on);
    }

    // With AttrS 0 the page opens on void. Choosing reduce enables the slider at 45. After 70 is
    // set, unticking the box disables both again, and Begin saves 70 with IsAttrS false in the
    // store and in settings.
    void attributeControlsFollowTheUser()
    {
        Tools f;
        f.settings.AttrS = 0;
        auto w = f.Wizard();
        w->Tabs()->setCurrentIndex(W::FileAttributes);
        QTest::mouseClick(w->ReduceChoice(W::System), Qt::LeftButton);
        QVERIFY(w->AttributeSlider(W::System)->isEnabled());
        QCOMPARE(w->AttributeState(W::System).value, int16_t(45));
        w->AttributeSlider(W::System)->setValue(70);
        QTest::mouseClick(w->AttributeBox(W::System), Qt::LeftButton);   // unticked
        QVERIFY(!w->VoidChoice(W::System)->isEnabled() && !w->AttributeSlider(W::System)->isEnabled());
        w->BeginButton()->DoClick();
        QCOMPARE(int(ReadIntegerSetting(f.store, "AttrS", -1)), 70);
        QCOMPARE(ReadFlagSetting(f.store, "IsAttrS", true), false);
        QCOMPARE(f.settings.AttrS, int16_t(70));
    }

    // Begin stores the chosen delete value, the unchanged lock value and the replace box as
    // IsFree. It then swaps the tabs for the search page and fills the statistics.
    void beginSavesTheSettingsAndFillsTheStatistics()
    {
        Tools f;
        f.settings.LockTag = 5;
        f.report.SetTagOf(f.EntryOf("locked"), kTagLock, false);
        auto w = f.Wizard();
        QCOMPARE(w->CategoryList()->currentText(), QStringLiteral("All Category's"));
        w->DeleteSlider()->setValue(60);
        w->ReplaceBox()->setChecked(true);
        w->BeginButton()->DoClick();

        QCOMPARE(ReadIntegerSetting(f.store, "DeleteTag", 0), int16_t(60));
        QCOMPARE(ReadIntegerSetting(f.store, "LockTag", 0), int16_t(5));
        QCOMPARE(ReadFlagSetting(f.store, "IsFree", false), true);
        QVERIFY(w->SearchPage()->isVisible());
        QVERIFY(!w->BeginButton()->isVisible() && !w->Tabs()->isVisible());
        QCOMPARE(w->StatusLabel()->text(), QStringLiteral("Search Complete."));
        // small, free and deleted (500 + 500 + 12 bytes) are Delete-tagged; the locked file stays.
        QCOMPARE(f.Tag("locked"), int16_t(kPictureLock));
        QCOMPARE(w->StatisticLabel(W::DeleteCount)->text(), QStringLiteral("3"));
        QCOMPARE(w->StatisticLabel(W::DeleteSize)->text(), QString::fromStdString(SizeText(1012, true)));
        QCOMPARE(w->StatisticLabel(W::LockCount)->text(), QStringLiteral("None"));
        QCOMPARE(w->StatisticLabel(W::FreeSize)->text(), QStringLiteral("0Kb"));
        // The delete count is drawn in the colour of the HiColor setting.
        QCOMPARE(w->StatisticLabel(W::DeleteCount)->palette().color(QPalette::WindowText),
                 ColorOfSetting(f.settings.HiColor));
        QCOMPARE(f.window->StatusBar()->Panel(1)->text(),
                 QString::fromStdString("     3 tagged consuming " + SizeText(1012, true)));
        // Done: "&Close" closes without asking.
        w->CloseButton()->DoClick();
        QVERIFY(!w->isVisible());
        QVERIFY(f.messages.presenter.shown.empty());
    }

    // A zero-interval timer clicks Close while the search is running, which can only happen while
    // the search processes events. The first question gets No and the search goes on; the second
    // gets Yes and it stops. A delete value of 1 makes every file a candidate, so a stopped search
    // shows in the count.
    void closeDuringASearchAsksAndNoGoesOn()
    {
        Tools f;
        auto w = f.Wizard();
        w->DeleteSlider()->setValue(1);   // every file would be Delete-tagged
        f.messages.presenter.Answer(false);
        f.messages.presenter.Answer(true);
        int clicks = 0;
        int32_t taggedAtNo = -1, taggedAtYes = -1;
        QTimer closer;
        closer.setInterval(0);
        connect(&closer, &QTimer::timeout, w.get(), [&] {
            // The timer acts only during a search and at most twice, so it stays idle after the
            // Yes.
            if (!w->Searching() || clicks == 2) return;
            (++clicks == 1 ? taggedAtNo : taggedAtYes) = f.report.delFileCount;
            // The window stays open after the first click (No) and is hidden after the second
            // (Yes).
            w->CloseButton()->DoClick();
            QCOMPARE(w->isVisible(), clicks == 1);
        });
        closer.start();
        // DoClick returns only once the search has ended, so both clicks have happened by the next
        // line.
        w->BeginButton()->DoClick();
        closer.stop();
        QCOMPARE(clicks, 2);
        QCOMPARE(QString::fromStdString(f.messages.presenter.shown[0].title), QStringLiteral("Cancel"));
        QVERIFY(QString::fromStdString(f.messages.presenter.shown[0].text)
                    .startsWith(QStringLiteral("The tag wizard is currently searching the scan report.")));
        // After No the search went on; after Yes it stopped with the tags it had set.
        QVERIFY(taggedAtYes > taggedAtNo);
        QVERIFY(!w->Searching() && !w->isVisible());
        QCOMPARE(f.report.delFileCount, taggedAtYes);
        QVERIFY(f.report.delFileCount < 4);
        QVERIFY(w->StatusLabel()->text() != QStringLiteral("Search Complete."));
    }

    // Started at a scan, the category list preselects that scan's sub-category, listed under
    // "Junk" with a ">     " prefix. Begin then tags only that scan's files.
    void scopeOfOneScan()
    {
        Tools f;
        auto w = f.Wizard(f.Position("scan"));
        QStringList rows;
        for (int i = 0; i < w->CategoryList()->count(); ++i) rows << w->CategoryList()->itemText(i);
        QCOMPARE(rows.mid(0, 4), QStringList({QStringLiteral("All Category's"), QStringLiteral("Junk"),
                                              QStringLiteral(">     Temporary Files"), QStringLiteral(">     Log Files")}));
        QCOMPARE(w->CategoryList()->currentText(), QStringLiteral(">     Temporary Files"));
        w->DeleteSlider()->setValue(50);
        w->BeginButton()->DoClick();
        QCOMPARE(f.Tag("small"), int16_t(kPictureDelete));
        QCOMPARE(f.Tag("free"), int16_t(kPictureDelete));
        // A picture above 10 is what the test takes as Free, for both files of the other scan.
        QVERIFY(f.Tag("locked") > 10 && f.Tag("deleted") > 10);   // the other scan's files stay Free

        // An entry that no item stands for (a file) chooses nothing, and "&Begin" waits for a choice.
        auto other = f.Wizard(f.Position("small"));
        QCOMPARE(other->CategoryList()->currentIndex(), -1);
        QVERIFY(!other->BeginButton()->Enabled());
        other->CategoryList()->setCurrentIndex(1);
        QVERIFY(other->BeginButton()->Enabled());
    }

    // Each row gives the criterion, the text and which of "small" and "free" should end up locked.
    // The expected results show the matching ignores case (".TMP", "ALL.tmp") and that text of
    // spaces only counts as no criterion.
    void findMatchesPaths_data()
    {
        QTest::addColumn<int>("criterion");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("locked");
        QTest::newRow("starting with the folder") << int(FindCriterion::StartingWith) << "C:\\JUNK\\"
                                                  << QStringList{"small", "free"};
        QTest::newRow("starting with a bare name") << int(FindCriterion::StartingWith) << "small.tmp" << QStringList{};
        QTest::newRow("ending with .TMP") << int(FindCriterion::EndingWith) << ".TMP" << QStringList{"small", "free"};
        QTest::newRow("ending with a name") << int(FindCriterion::EndingWith) << "ALL.tmp" << QStringList{"small"};
        QTest::newRow("spaces only: no criterion") << int(FindCriterion::EndingWith) << "   "
                                                   << QStringList{"small", "free"};
    }
    // The search covers the files listed under the scan's category. It looks among Free files,
    // replaces their tag with a lock and hides the window. The lock file must hold its header,
    // then each locked path in lower case, each ended by CRLF.
    void findMatchesPaths()
    {
        QFETCH(int, criterion);
        QFETCH(QString, text);
        QFETCH(QStringList, locked);
        Tools f;
        frmTagSet find(f.report);
        find.ShowFor(f.Position("scan"));
        QCOMPARE(find.Information()->text(),
                 QStringLiteral("This search will apply to all listed files under:\nTemporary Files"));
        find.CandidateOption(FindCandidates::FreeTags)->click();
        find.ReplaceOption(2)->click();   // "Lock tags"
        find.CriterionOption(FindCriterion(criterion))->click();
        find.MatchText()->setText(text);
        find.FindButton()->DoClick();
        QVERIFY(!find.isVisible());
        std::string expectedFile = "[HIDDEN FILE LIST]\r\n";
        for (const QString& name : {QStringLiteral("small"), QStringLiteral("free")}) {
            const bool isLocked = locked.contains(name);
            QCOMPARE(f.Tag(name) == kPictureLock, isLocked);
            if (isLocked) expectedFile += ToLower(f.report.Tree()[f.EntryOf(name)].text) + "\r\n";
        }
        // A file of another scan is never locked, whatever the criterion.
        QVERIFY(f.Tag("locked") != kPictureLock);   // another scan's file
        // The file is compared only when something was locked, since with no lock it may not have
        // been written.
        if (!locked.isEmpty()) QCOMPARE(f.LockFile(), expectedFile);
    }

    // The match box is enabled by its first criterion and stays enabled when "None" is chosen
    // after it. Closing hides the window without acting. Reopening for another entry keeps all the
    // choices and the text, and Find then applies them.
    void findWindowHiddenKeepsItsChoices()
    {
        Tools f;
        frmTagSet find(f.report);
        find.ShowFor(f.Position("scan"));
        QVERIFY(!find.MatchText()->isEnabled());
        find.CriterionOption(FindCriterion::Containing)->click();
        QVERIFY(find.MatchText()->isEnabled());
        find.CriterionOption(FindCriterion::None)->click();
        QVERIFY(find.MatchText()->isEnabled());   // left as it was
        find.CriterionOption(FindCriterion::Containing)->click();
        find.CandidateOption(FindCandidates::FreeAndDeleteTags)->click();
        find.ReplaceOption(0)->click();
        QTest::keyClicks(find.MatchText(), QStringLiteral("free"));
        // A synthetic FocusOut makes the box react to losing focus without a real focus change.
        // The tool tip then takes the typed text.
        QFocusEvent leave(QEvent::FocusOut);
        QCoreApplication::sendEvent(find.MatchText(), &leave);
        QCOMPARE(find.MatchText()->toolTip(), QStringLiteral("free"));

        find.CloseButton()->DoClick();   // hidden, nothing changed
        QVERIFY(!find.isVisible());
        QVERIFY(f.Tag("free") > 10);
        find.ShowFor(f.Position("category"));
        QVERIFY(find.CandidateOption(FindCandidates::FreeAndDeleteTags)->isChecked());
        QVERIFY(find.ReplaceOption(0)->isChecked());
        QVERIFY(find.CriterionOption(FindCriterion::Containing)->isChecked());
        QCOMPARE(find.MatchText()->text(), QStringLiteral("free"));
        find.FindButton()->DoClick();
        // Containing "free" with candidate option FreeAndDeleteTags and replace option 0 gives
        // "free" a delete tag; "small" does not match and stays Free.
        QCOMPARE(f.Tag("free"), int16_t(kPictureDelete));
        QVERIFY(f.Tag("small") > 10);
    }

    // Lock list paths are lower case and listed sorted. Cancel discards a removal made in the
    // window. Okay applies it: the removed path's entry is unlocked and the lock file is rewritten
    // with the remaining path only.
    void lockListRemovalUnlocksItsEntry()
    {
        Tools f;
        for (const char* name : {"small", "locked"}) f.report.ToggleLock(f.Position(QString::fromLatin1(name)));
        const QString small = QString::fromStdString(ToLower(f.report.Tree()[f.EntryOf("small")].text));
        const QString locked = QString::fromStdString(ToLower(f.report.Tree()[f.EntryOf("locked")].text));

        // "&Cancel" after "&Remove" changes nothing.
        frmHiddenList cancelled(f.report);
        cancelled.ShowList();
        QCOMPARE(cancelled.windowTitle(), QStringLiteral("File Lock Tag List"));
        QCOMPARE(cancelled.Items(), QStringList({small, locked}));   // sorted
        cancelled.List()->selectAll();
        cancelled.RemoveButton()->DoClick();
        QVERIFY(cancelled.Items().isEmpty());
        cancelled.CancelButton()->DoClick();
        QCOMPARE(f.Tag("small"), int16_t(kPictureLock));
        QCOMPARE(f.report.Locks().Count(), 2);

        frmHiddenList window(f.report);
        window.ShowList();
        // Item 0 is "small", the first of the sorted list.
        window.List()->item(0)->setSelected(true);
        window.RemoveButton()->DoClick();
        QCOMPARE(window.Items(), QStringList({locked}));
        window.OkayButton()->DoClick();
        QVERIFY(!window.isVisible());
        QVERIFY(f.Tag("small") > 10);
        QCOMPARE(f.Tag("locked"), int16_t(kPictureLock));
        QCOMPARE(f.LockFile(), "[HIDDEN FILE LIST]\r\n" + locked.toStdString() + "\r\n");
    }

    // Tab visits every control of the tool windows and the report in reading order.
    void tabReachesEveryControlInReadingOrder()
    {
        // For each window, WalkTabChain must reach every control and visit them in the listed
        // order, named by their texts. The find window lists "Delete tags" and "Free tags" twice,
        // because two of its option groups use those texts.
        Tools f;
        auto wizard = f.Wizard();
        frmTagSet find(f.report);
        frmHiddenList locks(f.report);
        const struct {
            QWidget* window;
            QStringList visits;
        } windows[] = {
            {wizard.get(), {"General", "All Category's", "Delete Tag percentage", "Begin", "Close"}},
            {&find,
             {"Delete tags", "Free tags", "Both Free & Delete tags", "Delete tags", "Free tags", "Lock tags",
              "No match criteria needed", "Starting with", "Containing", "Ending with", "Find", "Close"}},
            {&locks, {"Locked files", "Remove", "Okay", "Cancel"}},
            {f.window.get(), {"Scan Report", "Drive C"}},
        };
        for (const auto& w : windows) {
            const test::TabChain chain = test::WalkTabChain(w.window);
            QVERIFY2(chain.unreachable.isEmpty(), qPrintable(chain.unreachable.join(", ")));
            QCOMPARE(chain.visits, w.visits);
        }
    }
};

QTEST_MAIN(ToolWindowsTest)
#include "ToolWindowsTest.moc"
