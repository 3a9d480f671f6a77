/*
 * Keeps the report tree's tag pictures, Delete totals (delFileCount, delFileSize), scan sizes and
 * lock list consistent as file entries are tagged, toggled, locked, resized or removed. An entry's
 * kind comes from its key prefix, and a file key may end in three digits that cache its safety
 * percentage: CachedPercent reads them and CachePercent appends them. Every tag change goes
 * through SetTagOf, which adjusts the totals before it changes the picture. Single commands let it
 * refresh the summary, while loops pass noUpdate and call RefreshSummary once after UnlockUpdates.
 * RefreshSummary also writes the lock list file when it has changed.
 */
#include "report/ScanReport.h"

#include <cstdio>

#include "kernel/ErrorRecord.h"
#include "kernel/Helpers.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace vl::report {

namespace {

// What a bulk command asks, and which entries it changes to which tag.
struct BulkRule {
    const char* title;
    const char* question;
    // Passed unchanged as the third argument of AskQuestion.
    uint32_t tag;
    bool onFree;   // acts on Free entries, else on Delete entries
    // The TagCode handed to SetTagOf for each matching entry.
    int code;
};

// LockDeleteTags leaves the switch and takes the shared return below, as does any value the switch
// does not name.
BulkRule RuleOf(BulkCommand command)
{
    switch (command) {
    case BulkCommand::DeleteTagAll:
        return {"Confirm", "Set all 'Free' Tags to 'Delete' Tags under category:", 16, true, kTagDelete};
    case BulkCommand::FreeTagAll:
        return {"Confirm", "Set all 'Delete' Tags to 'Free' Tags under category:", 17, false, kTagFree};
    case BulkCommand::LockFreeTags:
        return {"Set Lock Tag",
                "Are you sure you want to set all Free Tagged files to Lock Tags in the following category?", 24, true,
                kTagLock};
    case BulkCommand::LockDeleteTags:
        break;
    }
    return {"Set Lock Tag",
            "Are you sure you want to set all Delete Tagged files to Lock Tags in the following category?", 23, false,
            kTagLock};
}

} // namespace

// Reads the last three characters as a number, e.g. "fil12=070" gives 0*100 + 7*10 + 0 = 70.
// "fil12=" ends in "12=", whose '=' yields -1, so an unevaluated key reads as not cached. Keys
// shorter than three characters also give -1.
int CachedPercent(std::string_view key)
{
    if (key.size() < 3) return -1;
    const std::string_view tail = key.substr(key.size() - 3);
    for (char c : tail)
        if (c < '0' || c > '9') return -1;
    return (tail[0] - '0') * 100 + (tail[1] - '0') * 10 + (tail[2] - '0');
}

// For 41 earlier entries this gives "fil41=". The trailing '=' keeps CachedPercent at -1 until
// WithPercent appends digits.
std::string FileKey(int32_t entriesBefore)
{
    return "fil" + std::to_string(entriesBefore) + "=";
}

ScanReport::ScanReport(const ScanRegistry& registry, const KernelSettings& settings, Messages& messages,
                       CrashReporter& crash, std::string lockListPath)
    : registry_(registry), settings_(settings), messages_(messages), crash_(crash), locks_(std::move(lockListPath)),
      safety_(registry, settings)
{
}

// Dead entries count as unknown. The prefixes are distinct, so the order of the tests does not
// change the result.
int16_t ScanReport::KindOf(EntryId id) const
{
    if (!tree_.IsLive(id)) return kItemUnknown;
    const std::string_view key = tree_.KeyOf(id);
    if (key.starts_with("fil")) return kItemFile;
    if (key.starts_with("cat")) return kItemCategory;
    if (key.starts_with("scn")) return kItemScan;
    if (key.starts_with("keyALL")) return kItemRoot;
    return kItemUnknown;
}

