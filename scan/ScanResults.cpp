/*
 * Implements the compact run record. PathStore keeps each folder as a parent link plus a name held
 * in a growing arena of 1 MiB blocks. WalkList and FoundList hold only folder numbers and arena
 * references into that one shared store. Full paths are rebuilt by following parent links up to a
 * root. ScanResults ties the store, the two lists and the drive table together, clearing the lists
 * before the store whose names they point into. The free functions format the statistics texts.
 */
#include "scan/ScanResults.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "kernel/Helpers.h"
#include "platform/Text.h"

namespace vl::scan {
namespace {

// WalkList packs in-block offsets into 20 bits, which is exactly one block of this size.
constexpr size_t kArenaBlock = size_t(1) << 20;

} // namespace

// --- PathStore ---

PathStore::FolderId PathStore::AddRoot(std::string_view windowsPath, std::string hostPath, platform::FileId id)
{
    roots_.push_back(Root{std::string(windowsPath), std::move(hostPath), id});
    // For a root, parent kNone marks it and the nameLength field holds its index into roots_
    // instead of a length.
    folders_.push_back(Folder{0, kNone, uint32_t(roots_.size() - 1), 0, 0});
    return FolderId(folders_.size() - 1);
}

PathStore::FolderId PathStore::AddChild(FolderId parent, std::string_view name)
{
    const NameRef ref = AddName(name);
    folders_.push_back(Folder{ref.offset, parent, ref.length, 0, 0});
    return FolderId(folders_.size() - 1);
}

PathStore::NameRef PathStore::AddName(std::string_view name)
{
    // A new block is started when the name does not fit the rest of the last one, and the unused
    // tail is abandoned. A name longer than a block gets a block of its own size.
    if (arena_.empty() || arenaUsed_ + name.size() > arenaSizes_.back()) {
        const size_t size = std::max(kArenaBlock, name.size());
        arena_.push_back(std::make_unique<char[]>(size));
        arenaSizes_.push_back(size);
        arenaUsed_ = 0;
    }
    std::memcpy(arena_.back().get() + arenaUsed_, name.data(), name.size());
    // The block index goes in the high 32 bits and the offset in the low 32. For example, block 2
    // at offset 100 gives (2 << 32) | 100.
    const NameRef ref{(uint64_t(arena_.size() - 1) << 32) | arenaUsed_, uint32_t(name.size())};
    arenaUsed_ += name.size();
    return ref;
}

std::string_view PathStore::Name(NameRef ref) const
{
    // An empty name returns without touching the arena, which may have no block yet.
    if (ref.length == 0) return {};
    return {arena_[size_t(ref.offset >> 32)].get() + (ref.offset & 0xFFFFFFFFu), ref.length};
}

std::string_view PathStore::FolderName(FolderId folder) const
{
    const Folder& f = folders_[folder];
    if (f.parent == kNone) return roots_[f.nameLength].windowsPath;
    return Name(NameRef{f.nameOffset, f.nameLength});
}

void PathStore::MarkListed(FolderId folder, bool holdsMarker)
{
    folders_[folder].listed = 1;
    folders_[folder].holdsMarker = holdsMarker ? 1 : 0;
}

std::optional<bool> PathStore::HoldsWorkTreeMarker(FolderId folder) const
{
    const Folder& f = folders_[folder];
    // Empty optional separates "never listed" from "listed, no marker".
    if (!f.listed) return std::nullopt;
    return f.holdsMarker != 0;
}

PathStore::FolderId PathStore::Parent(FolderId folder) const
{
    return folders_[folder].parent;
}

bool PathStore::IsRoot(FolderId folder) const
{
    return folders_[folder].parent == kNone;
}

std::vector<PathStore::FolderId> PathStore::Chain(FolderId folder) const
{
    std::vector<FolderId> chain;
    // Collects folders from the leaf up to the root, then reverses so the root comes first.
    for (FolderId f = folder; f != kNone; f = folders_[f].parent) chain.push_back(f);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::string PathStore::FolderPath(FolderId folder) const
{
    const std::vector<FolderId> chain = Chain(folder);
    // The root's text already ends in "\", and each child adds its name and "\". Root "C:\" with
    // children "A" and "B" gives "C:\A\B\".
    std::string path(FolderName(chain.front()));
    for (size_t i = 1; i < chain.size(); ++i) {
        path += FolderName(chain[i]);
        path += '\\';
    }
    return path;
}

std::string PathStore::HostPath(FolderId folder) const
{
    const std::vector<FolderId> chain = Chain(folder);
    std::string path = roots_[folders_[chain.front()].nameLength].hostPath;
    for (size_t i = 1; i < chain.size(); ++i) {
        // A host root may itself end in "/" (for example "/"), so the separator is added only when
        // missing. "/" then "home" gives "/home".
        if (path.empty() || path.back() != '/') path += '/';
        path += FolderName(chain[i]);
    }
    return path;
}

uint32_t PathStore::RootIndexOf(FolderId folder) const
{
    FolderId f = folder;
    while (folders_[f].parent != kNone) f = folders_[f].parent;
    return folders_[f].nameLength;
}

void PathStore::Clear()
{
    folders_.clear();
    roots_.clear();
    // shrink_to_fit returns the memory between runs rather than keeping the peak capacity.
    roots_.shrink_to_fit();
    arena_.clear();
    arena_.shrink_to_fit();
    arenaSizes_.clear();
    arenaSizes_.shrink_to_fit();
    arenaUsed_ = 0;
}

size_t PathStore::BytesReserved() const
{
    // Counts whole arena blocks, including their unused tails. The roots are not counted.
    size_t bytes = folders_.BytesReserved();
    for (size_t size : arenaSizes_) bytes += size;
    return bytes;
}

// --- WalkList and FoundList ---

void WalkList::Add(PathStore::FolderId folder, std::string_view name)
{
    const PathStore::NameRef ref = store_.AddName(name);
    const uint64_t block = ref.offset >> 32, offset = ref.offset & 0xFFFFFFFFu;
    // The packed place has 12 bits of block index (32 minus 20) and 20 bits of offset, and the
    // length must fit 16 bits. A name outside those limits throws std::length_error.
    if (block >= (uint64_t(1) << (32 - kOffsetBits)) || offset >= (uint64_t(1) << kOffsetBits) || ref.length > 0xFFFF)
        throw std::length_error("the walk list holds more names than it can refer to");
    // Block 3 at offset 5 packs to 3 * 1048576 + 5.
    entries_.push_back(Entry{folder, uint32_t((block << kOffsetBits) | offset), uint16_t(ref.length)});
}

void WalkList::Drop(int32_t k)
{
    // k is 1-based. When k is the last entry it is copied onto itself and then popped.
    entries_[size_t(k - 1)] = entries_[entries_.size() - 1];
    entries_.pop_back();
}

std::string WalkList::HostPath(int32_t k) const
{
    std::string path = store_.HostPath(At(k).folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += WalkName(k);
    return path;
}

void FoundList::Add(PathStore::FolderId folder, PathStore::NameRef name, int16_t reason, platform::FileId id)
{
    // This overload records no facts: known is false and the fact fields are zero.
    entries_.push_back(Entry{name.offset, id.device, id.inode, 0, 0, 0, 0, name.length, folder, 0, reason, false});
    // count_ is kept apart from entries_ so that Erase(true) can empty the list yet keep the
    // count.
    ++count_;
}

void FoundList::Add(PathStore::FolderId folder, PathStore::NameRef name, int16_t reason, platform::FileId id,
                    const FoundFacts& facts)
{
    entries_.push_back(Entry{name.offset, id.device, id.inode, facts.size, facts.created, facts.accessed,
                             facts.modified, name.length, folder, facts.attributes, reason, true});
    ++count_;
}

std::optional<FoundFacts> FoundList::Facts(int32_t k) const
{
    const Entry& e = At(k);
    if (!e.known) return std::nullopt;
    return FoundFacts{e.size, e.attributes, e.created, e.accessed, e.modified};
}

void FoundList::Erase(bool keepCount)
{
    entries_.clear();
    if (!keepCount) count_ = 0;
}

// --- ScanResults ---

void ScanResults::Reset()
{
    // Slot 0, which holds the totals, is reset as well.
    for (DriveInfo& d : DriveTable) d = DriveInfo{};
    DriveCount = 0;
    // The lists are emptied before the store because their entries refer to its folders and names.
    Walk.Clear();
    Found.Erase(false);
    store_.Clear();
}

bool ScanResults::AddDrive(std::string rootPath)
{
    // Drives fill slots 1 to 25; slot 0 holds the totals, which is why there are 26 slots.
    if (DriveCount >= kMaxDrives) return false;
    ++DriveCount;
    DriveTable[size_t(DriveCount)].RootPath = std::move(rootPath);
    return true;
}

int ScanResults::DriveIndexOf(std::string_view folder) const
{
    // "c:\windows" is compared as "C:\". A folder shorter than three characters is compared whole.
    const std::string root = ToUpper(folder.substr(0, 3));
    for (int i = 1; i <= DriveCount; ++i)
        if (DriveTable[size_t(i)].RootPath == root) return i;
    return 0;
}

void ScanResults::EraseLists(bool cancelled)
{
    Walk.Clear();
    // A cancelled run also zeroes the found count; a finished run keeps it for reporting.
    Found.Erase(!cancelled);
    store_.Clear();
}

void ScanResults::ComputeStatistics(int64_t elapsedSeconds)
{
    DriveInfo& all = DriveTable[0];
    int64_t files = 0, folders = 0;
    for (int i = 1; i <= DriveCount; ++i) {
        files += DriveTable[size_t(i)].TotalFiles;
        folders += DriveTable[size_t(i)].TotalFolders;
    }
    // Sums are taken in 64 bits and clamped to the int32 maximum before being stored.
    all.TotalFiles = int32_t(std::min<int64_t>(files, std::numeric_limits<int32_t>::max()));
    all.TotalFolders = int32_t(std::min<int64_t>(folders, std::numeric_limits<int32_t>::max()));
    Statistics.AverageFilesPerSecond = AverageFilesPerSecond(all.TotalFiles, elapsedSeconds);
    Statistics.TotalTimeText = TotalTimeText(elapsedSeconds);
    Statistics.ProblemFileRateText = ProblemFileRateText(all.WasteFiles, all.TotalFiles);
}

std::string TotalTimeText(int64_t elapsedSeconds)
{
    // A negative elapsed time is treated as 0.
    const int64_t seconds = std::max<int64_t>(elapsedSeconds, 0);
    const int64_t minutes = seconds / 60;
    std::string text;
    // 125 seconds gives 2 minutes and 5 seconds. Under a minute, only the seconds part is written.
    if (minutes > 0) text = CountText(minutes, "minute", "minutes") + ", ";
    return text + CountText(seconds % 60, "second", "seconds") + ".";
}

std::string ProblemFileRateText(int64_t wasteFiles, int64_t totalFiles)
{
    // This avoids dividing by zero when no files were counted.
    if (totalFiles == 0) return "0%";
    // 25 waste files of 200 gives 25 / 2.0 = 12.5, written with two decimals.
    return NumberText(double(wasteFiles) / (double(totalFiles) / 100.0), 2, false) + "%";
}

int32_t AverageFilesPerSecond(int64_t totalFiles, int64_t elapsedSeconds)
{
    // With no elapsed time the rate is the file count itself, clamped to int32.
    if (elapsedSeconds <= 0) return int32_t(std::min<int64_t>(totalFiles, std::numeric_limits<int32_t>::max()));
    // Halves to even, like the rounding of old.
    const double rate = std::nearbyint(double(totalFiles) / double(elapsedSeconds));
    return int32_t(std::min<double>(rate, std::numeric_limits<int32_t>::max()));
}

std::string SpaceText(double bytes, bool exact)
{
    // Negative or zero bytes pass 0 to SizeText, while NumberText still receives the raw value.
    const uint64_t whole = bytes <= 0 ? 0 : uint64_t(bytes);
    return NumberText(bytes, 0, true) + " bytes  (" + SizeText(whole, exact) + ")";
}

} // namespace vl::scan
