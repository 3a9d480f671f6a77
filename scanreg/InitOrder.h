#pragma once
// Turns the freshly loaded registry into its working form: location variables expanded for
// this computer, scans and safety checks sorted so that the more specific definitions are
// tried first, and every "|"-separated list split into its entries.

#include <string>
#include <string_view>
#include <vector>

#include "kernel/ErrorRecord.h"
#include "kernel/Folders.h"
#include "scanreg/ScanRegistry.h"

namespace vl {

// Order weights from the match flags: a scan weighs 0 to 8, a safety check 0 to 12.
int ScanWeight(const ScanDef& scan);
int CheckWeight(const SafetyCheck& check);

// "%windir%", "%bootdrive%", "%winsysdir%", "%wintempdir%" (exactly as written).
std::string ExpandFolderVariables(std::string_view text, const Folders& folders);
// Every "%localdrives%" + pattern becomes one location per drive letter given, in order.
// Throws std::overflow_error when the list would grow past 4096 + 32 times its length (a
// variable inside another's pattern multiplies the copies).
std::string ExpandLocalDrives(std::string_view text, const std::vector<char>& fixedDrives);
// The letters of the fixed drives of the platform's drive list, in its order.
std::vector<char> FixedDriveLetters();

// Splits at every "|"; empty parts are kept and an empty text gives one empty part.
std::vector<std::string> SplitList(std::string_view text);

// False when a fault went to the crash report (location "InitOrder").
bool InitOrder(ScanRegistry& registry, const Folders& folders, CrashReporter& crashReporter);

} // namespace vl