// Still returns kItemUnknown after the message, so callers must check the value themselves.
int16_t ScanReport::ItemType(int32_t indexNode)
{
    const int16_t kind = KindOf(tree_.AtPosition(indexNode));
    if (kind == kItemUnknown) messages_.ShowMessage("Unknown Itemtype: 0", "Runtime Error", 0);
    return kind;
}

// Looks only two levels up: the file's parent (its scan) or that scan's parent (its category). A
// file without a parent is under nothing.
bool ScanReport::IsUnder(EntryId file, EntryId scope) const
{
    const EntryId scanEntry = tree_[file].parent;
    if (scanEntry == kNoEntry) return false;
    return scanEntry == scope || tree_[scanEntry].parent == scope;
}

// The order decides the reason reported. A locked file reports Locked even when the list is
// unreadable, and an unreadable list blocks any unlocked file. A cached 0 % gives SafetyVoid,
// while an uncached percentage (-1) passes.
ScanReport::Kept ScanReport::WhyKept(EntryId id) const
{
    if (KindOf(id) != kItemFile) return Kept::NotAFile;
    const ReportEntry& entry = tree_[id];
    if (entry.picture == kPictureLock || locks_.IsInLockList(entry.text)) return Kept::Locked;
    if (locks_.Unreadable()) return Kept::LockListUnreadable;
    // Every entry the report builds carries its percentage; one without (not evaluated yet)
    // is judged when it is.
    if (CachedPercent(entry.key) == 0) return Kept::SafetyVoid;
    return Kept::No;
}

// No, NotAFile and Locked all fall through to the locked-file text.
std::string ScanReport::KeptText(Kept why) const
{
    switch (why) {
    case Kept::LockListUnreadable: return locks_.UnreadableText();
    case Kept::SafetyVoid:
        return "The safety of this file is void (0%): it must not be deleted, so it cannot be given a deletion tag.  "
               "The Wizard page of the side panel shows why.";
    case Kept::No:
    case Kept::NotAFile:
    case Kept::Locked: break;
    }
    return "This file is locked. You must unlock this file before giving it a deletion tag.  This lock will stay "
           "active as long as the file exists or until the lock tag is removed.";
}

// Anchor index 0 (unknown) and out-of-range indices give none, as does text outside the anchor's
// folder. For example, anchor "C:\Data\" and text "C:\Data\a\b.tmp" give the relative path
// "a/b.tmp".
std::optional<platform::FoundFile> ScanReport::FoundFileOf(EntryId id) const
{
    if (KindOf(id) != kItemFile) return std::nullopt;
    const ReportEntry& entry = tree_[id];
    if (entry.anchor == 0 || entry.anchor >= anchors_.size()) return std::nullopt;
    const Anchor& anchor = anchors_[entry.anchor];
    if (!entry.text.starts_with(anchor.windowsPath)) return std::nullopt;
    // Below its anchor a found path holds the exact names the walk listed, so the host path
    // follows from the text without looking anything up.
    std::string relative = entry.text.substr(anchor.windowsPath.size());
    for (char& ch : relative)
        if (ch == '\\') ch = '/';
    return platform::FoundFile{anchor.hostPath, anchor.id, std::move(relative), entry.found};
}

// Joins the anchor and the relative path with exactly one '/': "/mnt/c" and "a/b.tmp" give
// "/mnt/c/a/b.tmp". File entries without a found-file record fall back to drive translation.
std::optional<std::string> ScanReport::HostPathOf(EntryId id) const
{
    if (const auto file = FoundFileOf(id)) {
        std::string path = file->anchor;
        if (path.empty() || path.back() != '/') path += '/';
        return path + file->relative;
    }
    if (KindOf(id) != kItemFile) return std::nullopt;
    return platform::Drives::Get().ToHost(tree_[id].text);
}

