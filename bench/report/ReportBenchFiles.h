#pragma once
// The fixture of the report benchmarks: a registry of six extension scans in three categories
// with two safety checks, and n found files on drive C: of a temporary home.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <time.h>

#include "kernel/ErrorRecord.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"
#include "platform/FoundFile.h"
#include "report/FindAndTag.h"
#include "report/ScanReport.h"
#include "report/TagWizard.h"
#include "scan/ScanResults.h"
#include "scanreg/ScanRegistry.h"

namespace vl::bench {

// Processor time of this process: on a shared machine the tree's figures then show its own
// work, not the other processes' (waits for the disk are left out too).
inline double CpuSeconds(const std::function<void()>& work)
{
    timespec start{}, end{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
}

inline double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct SilentMessages : Messages {
    int shown = 0;
    void ShowMessage(std::string_view, std::string_view, uint32_t) override { ++shown; }
    bool AskQuestion(std::string_view, std::string_view, uint32_t) override { return true; }
};

struct AbortOnCrash : CrashReporter {
    void ReportCrash(const ErrorRecord& r) override
    {
        std::fprintf(stderr, "crash in %s step %d: %s\n", r.location.c_str(), r.line, r.description.c_str());
        std::exit(2);
    }
};

inline const char* const kExtensions[] = {"TMP", "LOG", "BAK", "OLD", "CHK", "DMP"};
inline const int16_t kPercents[] = {90, 30, 70, 55, 10, 80};

inline void FillRegistry(ScanRegistry& registry)
{
    for (const char* name : {"Temporary Files", "Logs", "Backups"}) {
        Category c;
        c.Name = name;
        registry.Categories.Append(c);
    }
    for (int i = 0; i < 6; ++i) {
        ScanDef s;
        s.Name = std::string(kExtensions[i]) + " File#";
        s.CategoryIndex = int16_t(1 + i % 3);
        s.SafetyPercent = kPercents[i];
        s.Active = true;
        s.MatchFlags[ScanMatch::MatchExtension] = true;
        s.Names.push_back(kExtensions[i]);
        s.NameLengths.push_back(3);
        s.NameCount = 1;
        registry.Scans.Append(s);
    }
    // Two checks that every file is tested against: a folder text and a content search.
    SafetyCheck cache;
    cache.Name = "Cache Folder";
    cache.Percent = 20;
    cache.MatchFlags[CheckMatch::MatchLocationContains] = true;
    cache.Locations.push_back("\\D7\\");
    cache.LocationCount = 1;
    registry.SafetyChecks.Append(cache);
    SafetyCheck marker;
    marker.Name = "Marker";
    marker.Percent = -30;
    marker.MatchFlags[CheckMatch::MatchContent] = true;
    marker.ContentStrings.push_back("KEEP");
    marker.ContentCount = 1;
    registry.SafetyChecks.Append(marker);
}

// n files in folders of 1000, found by the scan of their extension. With `write` off only the
// found list is made, for files written before.
inline void MakeFiles(const std::filesystem::path& drive, int n, scan::ScanResults& results, bool write = true)
{
    scan::PathStore::FolderId folder = 0;
    for (int i = 0; i < n; ++i) {
        const int dir = i / 1000;
        const std::string name = "d" + std::to_string(dir);
        if (i % 1000 == 0) {
            if (write) std::filesystem::create_directories(drive / name);
            platform::FileId folderId;
            platform::HostFileId((drive / name).string(), folderId);
            folder = results.Paths().AddRoot("C:\\" + name + "\\", (drive / name).string(), folderId);
        }
        const int kind = i % 6;
        const std::string file = "f" + std::to_string(i) + "." + kExtensions[kind];
        if (write) std::ofstream(drive / name / file) << (i % 7 == 0 ? "KEEP" : "waste") << i;
        platform::FileId id;
        platform::HostFileId((drive / name / file).string(), id);
        results.Found.Add(folder, results.Paths().AddName(file), int16_t(kind + 1), id);
    }
}

// The path of found file i.
inline std::string PathOf(int i)
{
    return "C:\\d" + std::to_string(i / 1000) + "\\f" + std::to_string(i) + "." + kExtensions[i % 6];
}

// The Tag Wizard over the whole report, then find-and-tag of ".old" files in one category.
inline void TagReport(report::ScanReport& report, KernelSettings& settings)
{
    report::TagWizardView wizardView;
    report::TagWizardSearch search(report, settings, nullptr, wizardView);
    search.Begin(report::TagWizardChoices::FromSettings(settings));
    report::FindChoices find;
    find.candidates = report::FindCandidates::FreeTags;
    find.replaceTag = report::kTagDelete;
    find.criterion = report::FindCriterion::EndingWith;
    find.text = ".old";
    report::FindAndTag(report, report.Tree().PositionOf(report.Tree().FindKey("catTemporary Files")), find);
}

} // namespace vl::bench
