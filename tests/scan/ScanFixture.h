#pragma once
// A scan run over drives made by the test: scripted messages, a fake clock, and a window that
// records what it is shown and can inject a pause or a cancel.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/Clock.h"
#include "kernel/ErrorRecord.h"
#include "kernel/KernelSettings.h"
#include "scan/Pacing.h"
#include "scan/ScanProgress.h"
#include "scan/ScanRun.h"
#include "scanreg/ScanRegistry.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"

namespace vl::scan::test {

struct RecordingView : PacingView {
    void ProcessMessages() override
    {
        ++messages;
        if (onMessages) onMessages();
    }
    void ShowItem(int64_t item) override { lastItem = item; }
    void RefreshLabels() override { ++refreshes; }
    void PauseBegan() override { ++pauses; }
    void PauseEnded() override { ++resumes; }
    void DetailsChanged(bool shown) override { details.push_back(shown); }

    std::function<void()> onMessages;
    int messages = 0;
    int64_t lastItem = 0;
    int refreshes = 0, pauses = 0, resumes = 0;
    std::vector<bool> details;
};

struct RecordingProgress : ScanProgress {
    void StatusText(std::string_view text) override
    {
        statuses.emplace_back(text);
        if (onStatus) onStatus(text);
    }
    void Caption(std::string_view text) override { caption = text; }
    void FilterMark(PhaseMark m, std::string_view text) override
    {
        mark = m;
        markText = text;
    }
    void CloseWindow() override { closed = true; }

    std::function<void(std::string_view)> onStatus;
    std::vector<std::string> statuses;
    std::string caption;
    PhaseMark mark = PhaseMark::None;
    std::string markText;
    bool closed = false;
};

// The report engine's part: keeps a copy of the found list before the run erases it.
struct RecordingHost : ScanRunHost {
    void ActivateNodes(const ScanResults& results, Pacing& pacing, ProgressState&) override
    {
        walkCount = results.Walk.WalkCount();
        for (int32_t k = 1; k <= results.Walk.WalkCount(); ++k)
            walked.push_back(results.Walk.WalkFolder(k) + std::string(results.Walk.WalkName(k)));
        for (int32_t k = 1; k <= results.Found.FoundCount(); ++k) {
            found.emplace_back(results.Found.FoundFolder(k) + std::string(results.Found.FoundName(k)),
                               results.Found.FoundReason(k));
            const uint32_t root = results.Found.FoundRoot(k);
            std::vector<std::optional<bool>> markers;
            for (auto folder = results.Found.FoundFolderId(k); folder != PathStore::kNone;
                 folder = results.Paths().Parent(folder))
                markers.push_back(results.Paths().HoldsWorkTreeMarker(folder));
            identities.push_back({results.Found.FoundId(k), results.Paths().RootHostPath(root),
                                  results.Paths().RootId(root), results.Found.Facts(k), std::move(markers)});
        }
        if (onActivate) onActivate(pacing);
    }
    void ScanCompleted(const CompletedScan& scan) override
    {
        completed = true;
        summary = scan;
    }
    void ScanCancelled() override { cancelled = true; }
    void ShowWizard() override { ++wizardShown; }