// A vanished file is tagged Remove with noUpdate set. That subtracts its size from its scan and
// from the Delete totals before the entry is removed, and it leaves the summary refresh to the
// caller.
bool ScanReport::RefreshSize(EntryId id)
{
    const auto info = platform::GetFileInfo(tree_[id].text);
    if (!info) {
        SetTagOf(id, kTagRemove, true);
        return false;
    }
    ApplySize(id, int64_t(info->size));
    return true;
}

// Old 100 and new 150 add 50 to the scan's data, and also to delFileSize when Delete-tagged.
// delFileCount stays the same because the entry stays tagged.
void ScanReport::ApplySize(EntryId id, int64_t newSize)
{
    // The scan's total and the Delete total follow the new length, so they never drift from
    // the entries they sum.
    const int64_t oldSize = tree_[id].data;
    if (newSize != oldSize) {
        tree_.SetData(id, newSize);
        const EntryId scanEntry = tree_[id].parent;
        if (scanEntry != kNoEntry) tree_.SetData(scanEntry, tree_[scanEntry].data + newSize - oldSize);
        if (tree_[id].picture == kPictureDelete) delFileSize += double(newSize - oldSize);
    }
}

// %03d pads, so 7 becomes "007", which CachedPercent reads back as 7.
std::string WithPercent(std::string key, int percent)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", percent);
    return key + digits;
}

void ScanReport::CachePercent(EntryId id, int percent)
{
    tree_.SetKey(id, WithPercent(std::string(tree_.KeyOf(id)), percent));
}

// Refreshes the summary only when the entry vanished; a size change alone updates delFileSize
// without redrawing the status text. The EntryId overload never refreshes it.
bool ScanReport::RefreshEntrySize(int32_t position)
{
    const EntryId id = tree_.AtPosition(position);
    if (KindOf(id) != kItemFile) return false;
    const bool present = RefreshSize(id);
    if (!present) RefreshSummary();
    return present;
}

bool ScanReport::RefreshEntrySize(EntryId id)
{
    if (KindOf(id) != kItemFile) return false;
    return RefreshSize(id);
}

// Only Free-tagged file entries with a cached percentage change, and only when their band differs.
// Uncached entries keep their picture until SetTagOf evaluates them.
void ScanReport::RecolourFileEntries()
{
    if (view_) view_->RecolourLabels(settings_.HiColor);
    tree_.LockUpdates();
    for (EntryId id = tree_.First(); id != kNoEntry; id = tree_.NextAfter(id)) {
        const ReportEntry& e = tree_[id];
        if (!IsFreeTag(e.picture) || KindOf(id) != kItemFile) continue;
        const int percent = CachedPercent(e.key);
        if (percent < 0) continue;
        const int16_t band = GetFileTagImage(percent, settings_);
        if (band != e.picture) tree_.SetPicture(id, band);
    }
    tree_.UnlockUpdates();
}

// -1 still runs RefreshSummary, which also writes a changed lock list.
void ScanReport::SetTag(int32_t index, int lngTag, bool noUpdate)
{
    if (index == -1) {
        RefreshSummary();
        return;
    }
    const EntryId id = tree_.AtPosition(index);
    if (KindOf(id) != kItemFile) return;
    SetTagOf(id, lngTag, noUpdate);
}

