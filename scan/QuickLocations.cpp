#include "scan/QuickLocations.h"

#include "kernel/Helpers.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "scanreg/MatchPatterns.h"

namespace vl::scan {
namespace {

// The subfolders of a folder, as the disk spells them.
std::vector<std::string> Subfolders(const std::string& folder)
{
    std::vector<platform::FileEntry> entries;
    std::vector<std::string> names;
    if (!platform::ListFolder(folder, entries)) return names;
    for (const platform::FileEntry& e : entries)
        if (e.IsFolder()) names.push_back(e.name);
    return names;
}

// `folder` matches the components of the pattern before `rest`. Every folder is spelled as the
// disk spells it, so the report shows the paths as they are.
void Expand(const std::string& folder, std::string_view rest, int anyDepth, std::vector<std::string>& out)
{
    if (rest.empty()) {
        out.push_back(folder);
        return;
    }
    const size_t slash = rest.find('\\');
    const std::string_view component = rest.substr(0, slash);
    const std::string_view after = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (component == "**") {
        Expand(folder, after, kQuickAnyDepth, out);   // none
        if (anyDepth > 0)
            for (const std::string& name : Subfolders(folder))
                Expand(folder + name + "\\", rest, anyDepth - 1, out);
        return;
    }
    const std::string upper = ToUpper(component);
    for (const std::string& name : Subfolders(folder))
        if (NameMatches(ToUpper(name), upper)) Expand(folder + name + "\\", after, kQuickAnyDepth, out);
}

} // namespace

std::vector<std::string> QuickSearchFolders(std::string_view location)
{
    const std::string whole = WithTrailingBackslash(location);
    if (!HasWildcard(whole)) return {whole};
    const std::string_view literal = LiteralFolderOf(whole);
    const std::string_view rest = std::string_view(whole).substr(literal.size());
    std::vector<std::string> out;
    if (literal.size() <= 3 && rest.starts_with("**")) return out;
    Expand(std::string(literal), rest, kQuickAnyDepth, out);
    return out;
}

} // namespace vl::scan
