#pragma once
// The main program's process-wide objects, made in the order they need one another: the
// message service over the message dialog, the clock, the context, the crash report, the
// windows and the start-up. main() and the memory benchmark run the same program from it.

#include <QCoreApplication>
#include <string>

#include "kernel/ButtonSound.h"
#include "kernel/Clock.h"
#include "kernel/frmMsgBox.h"
#include "platform/Process.h"
#include "platform/VersionNote.h"
#include "reports/ProgramReports.h"
#include "startup/StartupSequence.h"
#include "vlkernel/KernelWindows.h"

namespace vl {

struct KernelProgram {
    KernelProgram()
    {
        // From the first moment: a fatal signal anywhere leaves its record for the next start.
        reports.InstallSignalRecord();
        reports.ConnectWhenReady(context.folders, context.pack);
        reports::CrashLogSource& source = reports.Source();
        source.sounds = &context.sounds;
        source.settings = &context.settings;
        source.registry = &context.registry;
        source.results = &windows.Results();
        source.scanning = [this] { return windows.Scanning(); };
        windows.SetUpdater([this] { return reports.Updater(); });
        sequence.SetVersionCheck([this] { windows.CheckForNewVersion(); });
    }

    // Runs the start-up from the program's own folder; Ready once the windows are up. A report
    // left by an earlier run that ended on a fatal signal is offered then.
    StartupOutcome Start(const std::string& commandLine)
    {
        const StartupOutcome outcome = sequence.Run(commandLine, platform::ProgramFolder());
        if (outcome == StartupOutcome::Ready) {
            messages.SetSounds(context.sounds.QuestionSound, context.sounds.ExclamationSound);
            ConnectButtonSound(context.sounds.NavigatingSound);
            reports.OfferEarlierCrash();
        }
        return outcome;
    }

    static reports::CrashLogSource LogSource(const Folders& folders)
    {
        reports::CrashLogSource source;
        source.fileName = "vlkernel";
        source.version = platform::OwnVersion();
        source.folders = &folders;
        return source;
    }

    MsgBoxPresenter presenter;
    MessageService messages{presenter};
    SystemClock clock;
    KernelContext context;
    // ShutDown is called only once the windows below exist.
    ProgramReports reports{LogSource(context.folders), [this](bool keepRunning) { windows.ShutDown(keepRunning); },
                           context.errorRecord};
    KernelWindows windows{context, messages, reports, clock};
    StartupHooks hooks{messages, reports, [this] { windows.ShutDown(false); },
                       [] { QCoreApplication::processEvents(); }};
    StartupSequence sequence{context, hooks, clock, windows};
};

} // namespace vl