// Checks run before anything changes: an unknown code or a kept entry asked for Delete returns
// with totals and picture untouched.
void ScanReport::SetTagOf(EntryId id, int lngTag, bool noUpdate)
{
    const ReportEntry& entry = tree_[id];
    if (entry.picture == lngTag) return;
    // An unknown code would only drop the entry from the Delete totals; it changes nothing.
    if (lngTag != kTagDelete && lngTag != kTagLock && lngTag != kTagRemove && lngTag != kTagFree) return;
    // Whatever the caller: a locked file never gets a Delete tag.
    if (lngTag == kTagDelete && !IsRemovable(id)) return;

    // Totals rise before the picture changes, so they count exactly the entries showing the Delete
    // picture.
    if (lngTag == kTagDelete) {
        delFileSize += double(entry.data);
        ++delFileCount;
        tree_.SetPicture(id, kPictureDelete);
    } else {
        // Any move away from Delete undoes that entry's share of the totals first, whatever the
        // new tag is.
        if (entry.picture == kPictureDelete) {
            delFileSize -= double(entry.data);
            --delFileCount;
        }
        // The scan total is reduced while the entry can still be read; the entry is not touched
        // after Remove.
        if (lngTag == kTagRemove) {
            const EntryId scanEntry = entry.parent;
            if (scanEntry != kNoEntry) tree_.SetData(scanEntry, tree_[scanEntry].data - entry.data);
            tree_.Remove(id);
        } else if (lngTag == kTagLock) {
            locks_.Append(entry.text);
            tree_.SetPicture(id, kPictureLock);
            // The notice is shown at most once for each ScanReport.
            if (locks_.KeptAsItIs() && !toldLocksNotSaved_) {
                toldLocksNotSaved_ = true;
                messages_.ShowMessage("The hidden file list was kept as it is, so new locks are not saved to it:\r\n" +
                                          locks_.FilePath() + "\r\n\r\nThey hold until the program ends.",
                                      "Hidden File List", 0);
            }
        } else {
            // The percentage is evaluated once and then cached in the key, so later Free tags and
            // RecolourFileEntries reuse it.
            int percent = CachedPercent(entry.key);
            if (percent < 0) {
                percent = safety_.EvaluateSafety(entry.text, false);
                CachePercent(id, percent);
            }
            tree_.SetPicture(id, GetFileTagImage(percent, settings_));
        }
    }
    if (noUpdate) return;
    RefreshSummary();
}

// Clears the changed flag before writing, so the list is written once for each batch of changes.
void ScanReport::RefreshSummary()
{
    if (locks_.Changed()) {
        locks_.SetChanged(false);
        locks_.Write();
    }
    if (view_) view_->StatusSummary(SummaryText());
}

// A negative size prints as 0. Three entries give "     3 tagged consuming " followed by SizeText
// of the size.
std::string ScanReport::SummaryText() const
{
    if (delFileCount == 0) return "     No tagged files";
    const double size = delFileSize < 0 ? 0 : delFileSize;
    return "     " + std::to_string(delFileCount) + " tagged consuming " + SizeText(uint64_t(size), true);
}

// A Delete-tagged file always goes back to Free even when it is kept. Otherwise a kept file only
// shows its reason, with a title that matches it.
void ScanReport::ToggleTag(int32_t position)
{
    const EntryId id = tree_.AtPosition(position);
    if (KindOf(id) != kItemFile) return;
    const int16_t picture = tree_[id].picture;
    const Kept why = WhyKept(id);
    if (picture != kPictureDelete && why != Kept::No) {
        const char* title = why == Kept::SafetyVoid ? "Safety Void"
                            : why == Kept::LockListUnreadable ? "File Lock List"
                                                               : "Locked File";
        messages_.ShowMessage(KeptText(why), title, 0);
    } else if (picture == kPictureDelete) {
        SetTagOf(id, kTagFree, false);
    } else {
        SetTagOf(id, kTagDelete, false);
    }
}

void ScanReport::ToggleLock(int32_t position)
{
    const EntryId id = tree_.AtPosition(position);
    if (KindOf(id) != kItemFile) return;
    if (view_) view_->BusyPointer(true);
    if (tree_[id].picture == kPictureLock) {
        // Without a matching list entry the lock stays, so the tree never shows a lock the
        // file does not have, nor drops one it has.
        if (locks_.RemoveFirst(tree_[id].text)) SetTagOf(id, kTagFree, false);
    } else {
        SetTagOf(id, kTagLock, false);
    }
    if (view_) view_->BusyPointer(false);
}

