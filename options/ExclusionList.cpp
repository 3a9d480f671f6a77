#include "options/ExclusionList.h"

#include <optional>

#include "kernel/Helpers.h"
#include "platform/FileSystem.h"
#include "platform/FileHead.h"

namespace vl::options {
namespace {

void AddLine(std::string line, std::vector<std::string>& lines)
{
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
}

} // namespace

std::string ExclusionListPath(std::string_view appFolder)
{
    return WithTrailingBackslash(appFolder) + std::string(kExclusionFileName);
}

ExclusionRead ReadExclusionLines(std::string_view windowsPath)
{
    ExclusionRead result;
    if (!platform::GetFileInfo(windowsPath)) return result;   // a new installation has none
    std::string pending;
    constexpr size_t kBlock = 16384;
    for (uint64_t offset = 0;; offset += kBlock) {
        const std::optional<std::string> block = platform::ReadFileBytes(windowsPath, offset, kBlock);
        if (!block) {
            // Only complete lines count: a line cut by the error could name the wrong path.
            result.error = offset == 0 ? "The file could not be read." : "The file could not be read to its end.";
            return result;
        }
        result.found = true;
        for (char ch : *block) {
            if (ch != '\n') {
                pending += ch;
                continue;
            }
            AddLine(std::move(pending), result.lines);
            pending.clear();
        }
        if (block->size() < kBlock) break;
    }
    AddLine(std::move(pending), result.lines);
    return result;
}

std::vector<ExclusionEntry> ClassifyExclusions(const std::vector<std::string>& lines)
{
    std::vector<ExclusionEntry> entries;
    entries.reserve(lines.size());
    for (const std::string& line : lines) entries.push_back(ExclusionEntry{line, IsFolder(line)});
    return entries;
}

bool WriteExclusionList(std::string_view windowsPath, const std::vector<std::string>& lines, std::string* error)
{
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return platform::WriteWholeFile(windowsPath, bytes, error);
}

} // namespace vl::options
