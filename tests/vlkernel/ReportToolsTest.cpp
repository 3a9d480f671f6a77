// The report's tool windows in the main program's process. The whole way of a clean-up: a scan
// of a fixture drive, the Tag Wizard's search with its defaults, one file locked, the removal
// from the report's "&Delete..." to the real Trash of a temporary home, and "Undo" in the
// Removal Report; and the options window from "&Options".

#include <QApplication>
#include <QRadioButton>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <map>
#include <sstream>

#include "controls/Btn.h"
#include "kernel/frmMsgBox.h"
#include "options/frmOptions.h"
#include "platform/Drives.h"
#include "removal/RemovalWindows.h"
#include "report/TagWizard.h"
#include "report/frmResults.h"
#include "scan/frmMain.h"
#include "vlkernel/KernelHarness.h"

using namespace vl;
namespace fs = std::filesystem;

namespace {

std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Where each file of the home trash says it came from: original host path -> its name in "files".
std::map<std::string, std::string> TrashRecords(const fs::path& trash)
{
    std::map<std::string, std::string> records;
    if (!fs::exists(trash / "info")) return records;
    for (const auto& info : fs::directory_iterator(trash / "info")) {
        std::istringstream text(test::TestHome::ReadFile(info.path()));
        std::string line;
        while (std::getline(text, line))
            if (line.rfind("Path=", 0) == 0) records[PercentDecoded(line.substr(5))] = info.path().stem().string();
    }
    return records;
}

class NullView : public report::TagWizardView {};

} // namespace

class ReportToolsTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { orlunde::Btn::SetPressDelay(0); }

    void scanTagLockRemoveToTheTrashAndUndo()
    {
        test::KernelHarness p;
        const fs::path waste = p.folder.drive / "waste";
        const std::map<std::string, std::string> contents{{"a.tmp", "first temporary file"},
                                                          {"b.tmp", "second, a little longer temporary file"},
                                                          {"keep.tmp", "a temporary file the user keeps"},
                                                          {"c.part", "partial download"},
                                                          {"notes.txt", "a note, no waste"}};
        for (const auto& [name, bytes] : contents) test::TestHome::WriteFile(waste / name, bytes);
        QCOMPARE(p.Start("/verified"), StartupOutcome::Ready);

        // A Customized Search of every scan.
        scan::frmMain* wizard = p.windows.Wizard();
        QSignalSpy ended(&p.windows, &KernelWindows::RunEnded);
        wizard->Button(2)->DoClick();
        wizard->SearchModeOption(scan::SearchMode::Customized)->click();
        for (int click = 0; click < 3; ++click) wizard->Button(2)->DoClick();
        QVERIFY(ended.wait(20000));
        QCOMPARE(ended.at(0).at(0).toInt(), int(scan::ScanRun::Outcome::Completed));

        report::ScanReport& report = *p.windows.ReportEngine();
        const report::ReportTree& tree = report.Tree();
        NullView view;
        report::TagWizardSearch search(report, p.context.settings, &p.context.store, view);
        QVERIFY(search.Begin(report::TagWizardChoices::FromSettings(p.context.settings)));
        report.ToggleLock(tree.PositionOf(tree.FindText("C:\\waste\\keep.tmp")));

        // What is Delete-tagged now, with its bytes; and what stays.
        std::map<std::string, std::string> tagged;   // host path -> bytes
        for (int32_t i = 1; i <= tree.Count(); ++i) {
            const report::EntryId id = tree.AtPosition(i);
            if (report.KindOf(id) != report::kItemFile || tree[id].picture != report::kPictureDelete) continue;
            const std::string host = *platform::Drives::Get().ToHost(tree[id].text);
            tagged[host] = test::TestHome::ReadFile(host);
        }
        QVERIFY(tagged.count((waste / "a.tmp").string()) && tagged.count((waste / "b.tmp").string()));
        QVERIFY(!tagged.count((waste / "keep.tmp").string()));   // locked
        QVERIFY(!tagged.count((waste / "c.part").string()));     // 65 %: Free at the defaults

        removal::RemovalWindows* removal = p.windows.Removal();
        QVERIFY(removal);
        connect(removal, &removal::RemovalWindows::ConfirmationShown, this,
                [&] { emit removal->Confirmation()->Button(0)->Click(0, 0, 0, 0); });
        const fs::path trash = p.home.Home() / ".local/share/Trash";
        bool inTrash = false;
        connect(removal, &removal::RemovalWindows::ReportShown, this, [&] {
            // Every Delete-tagged file is in the Trash with the record that restores it.
            const std::map<std::string, std::string> records = TrashRecords(trash);
            inTrash = records.size() == tagged.size();
            for (const auto& [host, bytes] : tagged) {
                const auto record = records.find(host);
                inTrash = inTrash && !fs::exists(host) && record != records.end() &&
                          test::TestHome::ReadFile(trash / "files" / record->second) == bytes;
            }
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<frmMsgBox*>(w); box && box->isVisible())
                    emit box->Button(0)->Click(0, 0, 0, 0);   // "&Undo"
        });
        p.windows.Report()->Run(report::ReportCommand::DeleteReport);

        QVERIFY(inTrash);
        for (const char* stays : {"keep.tmp", "c.part", "notes.txt"})
            QCOMPARE(test::TestHome::ReadFile(waste / stays), contents.at(stays));
        // Undo put every one back byte for byte and left the Trash as it was.
        for (const auto& [host, bytes] : tagged) QCOMPARE(test::TestHome::ReadFile(host), bytes);
        QVERIFY(TrashRecords(trash).empty());
        QCOMPARE(p.messages.presenter.shown.back().title, std::string("Undo"));
        QVERIFY(p.crash.records.empty());
    }

    // "&Options" opens the options window over the report; what it saves the report uses.
    void optionsFromTheReport()
    {
        test::KernelHarness p;
        QCOMPARE(p.Start("/verified"), StartupOutcome::Ready);
        bool opened = false;
        QTimer::singleShot(0, this, [&] {
            auto* window = qobject_cast<options::frmOptions*>(p.windows.Window(KernelWindow::Options));
            opened = window && window->isVisible();
            if (!window) return;
            window->SpeedList()->setCurrentIndex(3);
            window->Okay();
        });
        p.windows.Report()->Run(report::ReportCommand::Options);
        QVERIFY(opened);
        QVERIFY(!p.windows.Window(KernelWindow::Options));
        QCOMPARE(p.context.settings.ScanSpeed, int16_t(3));
        QVERIFY(fs::exists(p.folder.host / "exclude.lst"));
    }
};

QTEST_MAIN(ReportToolsTest)
#include "ReportToolsTest.moc"
