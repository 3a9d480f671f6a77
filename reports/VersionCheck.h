#pragma once
// Version checks: the updater fetches "version.dat" (the newest release's version, its date
// and the task file that upgrades to it) into the program folder; the program compares, offers
// the upgrade, and for an accepted one hands "version.dat" back to the updater as a bare task
// file and ends, so that its files can be replaced.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/VersionNote.h"

namespace vl {
class Messages;
}

namespace vl::reports {

class UpdaterLink;

enum class ReleaseComparison {
    Newer,    // a greater major whatever the minors, or the same major with a greater minor
    NotNewer, // the same major and an equal or smaller minor
    Older,    // a smaller major: "Version check error #1"
};
ReleaseComparison CompareRelease(uint32_t ownMajor, uint32_t ownMinor, uint32_t newestMajor, uint32_t newestMinor);

struct VersionCheckHooks {
    Messages& messages;
    UpdaterLink& updater;
    platform::FileVersion own;
    std::string programTitle;
    // The program's ShutDown(false); does not come back in a program.
    std::function<void()> shutDown;
    // The main program minimises its report window while the updater works, and restores it;
    // both may be empty.
    std::function<void()> minimise;
    std::function<void()> restore;
};

enum class VersionCheckOutcome {
    NotAsked,     // No to the opening question
    Problem,      // no usable version.dat
    VersionError, // the server announces an older major
    NoNewVersion,
    OfferDeclined,
    Upgrading, // the updater was handed the upgrade and the program ended
};

// "&Check For New Version" of the main program, also its "/VERCHECK" start (StartupSequence
// ends the program after it).
VersionCheckOutcome CheckForNewVersion(const VersionCheckHooks& hooks);

// The launcher's check, made before its first-run configuration: no opening question, a retry
// offered when nothing came back, and silence when there is nothing newer.
VersionCheckOutcome LauncherVersionCheck(const VersionCheckHooks& hooks);

} // namespace vl::reports
