/*
 * Runs two version checks. In both, the updater fetches version.dat, which is parsed and compared
 * by major and minor with the program's own version. The main program's check asks first and
 * reports every result. The launcher's check offers a retry when nothing came back and stays
 * silent when nothing is newer. An accepted upgrade rewrites version.dat to hold only its task
 * file, starts the updater without waiting, and calls shutDown.
 */
#include "reports/VersionCheck.h"

#include <optional>

#include "kernel/Messages.h"
#include "platform/FileSystem.h"
#include "reports/UpdaterLink.h"
#include "updater/TaskFile.h"

namespace vl::reports {
namespace {

constexpr std::string_view kVersionFile = "version.dat";
constexpr std::string_view kFirewallAdvice =
    "Please ensure your connected to the internet, and that there is no firewall blocking communication.\r\n\r\n"
    "If problems persist, visit our website and check for a new verison of Velmora Professional Edition.";

void DeleteVersionFile(const UpdaterLink& updater)
{
    // Deleted without looking first; a missing file is simply left missing.
    platform::DeleteFile(updater.DataFile(kVersionFile));
}

// What the updater left behind. A file that is there but cannot be read as version.dat
// counts as none: nothing in it can be compared or offered.
std::optional<updater::VersionDat> ReadVersionFile(const UpdaterLink& updater)
{
    const auto bytes = platform::ReadWholeFile(updater.DataFile(kVersionFile));
    // Unreadable means no file; otherwise the parser alone decides.
    if (!bytes) return std::nullopt;
    return updater::ParseVersionDat(*bytes);
}

// Fetches version.dat with the given task file; the stale one goes first.
std::optional<updater::VersionDat> FetchVersionFile(const VersionCheckHooks& hooks, std::string_view taskName)
{
    DeleteVersionFile(hooks.updater);
    // Run's outcome is not looked at: since the old file went first, a run that fetched nothing
    // leaves no file and so reads as no data.
    hooks.updater.Run(taskName, "/S");
    return ReadVersionFile(hooks.updater);
}

std::string OfferText(const VersionCheckHooks& hooks, const updater::VersionDat& dat, std::string_view opening)
{
    // For example, own 3.1 and fetched 3.4 give "Your Version: 3.1" and "New Version: 3.4",
    // followed by the release date as it came.
    return std::string(opening) + hooks.programTitle + " available:\r\n\r\nYour Version: " + VersionText(hooks.own) +
           "\r\nNew Version: " + std::to_string(dat.major) + "." + std::to_string(dat.minor) +
           "\r\nReleased: " + dat.releaseDate + "\r\n\r\nWould you like to automatically upgrade to this version now?";
}

// version.dat becomes the upgrade's task file alone, the updater takes it over with the
// caller's own version, and the program ends so that its files can be replaced.
VersionCheckOutcome Upgrade(const VersionCheckHooks& hooks, const updater::VersionDat& dat)
{
    const std::string path = hooks.updater.DataFile(kVersionFile);
    DeleteVersionFile(hooks.updater);
    // "/E:" carries the own version as major.minor, so 3.1 gives "/E:3.1", followed by the file's
    // bare name.
    if (platform::WriteWholeFile(path, dat.taskFile))
        hooks.updater.Start({"/E:" + VersionText(hooks.own), std::string(kVersionFile)});
    // In a program shutDown does not come back; the return is reached only when it is empty or
    // returns.
    if (hooks.shutDown) hooks.shutDown();
    return VersionCheckOutcome::Upgrading;
}

ReleaseComparison Compare(const VersionCheckHooks& hooks, const updater::VersionDat& dat)
{
    return CompareRelease(hooks.own.major, hooks.own.minor, dat.major, dat.minor);
}

} // namespace

ReleaseComparison CompareRelease(uint32_t ownMajor, uint32_t ownMinor, uint32_t newestMajor, uint32_t newestMinor)
{
    // The major decides first: own 3.9 against 4.0 is Newer, own 3.9 against 2.99 is Older, and
    // own 3.2 against 3.2 is NotNewer.
    if (newestMajor < ownMajor) return ReleaseComparison::Older;
    if (newestMajor > ownMajor) return ReleaseComparison::Newer;
    return newestMinor > ownMinor ? ReleaseComparison::Newer : ReleaseComparison::NotNewer;
}

VersionCheckOutcome CheckForNewVersion(const VersionCheckHooks& hooks)
{
    Messages& messages = hooks.messages;
    if (!messages.AskQuestion("You need to be connected to the internet to check for new versions of " +
                                  hooks.programTitle + ".\r\n\r\nContinue Version Checking?",
                              "Version Check"))
        return VersionCheckOutcome::NotAsked;

    // Only the fetch runs minimised; the window is restored before any message appears.
    if (hooks.minimise) hooks.minimise();
    const auto dat = FetchVersionFile(hooks, "vercheck.qnl");
    if (hooks.restore) hooks.restore();

    // Covers both a missing file and one that would not parse.
    if (!dat) {
        messages.ShowMessage("There was a problem with performing a version check.\r\n\r\n" +
                                 std::string(kFirewallAdvice),
                             "Version Check");
        return VersionCheckOutcome::Problem;
    }
    switch (Compare(hooks, *dat)) {
    case ReleaseComparison::Older:
        messages.ShowMessage("Version check error #1");
        return VersionCheckOutcome::VersionError;
    case ReleaseComparison::NotNewer:
        messages.ShowMessage("There is no new version of " + hooks.programTitle +
                             " available.\r\n\r\nPlease try again later.");
        return VersionCheckOutcome::NoNewVersion;
    case ReleaseComparison::Newer: break;
    }
    if (!messages.AskQuestion(OfferText(hooks, *dat, "There is a new version of "), "Check Version")) {
        // The fetched file is removed so it is not left in the data folder after a No.
        DeleteVersionFile(hooks.updater);
        return VersionCheckOutcome::OfferDeclined;
    }
    return Upgrade(hooks, *dat);
}

VersionCheckOutcome LauncherVersionCheck(const VersionCheckHooks& hooks)
{
    Messages& messages = hooks.messages;
    // Only a Yes to the retry question goes round again; every other branch returns.
    for (;;) {
        const auto dat = FetchVersionFile(hooks, "install.qnl");
        if (!dat) {
            if (messages.AskQuestion("There was a problem with checking for the latest version of " +
                                         hooks.programTitle + ".\r\n\r\n" + std::string(kFirewallAdvice) +
                                         "\r\n\r\nWould you like to attempt checking for the latest version again?",
                                     "Version Check"))
                continue;
            return VersionCheckOutcome::Problem;
        }
        switch (Compare(hooks, *dat)) {
        case ReleaseComparison::Older:
            messages.ShowMessage("Version check error #1");
            return VersionCheckOutcome::VersionError;
        // No message here, unlike the main program's check; the fetched file is just removed.
        case ReleaseComparison::NotNewer: DeleteVersionFile(hooks.updater); return VersionCheckOutcome::NoNewVersion;
        case ReleaseComparison::Newer: break;
        }
        if (!messages.AskQuestion(OfferText(hooks, *dat, "There is a newer version of "), "Check Version")) {
            DeleteVersionFile(hooks.updater);
            return VersionCheckOutcome::OfferDeclined;
        }
        return Upgrade(hooks, *dat);
    }
}

} // namespace vl::reports
