#pragma once
// The Scan Report as a model: a root, categories, scans and the found files, each entry with
// its key, text, pictures and data value. The window shows it through a Qt item model; the
// engine routines (tags, the Tag Wizard, find-and-tag, removal) work on it directly.
//
// A report can hold hundreds of thousands of files, so nothing here is linear per call:
// keys and texts are hashed, and both the 1-based position of an entry in insertion order and
// its row among its parent's children come from counting trees that a removal updates in
// logarithmic time instead of renumbering everything behind it.
//
// Nor does an entry hold strings of its own: keys and the last part of each text sit in one
// byte arena, and the part of a text up to its last "\" (a file's folder) is kept once for all
// the entries that share it. An entry is read as a ReportEntry made on demand.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/OpenFiles.h"
#include "scan/BlockArray.h"

namespace vl::report {

using EntryId = uint32_t;
inline constexpr EntryId kNoEntry = 0xFFFFFFFFu;

// Picture numbers of the report's picture list; a file entry's tag is its picture.
enum Picture : int16_t {
    kPictureRoot = 1,
    kPictureUnread = 2,
    kPictureUnreadSelected = 3,
    kPictureDelete = 4,
    kPictureLock = 5,
    kPictureRead = 6,
    kPictureReadSelected = 7,
    kPictureCritical = 11,
    kPictureCaution = 12,
    kPictureSafe = 13,
};

// A Free tag is shown by its safety band's picture (critical, caution or safe).
inline constexpr bool IsFreeTag(int16_t picture) { return picture >= kPictureCritical; }

struct ReportEntry {
    std::string key;              // unique in the tree
    std::string text;             // a file entry's full path
    int64_t data = 0;             // a file's size, a scan's total
    platform::FileId found;       // a file entry: the device and inode of the file the scan found
    EntryId parent = kNoEntry;
    uint32_t anchor = 0;          // a file entry: where its walk started (ScanReport's anchors), 0 unknown
    int16_t picture = 0;
    int16_t selectedPicture = 0;  // 0: the entry shows `picture` when selected too
    bool expanded = false;
};

// Counts of live slots over an append-only sequence (a Fenwick tree): rank and select in
// O(log n), so positions stay right when entries in the middle go away.
class LiveIndex {
public:
    void Append(bool live);
    void Kill(uint32_t slot);                  // 0-based slot
    bool IsLive(uint32_t slot) const { return slot < alive_.size() && alive_[slot]; }
    uint32_t Rank(uint32_t slot) const;        // live slots in [0, slot]
    uint32_t Select(uint32_t k) const;         // slot of the k-th live slot (k from 1); size() when none
    uint32_t LiveCount() const { return live_; }
    uint32_t size() const { return uint32_t(alive_.size()); }
    void Clear();

private:
    uint32_t Prefix(uint32_t n) const;         // live slots among the first n
    std::vector<uint32_t> tree_{0};            // 1-based Fenwick array
    std::vector<bool> alive_;
    uint32_t live_ = 0;
};

// What a view needs to follow the model. Between LockUpdates and UnlockUpdates nothing is
// reported entry by entry, which keeps bulk work (building, the Tag Wizard, removal) cheap for
// the view: the first addition or removal of the batch announces AboutToReset, and the unlock
// sends one Reset. A batch that only changed entries (pictures, keys, sizes) ends with one
// ContentChanged instead, so a view keeps what it had open and selected. Bulk work lets window
// events run in the middle of a batch; between AboutToReset and Reset a view must not read the
// tree's structure.
class ReportTreeObserver {
public:
    virtual ~ReportTreeObserver() = default;
    virtual void AboutToAdd(EntryId /*parent*/, int /*row*/) {}
    virtual void Added(EntryId /*id*/) {}
    virtual void Changed(EntryId /*id*/) {}
    virtual void AboutToRemove(EntryId /*id*/) {}
    virtual void Removed(EntryId /*id*/) {}
    virtual void AboutToReset() {}
    virtual void Reset() {}
    virtual void ContentChanged() {}
    virtual void ShownChanged(bool /*shown*/) {}
};

class ReportTree {
public:
    ReportTree() = default;
    ReportTree(const ReportTree&) = delete;
    ReportTree& operator=(const ReportTree&) = delete;

    void SetObserver(ReportTreeObserver* observer) { observer_ = observer; }

    // Adds an entry as the last child of `parent` (kNoEntry: a top-level entry). The key must
    // be new: a duplicate throws std::invalid_argument, as the tree control refused one.
    EntryId Add(EntryId parent, std::string key, std::string text, int16_t picture, int16_t selectedPicture = 0);
    // Removes the entry and everything below it.
    void Remove(EntryId id);
    void Clear();

    int32_t Count() const { return int32_t(order_.LiveCount()); }
    bool IsLive(EntryId id) const { return order_.IsLive(id); }
    // The entry as it stands (a copy: later changes do not show in it); std::out_of_range for
    // an id never given. A removed entry keeps its parent, and its key and text are empty.
    ReportEntry operator[](EntryId id) const;
    // An entry's key without a copy, valid until the entry's key changes or the tree is cleared.
    std::string_view KeyOf(EntryId id) const;

