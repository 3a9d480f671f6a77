#pragma once
// The rules of the removal confirmation (frmDelete): which removal each of the report's three
// commands asks for, the description of what will go, and the choice of method, which is saved
// at once and so stays the default of later removals whether or not this one goes ahead.

#include <cstdint>
#include <optional>
#include <string>

#include "report/ReportMenus.h"

namespace vl {
class SettingsStore;
struct KernelSettings;
}
namespace vl::report {
class ScanReport;
}

namespace vl::removal {

// What StartDeletion is given: a report position (-1 the whole report) and whether it names a
// category or scan whose Delete-tagged files are meant.
struct DeleteRequest {
    int32_t position = -1;
    bool asParent = false;
    friend bool operator==(const DeleteRequest&, const DeleteRequest&) = default;
};

// "&Delete..." of the root, "&Delete All..." of a category or scan, "&Delete File" of a file;
// none for any other command.
std::optional<DeleteRequest> RequestFor(report::ReportCommand command, int32_t selectedPosition);

class SystemCleaner;

// The system files among the Delete-tagged files a removal would take (SystemCleaner::Takes),
// with their bytes: they go to the system clean-up helper and are deleted for good.
struct SystemShare {
    int32_t files = 0;
    int64_t bytes = 0;
};
SystemShare SystemFilesAmong(const report::ScanReport& report, const DeleteRequest& request,
                             const SystemCleaner& system);

// The text of lblRemove1; with a system clean-up helper, what becomes of the system files too.
std::string DeleteDescription(const report::ScanReport& report, const DeleteRequest& request,
                              const SystemCleaner* system = nullptr);

// The items of cmbRemove, by the value of "DefaultDelete".
inline constexpr const char* kRemovalMethods[2] = {"Delete Immediately", "Send To Recycle Bin"};

// An item of cmbRemove chosen: "DefaultDelete" takes its number and every setting is saved.
// False with the reason when the settings could not be written.
bool ChooseRemovalMethod(KernelSettings& settings, SettingsStore& store, int item, std::string& error);

} // namespace vl::removal
