// vlkernel: the suite's main program, started by the launcher. The start-up (StartupSequence)
// brings up the report and the scan set-up wizard; from then on the windows drive everything,
// and every orderly end goes through ShutDown.

#include <QApplication>

#include "kernel/ButtonSound.h"
#include "kernel/Clock.h"
#include "kernel/frmMsgBox.h"
#include "platform/Process.h"
#include "startup/StartupSequence.h"
#include "vlkernel/KernelCrashNotice.h"
#include "vlkernel/KernelWindows.h"

int main(int argc, char** argv)
{
    using namespace vl;
    QApplication app(argc, argv);
    // Taken after Qt has removed its own options, so "-platform offscreen /VERIFIED" still
    // starts the program.
    const std::string commandLine = CommandLineText(argc, argv);

    MsgBoxPresenter presenter;
    MessageService messages(presenter);
    SystemClock clock;
    KernelContext context;
    KernelWindows* windows = nullptr;
    KernelCrashNotice crash(messages, [&](bool keepRunning) {
        if (windows) windows->ShutDown(keepRunning);
        else if (!keepRunning) std::_Exit(0);
    });
    KernelWindows kernelWindows(context, messages, crash, clock);
    windows = &kernelWindows;

    StartupHooks hooks{messages, crash, [&] { kernelWindows.ShutDown(false); },
                       [] { QCoreApplication::processEvents(); }};
    StartupSequence sequence(context, hooks, clock, kernelWindows);
    if (sequence.Run(commandLine, platform::ProgramFolder()) != StartupOutcome::Ready) return 0;
    messages.SetSounds(context.sounds.QuestionSound, context.sounds.ExclamationSound);
    ConnectButtonSound(context.sounds.NavigatingSound);
    return app.exec();
}
