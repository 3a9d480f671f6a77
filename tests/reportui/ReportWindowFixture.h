/*
 * Builds the whole Scan Report stack in declaration order: a temporary home with drive C, the scan
 * registry, settings, scripted messages, results, a fake clock with pacing, and a ScanReport, all
 * bound together by a frmResults window. The constructor registers the scans, writes each found
 * file to the host drive, records it in the results under its folder, fills the drive's figures,
 * and then creates the window. Open activates the report nodes and hands the window a completed
 * run. EntryOf and Host turn the short names that tests use into tree entries and host paths. The
 * default member initialisers rely on the members being declared in this order.
 */
#pragma once
// A Scan Report window over a report of real files on drive C: of a temporary home:
//   category "Junk":  scan "Temporary File#" (TMP, 80 %): small.tmp and free.tmp, 500 bytes each
//                     (with long names: small.tmp has a long name in a folder of a long name)
//                     scan "Log File#" (LOG, 60 %): locked.log and deleted.log, 12 bytes each
//   category "Other": scan "Empty Thing#" (XYZ), which finds nothing.
// The program's side is a recording host and desktop.

#include <QStringList>
#include <filesystem>
#include <map>
#include <memory>

#include "kernel/Clock.h"
#include "kernel/ErrorRecord.h"
#include "kernel/KernelSettings.h"
#include "kernel/SettingsStore.h"
#include "platform/Desktop.h"
#include "platform/Drives.h"
#include "platform/FoundFile.h"
#include "report/ScanReport.h"
#include "report/frmResults.h"
#include "scan/Pacing.h"
#include "scan/ScanResults.h"
#include "scan/ScanRun.h"
#include "scanreg/ScanRegistry.h"
#include "support/RegistryEntries.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"

namespace vl::report {

// Counts the window's requests and records each opened tool as "DeleteFile" or "other". tools
// starts at 0, so nothing is offered until a test sets it.
struct RecordingHost : ReportWindowHost {
    int wizards = 0, shutDowns = 0, abouts = 0;
    ReportTools tools = 0;
    QStringList opened;
    void ShowWizard() override { ++wizards; }
    void ShutDown() override { ++shutDowns; }
    void ShowAbout() override { ++abouts; }
    ReportTools OfferedTools() const override { return tools; }
    void OpenTool(ReportCommand command, int32_t) override
    {
        opened << (command == ReportCommand::DeleteFile ? QStringLiteral("DeleteFile") : QStringLiteral("other"));
    }
};

// Logs each desktop call as text. Opening in the editor, showing in the file manager and opening
// by default report success, while StartProgram records its call and reports failure.
struct RecordingDesktop : platform::Desktop {
    QStringList calls;
    Started OpenInTextEditor(const std::string& file) override
    {
        calls << QString::fromStdString("editor " + file);
        return {true, "editor"};
    }
    bool ShowInFileManager(const std::string& file) override
    {
        calls << QString::fromStdString("file manager " + file);
        return true;
    }
    bool OpenDefault(std::string_view target) override
    {
        calls << QString::fromStdString("open " + std::string(target));
        return true;
    }
    bool StartProgram(const std::string& program, const std::vector<std::string>&, const std::string&) override
    {
        calls << QString::fromStdString("start " + program);
        return false;
    }
};

// Discards every crash report it is given, so the report under test can go on running.
struct IgnoringCrash : CrashReporter {
    void ReportCrash(const ErrorRecord&) override {}
};

class ReportWindowFixture {
public:
    test::TestHome home;
    std::filesystem::path drive = home.MakeDrive('C');
    ScanRegistry registry;
    KernelSettings settings;
    SettingsStore store;
    test::ScriptedMessages messages;
    IgnoringCrash crash;
    scan::ScanResults results;
    FakeClock clock;
    scan::PacingView pacingView;
    scan::Pacing pacing{clock, pacingView};
    // The hidden list path is given in program form under C:\app, a folder that the constructor
    // creates on the host drive.
    ScanReport report{registry, settings, messages.service, crash, "C:\\app\\hidlist.dat"};
    RecordingHost host;
    RecordingDesktop desktop;
    // Created last in the constructor, once the results are filled, because its context refers to
    // the members above.
    std::unique_ptr<frmResults> window;

    // Names longer than the side panel is wide, for the file small.tmp.
    enum class Names { Short, Long };

