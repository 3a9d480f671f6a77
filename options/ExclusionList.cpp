/*
 * Finds, reads, parses and writes the exclusion list. ReadExclusionLines gathers the file's bytes
 * block by block and passes them to ParseExclusionLines. WriteExclusionList encodes each line and
 * ends it with CR LF, so the parser reads it back as the same line. ClassifyExclusions asks
 * IsFolder about each line at the moment it is called.
 */
#include "options/ExclusionList.h"

#include <optional>

#include "kernel/Helpers.h"
#include "platform/FileSystem.h"
#include "platform/FileHead.h"
#include "platform/TextEscape.h"

namespace vl::options {

std::string ExclusionListPath(std::string_view dataFolder)
{
    return WithTrailingBackslash(dataFolder) + std::string(kExclusionFileName);
}

std::vector<std::string> ParseExclusionLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    ForEachLine(bytes, [&lines](std::string_view line) {
        // Empty lines are dropped before decoding, so they never reach the caller.
        if (!line.empty()) lines.push_back(DecodeListLine(line));
    });
    return lines;
}

ExclusionRead ReadExclusionLines(std::string_view windowsPath)
{
    ExclusionRead result;
    if (!platform::GetFileInfo(windowsPath)) return result;   // a new installation has none
    std::string bytes;
    constexpr size_t kBlock = 16384;
    // Each block is at most 16384 bytes. A block shorter than that is taken as the file's end; a
    // full block leads to a read at the next offset.
    for (uint64_t offset = 0;; offset += kBlock) {
        const std::optional<std::string> block = platform::ReadFileBytes(windowsPath, offset, kBlock);
        if (!block) {
            // Only complete lines count: a line cut by the error could name the wrong path.
            result.error = offset == 0 ? "The file could not be read." : "The file could not be read to its end.";
            // For example, "a\r\nb" is cut back to "a\r\n". With no newline at all, nothing is
            // kept.
            const size_t lastEnd = bytes.rfind('\n');
            bytes.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
            break;
        }
        // Set only after a block has been read. A failure on the first block leaves found false
        // and lines empty.
        result.found = true;
        bytes += *block;
        if (block->size() < kBlock) break;
    }
    result.lines = ParseExclusionLines(bytes);
    return result;
}

std::vector<ExclusionEntry> ClassifyExclusions(const std::vector<std::string>& lines)
{
    std::vector<ExclusionEntry> entries;
    entries.reserve(lines.size());
    // The kind is IsFolder's answer now, not when the line was written.
    for (const std::string& line : lines) entries.push_back(ExclusionEntry{line, IsFolder(line)});
    return entries;
}

bool WriteExclusionList(std::string_view windowsPath, const std::vector<std::string>& lines, std::string* error)
{
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += EncodeListLine(line);
        bytes += "\r\n";
    }
    return platform::WriteWholeFile(windowsPath, bytes, error);
}

} // namespace vl::options
