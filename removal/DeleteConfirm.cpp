#include "removal/DeleteConfirm.h"

#include "kernel/Helpers.h"
#include "kernel/KernelSettings.h"
#include "report/ScanReport.h"

namespace vl::removal {

std::optional<DeleteRequest> RequestFor(report::ReportCommand command, int32_t selectedPosition)
{
    switch (command) {
    case report::ReportCommand::DeleteReport: return DeleteRequest{-1, false};
    case report::ReportCommand::DeleteAll: return DeleteRequest{selectedPosition, true};
    case report::ReportCommand::DeleteFile: return DeleteRequest{selectedPosition, false};
    default: return std::nullopt;
    }
}

std::string DeleteDescription(const report::ScanReport& report, const DeleteRequest& request)
{
    if (request.position == -1) {
        return "Remove " + std::to_string(report.delFileCount) +
               (report.delFileCount == 1 ? " delete tagged file" : " delete tagged files") + " consuming " +
               SizeText(uint64_t(report.delFileSize < 0 ? 0 : report.delFileSize), true) + " in the entire report.";
    }
    const report::ReportTree& tree = report.Tree();
    const report::EntryId id = tree.AtPosition(request.position);
    const std::string text = id == report::kNoEntry ? std::string() : tree[id].text;
    if (request.asParent) return "Remove all delete tagged files under the category " + text;
    return "Remove a single file:\r\n\r\n" + text;
}

bool ChooseRemovalMethod(KernelSettings& settings, SettingsStore& store, int item, std::string& error)
{
    settings.DefaultDelete = int16_t(item == 0 ? 0 : 1);
    return SaveSettings(store, settings, &error);
}

} // namespace vl::removal