// No rule uses kTagRemove, so no entry disappears while First/NextAfter walk the tree.
// Removability is checked before SetTagOf too, so kept entries are skipped quietly.
bool ScanReport::RunBulkCommand(BulkCommand command, int32_t position)
{
    const EntryId scope = tree_.AtPosition(position);
    const int16_t kind = KindOf(scope);
    if (kind != kItemCategory && kind != kItemScan) return false;
    const BulkRule rule = RuleOf(command);
    if (!messages_.AskQuestion(std::string(rule.question) + "\r\n\r\n" + tree_[scope].text, rule.title, rule.tag))
        return false;

    if (view_) view_->BusyPointer(true);
    tree_.LockUpdates();
    for (EntryId id = tree_.First(); id != kNoEntry; id = tree_.NextAfter(id)) {
        if (KindOf(id) != kItemFile || !IsUnder(id, scope)) continue;
        const int16_t picture = tree_[id].picture;
        const bool fits = rule.onFree ? IsFreeTag(picture) : picture == kPictureDelete;
        if (!fits || (rule.code == kTagDelete && !IsRemovable(id))) continue;
        try {
            SetTagOf(id, rule.code, true);
        } catch (const std::exception&) {
            // One entry that cannot be changed does not stop the others.
        }
    }
    tree_.UnlockUpdates();
    RefreshSummary();
    // Lock commands also write the list file unconditionally after the summary refresh.
    if (rule.code == kTagLock) WriteLockList();
    if (view_) view_->BusyPointer(false);
    return true;
}

// Only unlocks: lock-tagged files whose path left the list become Free. Newly listed paths are not
// re-tagged here, but WhyKept still treats them as Locked through IsInLockList.
void ScanReport::UpdateHiddenInfo(const std::vector<std::string>& listItems)
{
    locks_.Replace(listItems);
    tree_.LockUpdates();
    for (EntryId id = tree_.First(); id != kNoEntry; id = tree_.NextAfter(id)) {
        if (tree_[id].picture != kPictureLock || KindOf(id) != kItemFile) continue;
        if (!locks_.IsInLockList(tree_[id].text)) SetTagOf(id, kTagFree, true);
    }
    tree_.UnlockUpdates();
    RefreshSummary();
}

void ScanReport::WriteLockList()
{
    locks_.SetChanged(false);
    locks_.Write();
}

// Only categories and scans have read marks; the selected picture follows the normal one.
void ScanReport::ToggleReadMark(int32_t position)
{
    const EntryId id = tree_.AtPosition(position);
    const int16_t kind = KindOf(id);
    if (kind != kItemCategory && kind != kItemScan) return;
    const bool read = tree_[id].picture == kPictureRead;
    tree_.SetPicture(id, read ? kPictureUnread : kPictureRead);
    tree_.SetSelectedPicture(id, read ? kPictureUnreadSelected : kPictureReadSelected);
}

// For example, a category with scans A and B: selecting an unmarked file in expanded A marks A
// read, and the category is marked once B's selected picture is also ReadSelected.
void ScanReport::FileSelected(int32_t position)
{
    if (!settings_.AutoCategoryMark) return;
    const EntryId id = tree_.AtPosition(position);
    if (KindOf(id) != kItemFile) return;
    const EntryId scanEntry = tree_[id].parent;
    if (scanEntry == kNoEntry || !tree_[scanEntry].expanded || tree_[scanEntry].picture == kPictureRead) return;
    tree_.SetPicture(scanEntry, kPictureRead);
    tree_.SetSelectedPicture(scanEntry, kPictureReadSelected);

    const EntryId category = tree_[scanEntry].parent;
    if (category == kNoEntry || KindOf(category) != kItemCategory) return;
    for (EntryId child : tree_.Children(category))
        if (tree_[child].selectedPicture != kPictureReadSelected) return;
    tree_.SetPicture(category, kPictureRead);
    tree_.SetSelectedPicture(category, kPictureReadSelected);
}

} // namespace vl::report
