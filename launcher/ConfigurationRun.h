#pragma once
// The first-run configuration (the window's progress page): the settings rebuilt from what the
// user had stored or else the defaults, the custom filters found, everything saved, and the
// common controls checked. The window shows the four status lines and lets events run; the
// run itself needs no window.

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "launcher/LauncherStartup.h"

namespace vl {

inline constexpr std::array<std::string_view, 4> kConfigurationStatusLines = {
    "Optimizing Settings...", "Configuring Custom Filters...", "Saving Settings...",
    "Checking externel components for problems"};

enum class StatusState { Waiting, Working, Done };

struct ConfigurationHooks {
    Messages& messages;
    CrashReporter& crash;
    // The launcher's ShutDown; does not come back in a program.
    std::function<void()> shutDown;
    // Lets window events run (between steps and folders of the disk search); may be empty.
    std::function<void()> doEvents;
    // Waits about `seconds` with events running; may be empty (no wait).
    std::function<void(double seconds)> pause;
    // A status line (0 to 3) changes its state.
    std::function<void(int line, StatusState state)> status;
    platform::FileVersion own;
    std::optional<platform::FileVersion> commonControls;
    // Search the fixed disks for marker files (tests of the rest leave it off).
    bool searchDrives = true;
};

// The page that follows: 3 (completed) or 2 (component update). None when the run ended: a
// fault went to the crash report (location "DoFrame" or "FileFind") or the scan registry
// could not be read.
std::optional<int> RunConfiguration(LauncherContext& context, const ConfigurationHooks& hooks);

} // namespace vl
