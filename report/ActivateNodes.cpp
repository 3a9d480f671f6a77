// Building the report tree from the found list of a scan run.

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "kernel/CrashGuard.h"
#include "kernel/Helpers.h"
#include "platform/Prefetch.h"
#include "platform/Walk.h"
#include "report/ScanReport.h"
#include "scan/Pacing.h"
#include "scan/ScanResults.h"
#include "scanreg/ScanRegistry.h"

namespace vl::report {

namespace {

// What the safety evaluation may read of each found file, in the found list's order: the head
// of a regular file, by the host path the walk reached it by. Asked on the read-ahead helpers'
// threads, one call at a time and one file after the other; a folder's path is made once for its
// run of files.
class HeadsToRead {
public:
    explicit HeadsToRead(const scan::FoundList& found) : found_(found) {}

    std::optional<platform::HeadReadAhead::File> operator()(size_t k)
    {
        const int32_t i = int32_t(k) + 1;
        if (i > found_.FoundCount()) return std::nullopt;
        const std::optional<scan::FoundFacts> facts = found_.Facts(i);
        if (!facts || !(facts->attributes & platform::FILE_ATTRIBUTE_ARCHIVE)) return platform::HeadReadAhead::File{};
        if (found_.FoundFolderId(i) != folder_) {
            folder_ = found_.FoundFolderId(i);
            folderPath_ = found_.Paths().HostPath(folder_);
            if (folderPath_.empty() || folderPath_.back() != '/') folderPath_ += '/';
        }
        return platform::HeadReadAhead::File{folderPath_ + std::string(found_.FoundName(i)),
                                             std::min<uint64_t>(facts->size, SafetyEvaluator::kContentBytes)};
    }

private:
    const scan::FoundList& found_;
    scan::PathStore::FolderId folder_ = scan::PathStore::kNone;
    std::string folderPath_;
};

} // namespace

bool ScanReport::ActivateNodes(const scan::FoundList& found, scan::Pacing& pacing)
{
    int16_t step = 1;
    std::string folder, name;
    int16_t reason = 0;
    bool built = false;
    Guard(
        crash_, "ActivateNodes", [&] { built = ActivateNodeSteps(found, pacing, step, folder, name, reason); },
        [&](ErrorRecord& record) {
            // The half-built tree must not hold the window's updates while the report is shown.
            while (tree_.UpdatesLocked()) tree_.UnlockUpdates();
            record.line = step;
            if (step >= 9 && step <= 12) {
                record.value1 = folder + " | " + name;
                record.value2 = std::string("FileExist:") + (PathExists(folder + name) ? "True" : "False");
                record.value3 = std::to_string(reason);
            }
        });
    return built;
}

bool ScanReport::ActivateNodeSteps(const scan::FoundList& found, scan::Pacing& pacing, int16_t& step,
                                   std::string& folder, std::string& name, int16_t& reason)
{
    // Every file's safety is evaluated below; they share one look at work trees and open files.
    SafetyEvaluator::Batch batch(safety_);
    if (locks_.Empty()) locks_.LoadHiddenList(messages_);
    RecolourFileEntries();

    tree_.LockUpdates();
    tree_.Clear();
    anchors_.assign(1, Anchor{});
    delFileCount = 0;
    delFileSize = 0;
    const EntryId root = tree_.Add(kNoEntry, "keyALL", "[Scan Results]", kPictureRoot, kPictureRoot);

    step = 2;
    std::vector<bool> categoryActive(size_t(registry_.Categories.Count()) + 1, false);
    for (int s = 1; s <= registry_.Scans.Count(); ++s) {
        const ScanDef& scan = registry_.Scans[s];
        if (scan.Active && scan.CategoryIndex >= 1 && scan.CategoryIndex <= registry_.Categories.Count())
            categoryActive[size_t(scan.CategoryIndex)] = true;
    }
    for (int c = 1; c <= registry_.Categories.Count(); ++c) {
        const Category& category = registry_.Categories[c];
        if (categoryActive[size_t(c)])
            tree_.Add(root, "cat" + category.Name, category.Name, kPictureUnread, kPictureUnreadSelected);
    }
    for (int s = 1; s <= registry_.Scans.Count(); ++s) {
        const ScanDef& scan = registry_.Scans[s];
        if (!scan.Active) continue;
        const EntryId category = tree_.FindKey("cat" + registry_.Categories[scan.CategoryIndex].Name);
        if (category == kNoEntry) throw std::out_of_range("the category of an active scan has no entry");
        tree_.Add(category, "scn" + scan.Name, DisplayName(scan.Name, true), kPictureUnread,
                  kPictureUnreadSelected);
    }
    // Root and categories open; scans stay closed.
    for (EntryId id = tree_.First(); id != kNoEntry; id = tree_.NextAfter(id)) {
        tree_.EnsureVisible(id);
        tree_.SetData(id, 0);
    }
    tree_.SetShown(false);

    // The report's anchor of each walk root, made when its first file comes.
    std::vector<uint32_t> anchorOfRoot(found.Paths().RootCount(), 0);
    // Files of one folder come in runs: its host path and what the walk saw of work tree
    // markers above it are made once. The evaluation reads a file's bytes by the host path the
    // walk reached it by, so no folder is opened again for them.
    scan::PathStore::FolderId lastFolder = scan::PathStore::kNone;
    platform::EntryPlace place;
    std::vector<std::optional<bool>> markersSeen;
    std::string text;
    // In a large report the heads are read on another thread while the files before them are
    // evaluated.
    HeadsToRead headsToRead(found);   // outlives the helpers that ask it
    std::optional<platform::HeadReadAhead> heads;
    if (ReadAhead && found.FoundCount() >= ReadAheadFrom)
        heads.emplace([&headsToRead](size_t k) { return headsToRead(k); }, 256);
    platform::HeadReadAhead::Head head;
    for (int32_t i = 1; i <= found.FoundCount(); ++i) {
        if (!pacing.TimedPoint(i)) {
            // Cancelled while paused: the half-built tree stays hidden until the next run.
            tree_.UnlockUpdates();
            return false;
        }
        step = 9;
        folder = found.FoundFolder(i);
        name = std::string(found.FoundName(i));
        reason = found.FoundReason(i);
        const EntryId scanEntry = tree_.FindKey("scn" + registry_.Scans[reason].Name);
        if (scanEntry == kNoEntry) throw std::out_of_range("a found file names a scan without an entry");
        text = folder;
        text += name;

        // What was read when the scan claimed the file serves here: it is not looked at again.
        // Its percentage is known before the entry is made, so the entry gets its final key.
        const std::optional<scan::FoundFacts> facts = found.Facts(i);
        if (heads) head = heads->Take(size_t(i - 1));   // every file's, in order
        int percent = -1;
        if (facts) {
            step = 10;
            const scan::PathStore::FolderId folderId = found.FoundFolderId(i);
            if (folderId != lastFolder) {
                lastFolder = folderId;
                place.SetFolder(found.Paths().HostPath(folderId));
                markersSeen.clear();
                for (auto f = folderId; f != scan::PathStore::kNone; f = found.Paths().Parent(f))
                    markersSeen.push_back(found.Paths().HoldsWorkTreeMarker(f));
            }
            SafetyEvaluator::KnownFile known;
            known.info.size = facts->size;
            known.info.attributes = facts->attributes;
            known.info.created = facts->created;
            known.info.accessed = facts->accessed;
            known.info.modified = facts->modified;
            known.id = found.FoundId(i);
            known.folder = place.Folder();
            known.name = place.Name(name);
            known.markersSeen = markersSeen;
            if (head.read) known.head = &head.bytes;
            percent = safety_.EvaluateKnown(text, known, false);
        }

        step = 9;
        const std::string key = FileKey(tree_.Count());
        const EntryId id = tree_.Add(scanEntry, percent < 0 ? key : WithPercent(key, percent), text, kPictureSafe);
        const uint32_t walkRoot = found.FoundRoot(i);
        uint32_t& anchor = anchorOfRoot[walkRoot];
        if (anchor == 0 && !found.Paths().RootHostPath(walkRoot).empty()) {
            anchors_.push_back(Anchor{std::string(found.Paths().RootWindowsPath(walkRoot)),
                                      found.Paths().RootHostPath(walkRoot), found.Paths().RootId(walkRoot)});
            anchor = uint32_t(anchors_.size() - 1);
        }
        tree_.SetFound(id, anchor, found.FoundId(i));

        step = 10;
        SetTagOf(id, kTagFree, true);

        step = 11;
        if (locks_.IsInLockList(text)) tree_.SetPicture(id, kPictureLock);

        step = 12;
        if (facts) ApplySize(id, int64_t(facts->size));
        else RefreshSize(id);   // a vanished file loses its entry here
    }

    step = 13;
    folder.clear();
    name.clear();
    reason = 0;

    step = 14;
    for (EntryId id = tree_.First(); id != kNoEntry; id = tree_.NextAfter(id)) {
        const int16_t kind = KindOf(id);
        if ((kind == kItemCategory || kind == kItemScan) && tree_.ChildCount(id) == 0) {
            tree_.SetPicture(id, kPictureRead);
            tree_.SetSelectedPicture(id, kPictureReadSelected);
        }
    }
    tree_.UnlockUpdates();
    tree_.SetShown(true);
    return true;
}

bool ScanReport::ActivateNodes(const scan::ScanResults& results, scan::Pacing& pacing)
{
    return ActivateNodes(results.Found, pacing);
}

} // namespace vl::report
