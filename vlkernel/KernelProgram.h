#pragma once
// The main program's process-wide objects, made in the order they need one another: the
// message service over the message dialog, the clock, the context, the fault notice, the
// windows and the start-up. main() and the memory benchmark run the same program from it.

#include <QCoreApplication>
#include <string>

#include "kernel/ButtonSound.h"
#include "kernel/Clock.h"
#include "kernel/frmMsgBox.h"
#include "platform/Process.h"
#include "startup/StartupSequence.h"
#include "vlkernel/KernelCrashNotice.h"
#include "vlkernel/KernelWindows.h"

namespace vl {

struct KernelProgram {
    // Runs the start-up from the program's own folder; Ready once the windows are up.
    StartupOutcome Start(const std::string& commandLine)
    {
        const StartupOutcome outcome = sequence.Run(commandLine, platform::ProgramFolder());
        if (outcome == StartupOutcome::Ready) {
            messages.SetSounds(context.sounds.QuestionSound, context.sounds.ExclamationSound);
            ConnectButtonSound(context.sounds.NavigatingSound);
        }
        return outcome;
    }

    MsgBoxPresenter presenter;
    MessageService messages{presenter};
    SystemClock clock;
    KernelContext context;
    // Called only once the windows below exist.
    KernelCrashNotice crash{messages, [this](bool keepRunning) { windows.ShutDown(keepRunning); }};
    KernelWindows windows{context, messages, crash, clock};
    StartupHooks hooks{messages, crash, [this] { windows.ShutDown(false); },
                       [] { QCoreApplication::processEvents(); }};
    StartupSequence sequence{context, hooks, clock, windows};
};

} // namespace vl
