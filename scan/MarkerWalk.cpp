/*
 * Walks a folder tree depth-first for files named in MarkerWalkRules, listing each folder through
 * the platform walk and noting every folder that holds a match in found_. Impl carries one walk's
 * state: the skip folder, a listing buffer reused by every folder, and the prefetcher that is told
 * of each folder listed. The stopped_ flag set by Stop is never cleared, so later Walk calls on
 * the same object return false at once.
 */
#include "scan/MarkerWalk.h"

#include "kernel/Helpers.h"
#include "platform/Drives.h"
#include "platform/Prefetch.h"
#include "platform/Text.h"
#include "platform/Walk.h"

namespace vl::scan {

using platform::WalkEntryKind;
using platform::WalkFolder;
using platform::WalkStat;

struct MarkerWalk::Impl {
    MarkerWalk& walk;
    std::string skip;
    std::vector<char> buffer;
    platform::FolderPrefetch* ahead = nullptr;

    // Stop returns false, so a refusing folderPoint both ends the walk and fails this test.
    bool Continue() { return !walk.stopped_ && (!walk.rules_.folderPoint || walk.rules_.folderPoint() || Stop()); }
    bool Stop()
    {
        walk.stopped_ = true;
        return false;
    }

    // A folder's own files are checked before its subfolders are entered, subfolders in the
    // order listed.
    void Folder(WalkFolder& folder, std::string& path, bool firstLevel)
    {
        if (!Continue()) return;
        if (ahead) ahead->Walked();
        MarkerWalkPosition& at = walk.position_;
        at.folder = path;
        ++at.folders;
        std::vector<std::string> subfolders;
        folder.ForEachEntry(buffer, [&](const char* name, size_t length, WalkEntryKind kind) {
            WalkStat st;
            if (kind == WalkEntryKind::Unknown) {
                // An entry that vanished is passed over; the rest is still searched.
                if (!folder.Stat(name, st)) return;
                kind = st.isFolder ? WalkEntryKind::Folder : WalkEntryKind::File;
            }
            at.entry.assign(name, length);
            if (kind == WalkEntryKind::Folder) {
                // skip has no trailing "\", and neither does path plus entry: a skip of "C:\Temp\"
                // is compared as "C:\Temp".
                if (skip.empty() || !EqualsIgnoreCase(path + at.entry, skip)) subfolders.push_back(at.entry);
                return;
            }
            bool lengthRead = false;
            for (const std::string& searched : walk.rules_.names) {
                // The length comparison is a cheap filter before the case-blind one. With
                // requireLength the entry is stat'ed once however many names match, and a failed
                // stat drops the entry.
                if (length != searched.size() || !EqualsIgnoreCase(at.entry, searched)) continue;
                if (walk.rules_.requireLength && !lengthRead && !(lengthRead = folder.Stat(name, st))) return;
                walk.found_.push_back(WithoutTrailingBackslash(path));
            }
        });
        for (const std::string& name : subfolders) {
            if (walk.stopped_) return;
            // The progress step comes before the open, so a first-level folder that cannot be
            // opened still counts.
            if (firstLevel && walk.rules_.firstLevelStep) walk.rules_.firstLevelStep();
            WalkFolder child;
            if (!child.OpenChild(folder, name.c_str())) continue;
            const size_t keep = path.size();
            path += name;
            path += '\\';
            Folder(child, path, false);
            // path is one buffer shared down the recursion and cut back after each child.
            path.resize(keep);
        }
    }
};

MarkerWalk::MarkerWalk(MarkerWalkRules rules) : rules_(std::move(rules)) {}

bool MarkerWalk::Walk(const std::string& folder)
{
    auto host = platform::Drives::Get().ToHost(folder);
    WalkFolder root;
    if (!host || !root.Open(*host)) return false;
    platform::FolderPrefetch ahead(*host, {});
    Impl impl{*this, WithoutTrailingBackslash(rules_.skipFolder), {}, &ahead};
    std::string path = WithTrailingBackslash(folder);
    impl.Folder(root, path, true);
    return !stopped_;
}

} // namespace vl::scan
