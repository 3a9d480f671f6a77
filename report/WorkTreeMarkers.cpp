#include "report/WorkTreeMarkers.h"

#include "platform/Drives.h"
#include "platform/Text.h"
#include "platform/Walk.h"
#include "scan/ScanResults.h"

namespace vl::report {

bool WorkTreeMarkers::InWorkTree(std::string_view folder, int openFolder, std::span<const std::optional<bool>> seen)
{
    // What the walk saw answers without the disk and is not kept: only the folders above the
    // last one it answers for (above the walk's root, as a rule) are looked up and remembered.
    size_t answered = 0;
    for (; answered < seen.size() && seen[answered]; ++answered)
        if (*seen[answered]) return true;
    if (answered > 0) {
        std::string_view above = folder;
        for (size_t level = 0; level < answered; ++level) {
            const size_t slash = above.size() > 3 ? above.rfind('\\', above.size() - 2) : std::string_view::npos;
            if (slash == std::string_view::npos) return false;   // the drive root was answered for
            above = above.substr(0, slash + 1);
        }
        return Remembered(above, -1, seen.subspan(answered));
    }
    return Remembered(folder, openFolder, seen);
}

bool WorkTreeMarkers::Remembered(std::string_view folder, int openFolder, std::span<const std::optional<bool>> seen)
{
    std::string key = ToUpper(folder);
    if (const auto found = known_.find(key); found != known_.end()) return found->second;
    // The parent first: below a work tree nothing more needs to be read. A drive root ("C:\")
    // has no parent.
    bool inside = false;
    if (folder.size() > 3) {
        const size_t slash = folder.rfind('\\', folder.size() - 2);
        if (slash != std::string_view::npos)
            inside = Remembered(folder.substr(0, slash + 1), -1, seen.empty() ? seen : seen.subspan(1));
    }
    if (!inside) inside = !seen.empty() && seen.front() ? *seen.front() : HoldsMarker(folder, openFolder);
    known_.emplace(std::move(key), inside);
    return inside;
}

bool WorkTreeMarkers::HoldsMarker(std::string_view folder, int openFolder)
{
    ++lookedAt_;
    platform::WalkFolder open;
    if (openFolder < 0) {
        const auto host = platform::Drives::Get().ToHost(folder);
        if (!host || !open.OpenForLookups(*host)) return false;
        openFolder = open.Descriptor();
    }
    for (std::string_view marker : scan::kWorkTreeMarkers)
        if (platform::EntryExistsAt(openFolder, marker.data())) return true;
    return false;
}

} // namespace vl::report
