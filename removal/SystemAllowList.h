#pragma once
// The files that the system clean-up helper (velmora-system-clean) deletes as root, by path.
// The list is fixed here and compiled into the helper together with its root ("/" in the
// shipped helper, a test folder in test builds), so nothing the helper is given can widen it;
// the suite asks the same list which Delete-tagged files to hand over.
//
// A path is a host path as the kernel knows it: absolute, below the root, with no empty part,
// no "." or ".." and no trailing "/"; anything else is off the list. Names compare exactly,
// case included. The path alone never suffices: the helper still checks the file itself
// (SystemClean.h) when its turn comes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vl::removal {

enum class SystemWaste : uint8_t {
    None,              // off the list
    PackageDownload,   // var/cache/apt/archives/*.deb and partial/*, var/cache/dnf/**/packages/*.rpm,
                       // var/cache/pacman/pkg/*.pkg.tar.*
    ArchivedJournal,   // var/log/journal/*/*@*.journal and *.journal~ (never an active journal)
    RotatedLog,        // var/log/**/ *.[0-9], *.gz, *.xz, *.bz2, *.zst, *.old
    CrashDump,         // var/crash/*, var/lib/systemd/coredump/*
    OldTemporary,      // var/tmp/** untouched for kTemporaryAgeDays (a service's private folder never)
};

// A file in /var/tmp goes only when it has been neither read, written nor changed for this long.
inline constexpr int kTemporaryAgeDays = 30;

// The part of `hostPath` below `root`, when it lies below it as a plain path (see above).
std::optional<std::string_view> BelowRoot(std::string_view root, std::string_view hostPath);

SystemWaste SystemWasteOf(std::string_view root, std::string_view hostPath);

// The folder to name for a command that removes the file again (the list's folder of its
// kind, such as <root>/var/cache/apt/archives); empty for a path off the list.
std::string SystemWasteFolder(std::string_view root, std::string_view hostPath);

// The journal's own clean-up, the one command the helper runs: its program below the root and
// its one fixed argument.
inline constexpr std::string_view kJournalctlPaths[] = {"usr/bin/journalctl", "bin/journalctl"};
inline constexpr std::string_view kJournalVacuumArgument = "--vacuum-time=4weeks";

// The host path of `relative` below `root`.
std::string UnderRoot(std::string_view root, std::string_view relative);

} // namespace vl::removal
