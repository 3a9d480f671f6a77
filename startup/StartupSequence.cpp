/*
 * Drives the whole start of the windowed program. It reads the command-line switch, handles the
 * version-check run, takes the single-instance lock, runs the start-up steps, shows the splash and
 * creates the windows. It then waits until the splash deadline before showing the report and the
 * wizard. The constructor replaces the hooks' shutDown with one that also sets ended_, and Run
 * checks ended_ after each step that can reach it, so a shutDown that returns still stops the
 * sequence.
 */
#include "startup/StartupSequence.h"

#include <cmath>

#include "kernel/Clock.h"
#include "platform/SingleInstance.h"

namespace vl {

StartSwitch ReadStartSwitch(std::string_view commandLine)
{
    // The comparison is exact and case-sensitive: upper case shows the splash and lower case skips
    // it; any other text, extra arguments included, is Unknown.
    if (commandLine == "/VERIFIED") return StartSwitch::Splash;
    if (commandLine == "/verified") return StartSwitch::NoSplash;
    if (commandLine == "/VERCHECK") return StartSwitch::VersionCheck;
    return StartSwitch::Unknown;
}

std::string CommandLineText(int argc, const char* const* argv)
{
    std::string line;
    // argv[0] is skipped and the arguments are joined with single spaces, so "/VERIFIED x" no
    // longer matches a switch.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

double SplashDeadlineFrom(double now)
{
    // Halves go to the even second, as every rounding of the suite does.
    return std::nearbyint(now + kSplashMinimumSeconds);
}

std::string NotStartedByLauncherText()
{
    return "This program is executed by Velmora Professional Edition.\r\n\r\nRun 'vlpro.exe' to start Velmora "
           "Professional Edition and not 'vlkernel.exe'.";
}

std::string SecondInstanceText()
{
    return "There is already a copy of " + std::string(kProgramTitle) +
           " running.  You may only use one instance of this application at a time!";
}

StartupSequence::StartupSequence(KernelContext& context, const StartupHooks& hooks, const Clock& clock,
                                 StartupWindows& windows)
    : context_(context), hooks_(hooks), clock_(clock), windows_(windows)
{
    // Only this object's copy of the hooks gets the wrapper; the caller's hooks keep their own
    // shutDown, and the wrapper must not outlive this object because it captures this.
    hooks_.shutDown = [this, shutDown = hooks.shutDown] {
        ended_ = true;
        if (shutDown) shutDown();
    };
}

StartupSequence::~StartupSequence() = default;

StartupOutcome StartupSequence::End()
{
    // Going through the wrapper sets ended_ as well.
    hooks_.shutDown();
    return StartupOutcome::Ended;
}

StartupOutcome StartupSequence::Run(std::string_view commandLine, const std::string& programHostFolder)
{
    switch_ = ReadStartSwitch(commandLine);
    if (switch_ == StartSwitch::Unknown) {
        hooks_.messages.ShowMessage(NotStartedByLauncherText(), {}, 0);
        return End();
    }
    if (switch_ == StartSwitch::VersionCheck) {
        // The version check needs the folders and the pack but no instance lock and no registry,
        // and always ends afterwards.
        if (PrepareFolders(context_, hooks_, programHostFolder) != StartupOutcome::Ready) return StartupOutcome::Ended;
        if (versionCheck_) versionCheck_();
        return End();
    }

    instance_ = std::make_unique<platform::SingleInstance>(instanceName_);
    if (!instance_->Acquired()) {
        instance_.reset();
        hooks_.messages.ShowMessage(SecondInstanceText(), {}, 0);
        return End();
    }

    if (PrepareFolders(context_, hooks_, programHostFolder) != StartupOutcome::Ready) return StartupOutcome::Ended;
    // The deadline is set before the splash and the loading, so loading time counts toward the
    // minimum display time.
    deadline_ = SplashDeadlineFrom(clock_.ElapsedSeconds());
    if (switch_ == StartSwitch::Splash) windows_.ShowSplash();
    // ended_ also catches a shutdown reached while the splash was being shown.
    if (ended_ || LoadKernelData(context_, hooks_) != StartupOutcome::Ready) return StartupOutcome::Ended;
    windows_.CreateWindows();
    if (ended_) return StartupOutcome::Ended;

    // Elapsed time, not the time of day: a start just before midnight still waits five seconds.
    for (double now = clock_.ElapsedSeconds(); now < deadline_ && !ended_; now = clock_.ElapsedSeconds())
        windows_.WaitForEvents(deadline_ - now);
    if (ended_) return StartupOutcome::Ended;
    // The splash is closed before the report and the wizard appear.
    windows_.CloseSplash();
    windows_.ShowReport();
    windows_.ShowWizard();
    return StartupOutcome::Ready;
}

} // namespace vl
