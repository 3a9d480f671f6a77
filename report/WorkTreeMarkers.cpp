#include "report/WorkTreeMarkers.h"

#include "platform/Drives.h"
#include "platform/Text.h"
#include "platform/Walk.h"

namespace vl::report {

bool WorkTreeMarkers::InWorkTree(std::string_view folder)
{
    std::string key = ToUpper(folder);
    if (const auto found = known_.find(key); found != known_.end()) return found->second;
    // The parent first: below a work tree nothing more needs to be read. A drive root ("C:\")
    // has no parent.
    bool inside = false;
    if (folder.size() > 3) {
        const size_t slash = folder.rfind('\\', folder.size() - 2);
        if (slash != std::string_view::npos) inside = InWorkTree(folder.substr(0, slash + 1));
    }
    if (!inside) inside = HoldsMarker(folder);
    known_.emplace(std::move(key), inside);
    return inside;
}

bool WorkTreeMarkers::HoldsMarker(std::string_view folder)
{
    ++lookedAt_;
    const auto host = platform::Drives::Get().ToHost(folder);
    platform::WalkFolder open;
    if (!host || !open.Open(*host)) return false;
    platform::WalkStat st;
    for (const char* marker : {".git", ".hg", ".svn", ".bzr"})
        if (open.Stat(marker, st)) return true;
    return false;
}

} // namespace vl::report
