#pragma once
// A report over real files: drive C: is a fixture folder of a temporary home, scans match by
// extension, and the found list is filled the way the scan run fills it.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/Clock.h"
#include "kernel/ErrorRecord.h"
#include "kernel/Helpers.h"
#include "kernel/KernelSettings.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/OpenFiles.h"
#include "platform/Walk.h"
#include "report/ScanReport.h"
#include "scan/Pacing.h"
#include "scan/ScanResults.h"
#include "scanreg/ScanRegistry.h"
#include "support/RegistryEntries.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"

namespace vl::test {

struct RecordingCrash : CrashReporter {
    std::vector<ErrorRecord> records;
    void ReportCrash(const ErrorRecord& record) override { records.push_back(record); }
};

struct RecordingReportView : report::ReportView {
    std::vector<std::string> summaries;
    void StatusSummary(std::string_view text) override { summaries.emplace_back(text); }
};

// Pacing's window side; `onItem` runs at each timed point that shows an item.
struct ScriptedPacingView : scan::PacingView {
    std::function<void(int64_t)> onItem;
    std::function<void()> onMessages;
    void ShowItem(int64_t item) override
    {
        if (onItem) onItem(item);
    }
    void ProcessMessages() override
    {
        if (onMessages) onMessages();
    }
};

class ReportFixture : public ::testing::Test {
public:
    TestHome home;
    std::filesystem::path drive = home.MakeDrive('C');
    ScanRegistry registry;
    KernelSettings settings;
    ScriptedMessages messages;
    RecordingCrash crash;
    RecordingReportView view;
    report::ScanReport report{registry, settings, messages.service, crash, "C:\\app\\hidlist.dat"};
    FakeClock clock;
    ScriptedPacingView pacingView;
    scan::Pacing pacing{clock, pacingView};
    scan::ScanResults results;
    std::map<std::string, scan::PathStore::FolderId> folders;

    ReportFixture()
    {
        std::filesystem::create_directories(drive / "app");
        report.SetView(&view);
        // Every timed point is due: the fixed clock moves on by more than the refresh time.
        pacingView.onItem = [this](int64_t) { clock.Advance(1); };
    }

    int AddCategory(const std::string& name) { return test::AddCategory(registry, name); }

    // A scan claiming files by extension, with its base percentage.
    int AddScan(const std::string& name, int category, int16_t percent, const std::string& extension,
                bool active = true)
    {
        return AddExtensionScan(registry, name, category, percent, extension, active);
    }

    // Writes a file below the drive and returns its path as the suite writes it.
    std::string File(const std::string& relative, const std::string& bytes = "data")
    {
        TestHome::WriteFile(drive / relative, bytes);
        std::string path = "C:\\" + relative;
        for (char& ch : path)
            if (ch == '/') ch = '\\';
        return path;
    }

    std::filesystem::path Host(const std::string& windowsPath) const
    {
        return *platform::Drives::Get().ToHost(windowsPath);
    }

    // Records a found file as the scan run does, with its folder as the walk's root and the
    // device and inode both have now (none for a file that does not exist).
    void Found(const std::string& path, int scan) { Record(path, scan, false); }
    // The same with what the scan run reads of a file when it claims it, relative to its folder;
    // the report then works from that and does not look at the file again.
    void FoundAsClaimed(const std::string& path, int scan) { Record(path, scan, true); }

    void Record(const std::string& path, int scan, bool withFacts)
    {
        const std::string folder = FolderOf(path);
        auto it = folders.find(folder);
        if (it == folders.end()) {
            platform::FileId folderId;
            platform::HostFileId(Host(folder).string(), folderId);
            it = folders.emplace(folder, results.Paths().AddRoot(folder, Host(folder).string(), folderId)).first;
        }
        platform::FileId id;
        platform::HostFileId(Host(path).string(), id);
        const scan::PathStore::NameRef name = results.Paths().AddName(FileNameOf(path));
        platform::WalkFolder open;
        platform::FileEntry info;
        const std::string nameZ = FileNameOf(path);
        if (withFacts && open.Open(Host(folder).string()) &&
            platform::GetFileInfoAt(open.Descriptor(), nameZ.c_str(), nameZ, info, id)) {
            const scan::FoundFacts facts{info.size, info.attributes, info.created, info.accessed, info.modified};
            results.Found.Add(it->second, name, int16_t(scan), id, facts);
        } else {
            ASSERT_FALSE(withFacts) << path << " cannot be claimed";
            results.Found.Add(it->second, name, int16_t(scan), id);
        }
    }

    bool Build() { return report.ActivateNodes(results, pacing); }

    report::EntryId Entry(const std::string& path) const { return report.Tree().FindText(path); }
    int32_t Position(const std::string& path) const { return report.Tree().PositionOf(Entry(path)); }
    int16_t Picture(const std::string& path) const { return report.Tree()[Entry(path)].picture; }

    std::string LockFile() const
    {
        const auto bytes = platform::ReadWholeFile("C:\\app\\hidlist.dat");
        return bytes ? *bytes : std::string("<missing>");
    }
};

} // namespace vl::test
