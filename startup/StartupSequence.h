#pragma once
// The main program's start-up from its command line to its first two windows on screen. The
// steps without windows are those of KernelStartup.h; the windows (splash, scan set-up,
// report) are reached through StartupWindows, so the order of the steps, the switch decision
// and the splash deadline run and are tested without a display.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "startup/KernelStartup.h"

namespace vl {
class Clock;
namespace platform {
class SingleInstance;
}

// What the whole command line asks for; it is compared case-sensitively and as a whole, so
// "/Verified" or "/VERIFIED " is Unknown.
enum class StartSwitch {
    Splash,         // "/VERIFIED": the launcher's way of starting the program
    NoSplash,       // "/verified": the same without the splash; its minimum time still holds
    VersionCheck,   // "/VERCHECK": folders and required files, the version check, the end
    Unknown,
};
StartSwitch ReadStartSwitch(std::string_view commandLine);

// The command line as one text: the arguments joined by single blanks.
std::string CommandLineText(int argc, const char* const* argv);

// The moment before which the report may not appear: five seconds after `now`, rounded to
// the nearest whole second.
double SplashDeadlineFrom(double now);

inline constexpr double kSplashMinimumSeconds = 5.0;
// The name of the lock that keeps one copy of the program per user.
inline constexpr std::string_view kKernelInstanceName = "vlkernel";

std::string NotStartedByLauncherText();
std::string SecondInstanceText();

// The window side of the start-up.
class StartupWindows {
public:
    virtual ~StartupWindows() = default;
    // Shown, and painted at once.
    virtual void ShowSplash() = 0;
    // The scan set-up window and the report window load (their load handlers run); not shown.
    virtual void CreateWindows() = 0;
    // Lets window events run for at most about `seconds` (the splash keeps animating).
    virtual void WaitForEvents(double seconds) = 0;
    // Also when the splash was never shown.
    virtual void CloseSplash() = 0;
    virtual void ShowReport() = 0;
    virtual void ShowWizard() = 0;
};

class StartupSequence {
public:
    StartupSequence(KernelContext& context, const StartupHooks& hooks, const Clock& clock, StartupWindows& windows);
    ~StartupSequence();

    // The version check of "/VERCHECK", run between the folders and the end.
    void SetVersionCheck(std::function<void()> check) { versionCheck_ = std::move(check); }
    // The lock name of the single-instance check (tests use their own).
    void SetInstanceName(std::string name) { instanceName_ = std::move(name); }

    // Runs the start-up. Ready: both windows are on screen and the program is event-driven.
    // Ended: a message was shown and ShutDown(false) called (also after "/VERCHECK").
    StartupOutcome Run(std::string_view commandLine, const std::string& programHostFolder);

    StartSwitch Switch() const { return switch_; }
    double SplashDeadline() const { return deadline_; }

private:
    StartupOutcome End();

    KernelContext& context_;
    // The caller's hooks, with a shutdown that also tells this sequence to stop (a test's
    // shutdown returns; a window that failed to load its pictures has called it).
    StartupHooks hooks_;
    bool ended_ = false;
    const Clock& clock_;
    StartupWindows& windows_;
    std::function<void()> versionCheck_;
    std::string instanceName_ = std::string(kKernelInstanceName);
    // Held for the life of the program: while it exists no second copy starts.
    std::unique_ptr<platform::SingleInstance> instance_;
    StartSwitch switch_ = StartSwitch::Unknown;
    double deadline_ = 0;
};

} // namespace vl