    // programIcon defaults to an empty icon; Names::Long changes only the path of small.
    explicit ReportWindowFixture(const QIcon& programIcon = {}, Names names = Names::Short)
    {
        std::filesystem::create_directories(drive / "app");
        const int junk = test::AddCategory(registry, "Junk");
        const int other = test::AddCategory(registry, "Other");
        registry.Categories[junk].Description = "Files that programs leave behind.";
        registry.Categories[junk].Details = "They are safe to remove once the program has ended.";
        const int tmp = test::AddExtensionScan(registry, "Temporary File#", junk, 80, "TMP");
        registry.Scans[tmp].ProblemText = "Left behind.";
        registry.Scans[tmp].SituationText = "By programs.";
        const int log = test::AddExtensionScan(registry, "Log File#", junk, 60, "LOG");
        test::AddExtensionScan(registry, "Empty Thing#", other, 90, "XYZ");
        // Each found file is written to the host drive before it is recorded, so HostFileId can
        // read a real id for it.
        Found("small",
              names == Names::Long ? "junk\\a folder whose name runs on past the edge of the panel\\and one more "
                                     "level of it\\a file name that is longer than the side panel is wide.tmp"
                                   : "junk\\small.tmp",
              500, tmp);
        Found("free", "junk\\free.tmp", 500, tmp);
        Found("locked", "logs\\locked.log", 12, log);
        Found("deleted", "logs\\deleted.log", 12, log);

        results.AddDrive("C:\\");
        scan::DriveInfo& c = results.DriveTable[1];
        // These drive figures are fixed display values and do not depend on the files written:
        // TotalFiles is 8 while four files are found.
        c.SerialNumber = 0x0234ABCD;
        c.FileSystem = "ext4";
        c.DriveTypeText = "Local disk";
        c.CapacityText = scan::SpaceText(8.0e9, false);
        c.FreeText = scan::SpaceText(5.0e9, false);
        c.UsedText = scan::SpaceText(3.0e9, false);
        c.TotalFiles = 8;
        c.TotalFolders = 3;
        c.WasteFiles = 4;
        c.WasteBytes = 1024;

        // The context binds the window to the fixture's report, results, registry, settings,
        // store, messages, recording host and desktop, with every folder given as a program-form
        // path on C:.
        window = std::make_unique<frmResults>(ReportWindowContext{report, results, registry, settings, store,
                                                                  messages.service, Folders{"C:\\app\\", "C:\\USR\\",
                                                                                            "C:\\USR\\LIB\\", "C:\\TMP\\", "C:\\app\\"},
                                                                  host, &desktop, programIcon});
    }

    bool Build() { return report.ActivateNodes(results, pacing); }

    // The report of the run opens as the program opens it.
    void Open()
    {
        // Open ignores the result of Build. The run's problem rate uses 4 problem files out of 8,
        // the same counts as WasteFiles and TotalFiles above.
        Build();
        scan::CompletedScan run;
        run.tabs = scan::ReportTabs(results, false);
        run.TotalTimeText = scan::TotalTimeText(0);
        run.AverageFilesPerSecondText = "8";
        run.ProblemFileRateText = scan::ProblemFileRateText(4, 8);
        run.SystemProblemRateText = "";
        window->ScanCompleted(run);
    }

    EntryId EntryOf(const QString& name) const
    {
        // Tree-level names resolve by key, so "scan" finds scnTemporary File#. Any other name must
        // be a file recorded by Found; it resolves by the text of its C: path, and paths_.at
        // throws for a name that was never recorded.
        static const std::map<QString, std::string> keys{{"root", "keyALL"},
                                                          {"category", "catJunk"},
                                                          {"scan", "scnTemporary File#"},
                                                          {"empty scan", "scnEmpty Thing#"}};
        if (auto it = keys.find(name); it != keys.end()) return report.Tree().FindKey(it->second);
        return report.Tree().FindText(paths_.at(name));
    }
    // Maps a recorded file's C: path through Drives to the matching path on the host.
    std::filesystem::path Host(const QString& name) const { return *platform::Drives::Get().ToHost(paths_.at(name)); }

private:
    void Found(const QString& name, const std::string& relative, size_t size, int scan)
    {
        std::string onHost = relative;
        // Backslashes become slashes for the host, so junk\small.tmp is written as junk/small.tmp
        // under drive.
        for (char& ch : onHost)
            if (ch == '\\') ch = '/';
        test::TestHome::WriteFile(drive / onHost, std::string(size, 'x'));
        const std::string path = "C:\\" + relative;
        paths_[name] = path;
        // The folder keeps its trailing backslash, so C:\junk\small.tmp gives C:\junk\. Each
        // distinct folder becomes one root in the path store and is reused for later files, which
        // is why small and free share C:\junk\.
        const std::string folder = path.substr(0, path.rfind('\\') + 1);
        auto it = folders_.find(folder);
        if (it == folders_.end()) {
            const std::string hostFolder = *platform::Drives::Get().ToHost(folder);
            platform::FileId folderId;
            platform::HostFileId(hostFolder, folderId);
            it = folders_.emplace(folder, results.Paths().AddRoot(folder, hostFolder, folderId)).first;
        }
        platform::FileId id;
        platform::HostFileId((drive / onHost).string(), id);
        // Adds the name after the last backslash, and narrows the scan index to int16_t for the
        // results.
        results.Found.Add(it->second, results.Paths().AddName(path.substr(path.rfind('\\') + 1)), int16_t(scan), id);
    }

    // paths_ maps the names used by tests to C: paths, and folders_ caches one path store folder
    // id for each folder's text.
    std::map<QString, std::string> paths_;
    std::map<std::string, scan::PathStore::FolderId> folders_;
};

} // namespace vl::report
