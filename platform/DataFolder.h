#pragma once
// Where the files the suite writes beside its programs live: the lock list, the exclusion list,
// the updater's task and variables files and version.dat. A build's or a per-user install's
// program folder keeps them, as the updater and older installs expect. A program folder the
// user cannot write, or one the system's package manager owns (it holds kManagedMarker, which
// only the package ships), sends them to $XDG_DATA_HOME/velmora/ instead: a package's folder
// then holds only the package's files, so removing the package leaves no stray file behind,
// and root running a packaged program writes nothing into it either.
//
// Every reader and writer of those files takes its folder from DataFolderOf (through
// Folders::DataFolder); nothing else decides.

#include <optional>
#include <string>
#include <string_view>

namespace vl::platform {

inline constexpr std::string_view kManagedMarker = "package-managed";

// True when the suite may write and replace files in the program folder (a host path): the
// effective user may create files in it and the package manager does not own it.
bool ProgramFolderWritable(const std::string& hostProgramFolder);

// The host folder (without a trailing "/") that holds the files written beside the programs;
// the XDG one is created when it is missing.
std::string DataHostFolder(const std::string& hostProgramFolder);

// The program folder as the suite names it (Windows-style, ending in "\"): its path on the
// drive it lies on, or a lent letter of its own when it lies on none; no value when no letter is
// free. Every program of the suite names its folder with this one function, so the launcher,
// the main program, vlscan and the updater agree on where the program folder is.
std::optional<std::string> ProgramFolderOf(const std::string& hostProgramFolder);

// The data folder as the suite names it (Windows-style, ending in "\"), on a lent letter when
// it lies on no drive; no value when no letter is free.
std::optional<std::string> DataFolderOf(const std::string& hostProgramFolder);

// True for the names of the files above (case-insensitive, like Windows names): what the
// updater downloads under such a name belongs in the data folder, not among the programs.
bool IsDataFileName(std::string_view name);

} // namespace vl::platform
