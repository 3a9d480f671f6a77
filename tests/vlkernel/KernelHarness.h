#pragma once
// The main program put together in the test's process: a program folder of the staged data
// files on drive C:, the real start-up, the real windows, scripted messages, a fake clock
// that the test moves, and ShutDown recorded instead of ending the process.

#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "kernel/Clock.h"
#include "platform/Desktop.h"
#include "reports/UpdaterLink.h"
#include "startup/StartupSequence.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedMessages.h"
#include "vlkernel/KernelWindows.h"

namespace vl::test {

struct RecordingCrash : CrashReporter {
    void ReportCrash(const ErrorRecord& record) override { records.push_back(record); }
    std::vector<ErrorRecord> records;
};

// The outside programs of the report's commands, recorded instead of started.
struct RecordingDesktop : platform::Desktop {
    Started OpenInTextEditor(const std::string& file) override
    {
        calls.push_back("editor " + file);
        return {true, "editor"};
    }
    bool ShowInFileManager(const std::string& file) override
    {
        calls.push_back("file manager " + file);
        return true;
    }
    bool OpenDefault(std::string_view target) override
    {
        calls.push_back("open " + std::string(target));
        return true;
    }
    bool StartProgram(const std::string& program, const std::vector<std::string>&, const std::string&) override
    {
        calls.push_back("start " + program);
        return true;
    }
    std::vector<std::string> calls;
};

// The updater, recorded instead of started: it leaves nothing behind.
struct RecordingStarter : reports::ProcessStarter {
    std::optional<int> Start(const std::string&, const std::vector<std::string>& arguments, const std::string&) override
    {
        starts.push_back(arguments);
        if (onStart) onStart();
        return 1;
    }
    bool Running(int) override { return false; }
    std::string FailureText() const override { return {}; }
    std::vector<std::vector<std::string>> starts;
    std::function<void()> onStart;
};

struct KernelHarness {
    KernelHarness()
    {
        windows.SetEndProcess([this] { ++processEnds; });
        windows.SetDesktop(&desktop);
        // As the program has them: the updater once the pack is open, and the "/VERCHECK" check.
        windows.SetUpdater([this]() -> reports::UpdaterLink* {
            if (!updater && context.pack)
                updater = std::make_unique<reports::UpdaterLink>(context.folders, *context.pack,
                                                                 reports::UpdaterLinkHooks{starter, {}, {}});
            return updater.get();
        });
        sequence.SetVersionCheck([this] { windows.CheckForNewVersion(); });
    }

    // Runs the start-up with the clock moving a quarter second whenever events run; `onTick`
    // sees every step of the clock.
    StartupOutcome Start(const std::string& commandLine, std::function<void()> onTick = {})
    {
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            clock.Advance(0.25);
            if (onTick) onTick();
        });
        ticker.start();
        sequence.SetInstanceName(instanceName);
        const StartupOutcome outcome = sequence.Run(commandLine, folder.host.string());
        ticker.stop();
        return outcome;
    }

    TestHome home;
    ProgramFolder folder{home};
    ScriptedMessages messages;
    RecordingCrash crash;
    FakeClock clock;
    KernelContext context;
    int shutDowns = 0;
    int processEnds = 0;
    RecordingDesktop desktop;
    RecordingStarter starter;
    std::unique_ptr<reports::UpdaterLink> updater;
    KernelWindows windows{context, messages.service, crash, clock};
    StartupHooks hooks{messages.service, crash,
                       [this] {
                           ++shutDowns;
                           windows.ShutDown(false);
                       },
                       nullptr};
    StartupSequence sequence{context, hooks, clock, windows};
    std::string instanceName = "vlkernel-test";
};

} // namespace vl::test