    std::function<void(Pacing&)> onActivate;
    int32_t walkCount = -1;
    std::vector<std::string> walked;
    std::vector<std::pair<std::string, int>> found;
    // For each found file: its device and inode, and the host path and identity of its walk's root.
    struct Identity {
        platform::FileId file;
        std::string rootHost;
        platform::FileId root;
        std::optional<FoundFacts> facts;   // what the claim read for the report
        // Whether the walk saw a work tree marker in its folder and each folder above, nearest first.
        std::vector<std::optional<bool>> markers;
    };
    std::vector<Identity> identities;
    bool completed = false, cancelled = false;
    int wizardShown = 0;
    CompletedScan summary;
};

struct RecordingCrash : CrashReporter {
    void ReportCrash(const ErrorRecord& record) override { records.push_back(record); }
    std::vector<ErrorRecord> records;
};

// Two categories of scans to choose from. "Cache#" (chosen): a plain scan, a folder scan with
// its folder and one without (scans 1 to 3). "Log#" (not chosen): a folder scan without its
// folder and a plain scan (4, 5). Only the first two scans are chosen; folder scans may be
// browsed for.
inline void AddScanChoices(ScanRegistry& registry)
{
    registry.Categories.Append(Category{"Cache#", "", "", "", true});
    registry.Categories.Append(Category{"Log#", "", "", "", false});
    const struct {
        const char* name;
        int16_t category;
        bool folderScan;
        const char* folder;
        bool selected;
    } scans[] = {{"Plain File#", 1, false, "", true},
                 {"Viewer Cache#", 1, true, "C:\\Viewer", true},
                 {"Editor Cache#", 1, true, "", false},
                 {"Mail Log#", 2, true, "", false},
                 {"Old Log#", 2, false, "", false}};
    for (const auto& s : scans) {
        ScanDef scan;
        scan.Name = s.name;
        scan.CategoryIndex = s.category;
        scan.MatchFlags[ScanMatch::MatchUserFolder] = s.folderScan;
        scan.Selected = s.selected;
        if (s.folderScan) scan.Locations = {"", s.folder};
        scan.BrowseNote = s.folderScan ? "browse" : "";
        registry.Scans.Append(std::move(scan));
    }
}

struct TestScan {
    TestScan(std::string name_, std::vector<ScanMatch::Index> flags_, std::vector<std::string> names_ = {},
             std::vector<std::string> locations_ = {}, bool active_ = true, bool includeSubfolders_ = false)
        : name(std::move(name_)), flags(std::move(flags_)), names(std::move(names_)), locations(std::move(locations_)),
          active(active_), includeSubfolders(includeSubfolders_)
    {
    }

    std::string name;
    std::vector<ScanMatch::Index> flags;
    std::vector<std::string> names;       // as in Names (upper-case)
    std::vector<std::string> locations;   // as in Locations
    bool active = true;
    bool includeSubfolders = false;
    int32_t sizeValue = 0;
    int32_t contentOffset = 0;
    std::string signature;
};

struct ScanFixture {
    ScanFixture()
    {
        // The program folder lives on a drive of its own that no test walks.
        appHost = home.MakeDrive('P', 6);
        settings.ScanSpeed = 0;
    }

    std::filesystem::path Drive(char letter, unsigned type = 3)
    {
        drives.push_back(DriveRow{std::string(1, letter) + ":", true});
        return home.MakeDrive(letter, type);
    }

    int AddScan(const TestScan& wanted)
    {
        ScanDef def;
        def.Name = wanted.name;
        for (ScanMatch::Index f : wanted.flags) def.MatchFlags[f] = true;
        for (const std::string& n : wanted.names) {
            def.Names.push_back(n);
            def.NameLengths.push_back(int16_t(n.size()));
        }
        def.NameCount = int16_t(wanted.names.size());
        for (const std::string& l : wanted.locations) {
            def.Locations.push_back(l);
            def.LocationLengths.push_back(int16_t(l.size()));
        }
        def.LocationCount = int16_t(wanted.locations.size());
        def.Active = wanted.active;
        def.IncludeSubfolders = wanted.includeSubfolders;
        def.SizeValue = wanted.sizeValue;
        def.ContentOffset = wanted.contentOffset;
        def.ContentSignature = wanted.signature;
        return registry.Scans.Append(std::move(def));
    }

    void Exclude(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        vl::test::TestHome::WriteFile(appHost / "exclude.lst", text);
    }

    ScanRunContext Context()
    {
        return ScanRunContext{registry, results, drives, "P:\\", settings, nullptr, messages.service,
                              clock, crash, pacing, progress, host};
    }

    // InitScan and StartScan, as the window's start timer does.
    ScanRun::Outcome Run(bool quick = false, bool prefetch = true)
    {
        ScanRun run(Context());
        run.Prefetch = prefetch;
        run.InitScan(quick);
        return run.StartScan();
    }

    std::vector<std::string> FoundPaths() const
    {
        std::vector<std::string> paths;
        for (const auto& f : host.found) paths.push_back(f.first);
        return paths;
    }

    vl::test::TestHome home;
    std::filesystem::path appHost;
    vl::test::ScriptedMessages messages;
    FakeClock clock;
    RecordingView view;
    Pacing pacing{clock, view};
    RecordingProgress progress;
    RecordingHost host;
    RecordingCrash crash;
    ScanRegistry registry;
    ScanResults results;
    std::vector<DriveRow> drives;
    KernelSettings settings;
};

} // namespace vl::scan::test