    // 1-based positions in insertion order over the live entries.
    EntryId AtPosition(int32_t position) const;
    int32_t PositionOf(EntryId id) const;
    // The next live entry in insertion order (kNoEntry after the last); First() to start.
    EntryId First() const { return NextAfter(kNoEntry); }
    EntryId NextAfter(EntryId id) const;

    // The parent an entry had, also after its removal (until the tree is cleared).
    EntryId ParentOf(EntryId id) const { return id < nodes_.size() ? nodes_[id].parent : kNoEntry; }

    EntryId FindKey(std::string_view key) const;
    // The first live entry in insertion order whose text equals `text` exactly.
    EntryId FindText(std::string_view text) const;

    void SetKey(EntryId id, std::string key);   // throws std::invalid_argument on a duplicate
    void SetText(EntryId id, std::string text);
    void SetPicture(EntryId id, int16_t picture);
    void SetSelectedPicture(EntryId id, int16_t picture);
    void SetData(EntryId id, int64_t data);
    void SetExpanded(EntryId id, bool expanded);
    // Which file a file entry stands for (not shown, so no change is reported).
    void SetFound(EntryId id, uint32_t anchor, platform::FileId found);
    // Expands every ancestor so the entry can be seen.
    void EnsureVisible(EntryId id);

    // Children in insertion order; rows are 0-based like a view's.
    int ChildCount(EntryId parent) const;
    EntryId Child(EntryId parent, int row) const;
    int RowOf(EntryId id) const;
    std::vector<EntryId> Children(EntryId parent) const;

    // The window's update lock and the control's visibility while the report is built.
    void LockUpdates();
    void UnlockUpdates();
    bool UpdatesLocked() const { return lockDepth_ > 0; }
    void SetShown(bool shown);
    bool Shown() const { return shown_; }

private:
    struct ChildList {
        std::vector<EntryId> ids;
        LiveIndex live;
    };
    // A string in the arena: `at` is its block << kBlockBits | its offset there. A string
    // longer than a block is kept in large_ instead, `at` its index and kLarge set in `length`.
    struct Piece {
        uint32_t at = 0;
        uint32_t length = 0;
    };
    static constexpr uint32_t kBlockBits = 18;
    static constexpr uint32_t kLarge = 0x80000000u;
    struct Node {
        int64_t data = 0;
        platform::FileId found;
        Piece key;
        Piece rest;                   // the text after its folder
        uint32_t folder = kNoFolder;  // the text up to its last "\", in folders_
        EntryId parent = kNoEntry;
        uint32_t anchor = 0;
        uint32_t childSlot = 0;       // index in the parent's ChildList::ids
        int16_t picture = 0;
        int16_t selectedPicture = 0;
        // In childLists_, made when the first child comes: most entries are files, which have none.
        uint32_t children = kNoChildren;
        bool expanded = false;
    };
    // Entry ids by a 32-bit hash of a string the tree can give again (open addressing). An
    // entry that was removed or changed keeps its old slot; a look-up compares what it finds.
    class HashedIds {
    public:
        void Insert(uint32_t hash, EntryId id);
        // The least id under `hash` that `matches`; kNoEntry when none.
        template <class Match>
        EntryId First(uint32_t hash, Match matches) const;
        void Clear();

    private:
        std::vector<uint64_t> slots_;   // hash << 32 | (id + 1); 0 is free
        size_t used_ = 0;
    };
    static constexpr uint32_t kNoFolder = 0xFFFFFFFFu;
    static constexpr uint32_t kNoChildren = 0xFFFFFFFFu;

    ChildList& ChildrenOf(EntryId parent);
    const ChildList& ChildrenOf(EntryId parent) const;
    Node& LiveNode(EntryId id);
    Piece Store(std::string_view bytes);
    std::string_view View(Piece piece) const;
    void StoreText(Node& node, std::string_view text);
    std::string TextOf(const Node& node) const;
    uint32_t TextHash(const Node& node) const;
    bool TextIs(const Node& node, std::string_view text) const;
    EntryId FindLiveKey(std::string_view key, uint32_t hash) const;
    void RemoveOne(EntryId id);
    void NotifyChanged(EntryId id);
    // Before an addition or removal inside a batch (or a Clear outside one).
    void StructureChanging();

    // In blocks: growing never copies the nodes already made.
    scan::BlockArray<Node, 4096> nodes_;
    std::vector<ChildList> childLists_;
    LiveIndex order_;
    ChildList top_;
    HashedIds keys_;
    // Made by the first FindText (removal by path asks; building and showing a report do not),
    // then kept up to date.
    mutable HashedIds texts_;
    mutable bool textsIndexed_ = false;
    std::vector<std::unique_ptr<char[]>> arena_;
    uint32_t arenaUsed_ = 0;     // bytes used in the last block
    std::vector<std::string> large_;
    std::deque<std::string> folders_;   // a deque, so the views below stay valid
    std::unordered_map<std::string_view, uint32_t> folderIds_;
    ReportTreeObserver* observer_ = nullptr;
    // The last position looked up: walks by position go from one entry to the next, which
    // then costs no search. Any addition or removal forgets it.
    mutable int32_t cursorPosition_ = 0;
    mutable EntryId cursorId_ = kNoEntry;
    int lockDepth_ = 0;
    bool structureChangedWhileLocked_ = false;
    bool contentChangedWhileLocked_ = false;
    bool shown_ = true;
};

} // namespace vl::report
