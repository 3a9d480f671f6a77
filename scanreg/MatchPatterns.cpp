#include "scanreg/MatchPatterns.h"

namespace vl {
namespace {

// `pattern` and `folder` are what is left of each, both at the start of a component.
bool FolderGlob(std::string_view pattern, std::string_view folder, bool includeSubfolders)
{
    while (!pattern.empty()) {
        if (pattern.starts_with("**\\")) {
            // Any number of whole folders, none included: try the rest at every component.
            const std::string_view rest = pattern.substr(3);
            for (size_t at = 0;;) {
                if (FolderGlob(rest, folder.substr(at), includeSubfolders)) return true;
                const size_t slash = folder.find('\\', at);
                if (slash == std::string_view::npos) return false;
                at = slash + 1;
            }
        }
        if (pattern.front() == '*') {
            // Any run of characters that stays within this component.
            const std::string_view rest = pattern.substr(1);
            for (size_t at = 0;; ++at) {
                if (FolderGlob(rest, folder.substr(at), includeSubfolders)) return true;
                if (at == folder.size() || folder[at] == '\\') return false;
            }
        }
        if (folder.empty() || pattern.front() != folder.front()) return false;
        pattern.remove_prefix(1);
        folder.remove_prefix(1);
    }
    // The location ended with "\": what is left of the folder is whole folders below it.
    return folder.empty() || includeSubfolders;
}

bool NameGlob(std::string_view pattern, std::string_view name)
{
    while (!pattern.empty()) {
        if (pattern.front() == '*') {
            const std::string_view rest = pattern.substr(1);
            for (size_t at = 0; at <= name.size(); ++at)
                if (NameGlob(rest, name.substr(at))) return true;
            return false;
        }
        if (name.empty() || pattern.front() != name.front()) return false;
        pattern.remove_prefix(1);
        name.remove_prefix(1);
    }
    return name.empty();
}

} // namespace

bool LocationMatches(std::string_view folder, std::string_view location, bool includeSubfolders)
{
    if (!HasWildcard(location)) return includeSubfolders ? folder.starts_with(location) : folder == location;
    // The literal part first: most folders fail there without any backtracking.
    const std::string_view literal = LiteralFolderOf(location);
    if (!folder.starts_with(literal)) return false;
    const std::string_view rest = location.substr(literal.size());
    // The common "anywhere below" form, "**\" and folder names without wildcards, is a search
    // for "\" + those names among the folder's components, without backtracking.
    if (rest.starts_with("**\\") && rest.find('*', 3) == std::string_view::npos && !literal.empty()) {
        const std::string_view tail = rest.substr(2);   // "\" + the names + "\"
        const std::string_view below = folder.substr(literal.size() - 1);
        if (includeSubfolders) return below.find(tail) != std::string_view::npos;
        return below.ends_with(tail);
    }
    return FolderGlob(rest, folder.substr(literal.size()), includeSubfolders);
}

bool NameMatches(std::string_view name, std::string_view pattern)
{
    if (!HasWildcard(pattern)) return name == pattern;
    return NameGlob(pattern, name);
}

std::string_view LiteralFolderOf(std::string_view location)
{
    const size_t star = location.find('*');
    if (star == std::string_view::npos) return location;
    const size_t slash = location.rfind('\\', star);
    return slash == std::string_view::npos ? std::string_view() : location.substr(0, slash + 1);
}

} // namespace vl
