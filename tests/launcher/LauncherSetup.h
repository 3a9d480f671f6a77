#pragma once
// What the launcher's tests share: a real program folder on drive C:, scripted messages, a
// crash report that records, and a starter that records the programs started.

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/LauncherStartup.h"
#include "reports/ReportsFixture.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"

namespace vl::test {

struct RecordingCrash : CrashReporter {
    void ReportCrash(const ErrorRecord& r) override { records.push_back(r); }
    std::vector<ErrorRecord> records;
};

struct LauncherSetup {
    // "vlkernel /VERIFIED" for every start.
    std::vector<std::string> Starts() const
    {
        std::vector<std::string> starts;
        for (const auto& s : starter.starts)
            starts.push_back(std::filesystem::path(s.program).filename().string() + " " + s.arguments.at(0));
        return starts;
    }

    TestHome home;
    ProgramFolder folder{home};
    ScriptedMessages messages;
    RecordingCrash crash;
    reports::test::ScriptedUpdater starter;
    LauncherContext context;
};

} // namespace vl::test
