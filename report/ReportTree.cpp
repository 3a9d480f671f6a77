/*
 * Implements the report tree. Nodes sit in a block array indexed by EntryId, strings sit in a byte
 * arena with shared folder prefixes, keys and texts go into open-addressing tables of ids, and
 * LiveIndex Fenwick trees give positions over all entries and rows within each parent. A removal
 * only marks an entry dead, so ids stay put until Clear, and the stale hash and child slots left
 * behind are filtered out by liveness and comparison. Ids are handed out in insertion order, so an
 * entry's id is also its slot in order_. Each change reaches the observer either at once or, under
 * LockUpdates, as one Reset or ContentChanged at the last unlock.
 */
#include "report/ReportTree.h"

#include <algorithm>
#include <stdexcept>

namespace vl::report {

namespace {
// The lowest set bit by two's complement: for 12 (binary 1100) it gives 4.
uint32_t LowBit(uint32_t i) { return i & (~i + 1); }
} // namespace

// --- LiveIndex ---

uint32_t LiveIndex::Prefix(uint32_t n) const
{
    uint32_t sum = 0;
    // Walks down by the low bit; for example, n = 7 adds up tree_[7], tree_[6] and tree_[4].
    for (uint32_t i = n; i > 0; i -= LowBit(i)) sum += tree_[i];
    return sum;
}

void LiveIndex::Append(bool live)
{
    const uint32_t i = uint32_t(tree_.size());   // the new 1-based index
    // tree_[i] covers (i - lowbit(i), i]: the earlier part of that range is already counted.
    const uint32_t covered = Prefix(i - 1) - Prefix(i - LowBit(i));
    tree_.push_back(covered + (live ? 1 : 0));
    alive_.push_back(live);
    if (live) ++live_;
}

void LiveIndex::Kill(uint32_t slot)
{
    // Killing a dead or out-of-range slot does nothing, so no count is ever lowered twice.
    if (!IsLive(slot)) return;
    alive_[slot] = false;
    --live_;
    // Slot s is Fenwick index s + 1; every node whose range covers that index loses one.
    for (uint32_t i = slot + 1; i < tree_.size(); i += LowBit(i)) --tree_[i];
}

uint32_t LiveIndex::Rank(uint32_t slot) const
{
    // The argument is clamped to size(), so a slot past the end counts all live slots.
    return Prefix(std::min<uint32_t>(slot + 1, size()));
}

uint32_t LiveIndex::Select(uint32_t k) const
{
    // Both 0 and any k above the live count fall through to size(), which means none.
    if (k == 0 || k > live_) return size();
    const uint32_t n = size();
    uint32_t step = 1;
    while (step * 2 <= n) step *= 2;
    uint32_t pos = 0;
    // Binary lifting: pos ends as the largest prefix holding fewer than k live slots, so 1-based
    // index pos + 1, which is 0-based slot pos, is the k-th live slot. Example with alive =
    // [1,0,1] and k = 2: tree_[2] = 1 < 2 moves pos to 2 with k = 1; tree_[3] = 1 is not < 1; the
    // result is 2.
    for (; step > 0; step /= 2) {
        if (pos + step <= n && tree_[pos + step] < k) {
            pos += step;
            k -= tree_[pos];
        }
    }
    return pos;   // 0-based slot of the (pos + 1)-th index
}

void LiveIndex::Clear()
{
    // Index 0 of the Fenwick array is never used; keeping it keeps the array 1-based.
    tree_.assign(1, 0);
    alive_.clear();
    live_ = 0;
}

// --- ReportTree ---

namespace {
// FNV-1a, fed in pieces so a text is hashed without joining its folder and its rest.
constexpr uint64_t kHashStart = 14695981039346656037ull;
uint64_t HashMore(uint64_t h, std::string_view bytes)
{
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}
// The high half is folded into the low half so that all 64 bits count toward the 32-bit hash.
uint32_t Fold(uint64_t h) { return uint32_t(h ^ (h >> 32)); }
// FNV is fed byte by byte, so this equals TextHash of a node holding the same text split into
// folder and rest.
uint32_t HashOf(std::string_view bytes) { return Fold(HashMore(kHashStart, bytes)); }

} // namespace

void ReportTree::HashedIds::Insert(uint32_t hash, EntryId id)
{
    // Up to seven eighths full: a look-up compares 32-bit hashes along a short run of slots.
    if ((used_ + 1) * 8 > slots_.size() * 7) {
        std::vector<uint64_t> old(slots_.size() ? slots_.size() * 2 : 1024, 0);
        old.swap(slots_);
        used_ = 0;
        for (uint64_t slot : old)
            if (slot) Insert(uint32_t(slot >> 32), EntryId(uint32_t(slot) - 1));
    }
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i]) i = (i + 1) & mask;
    // The id is stored plus one, so a zero word can mark a free slot.
    slots_[i] = uint64_t(hash) << 32 | (uint64_t(id) + 1);
    ++used_;
}

template <class Match>
EntryId ReportTree::HashedIds::First(uint32_t hash, Match matches) const
{
    if (slots_.empty()) return kNoEntry;
    const size_t mask = slots_.size() - 1;
    EntryId best = kNoEntry;
    // Nothing is ever taken out, so a probe run stays unbroken up to a free slot. The whole run is
    // scanned because stale slots of the same hash can sit before the live one.
    for (size_t i = hash & mask; slots_[i]; i = (i + 1) & mask) {
        if (uint32_t(slots_[i] >> 32) != hash) continue;
        const EntryId id = EntryId(uint32_t(slots_[i]) - 1);
        // Ids grow with insertion, so the least id that matches is the earliest inserted match.
        if (id < best && matches(id)) best = id;
    }
    return best;
}

void ReportTree::HashedIds::Clear()
{
    // Frees the storage; the next Insert starts again at 1024 slots.
    slots_ = {};
    used_ = 0;
}

ReportTree::Piece ReportTree::Store(std::string_view bytes)
{
    constexpr uint32_t kBlock = 1u << kBlockBits;
    // An empty string is stored as a zero-length Piece, which View turns back into an empty view.
    if (bytes.empty()) return {};
    // Anything longer than one block (2^18 bytes) is kept whole in large_, with the top bit of its
    // length as the flag.
    if (bytes.size() > kBlock) {
        large_.emplace_back(bytes);
        return {uint32_t(large_.size() - 1), uint32_t(bytes.size()) | kLarge};
    }
    // A string never spans two blocks; whatever is left at the end of the last block stays unused.
    if (arena_.empty() || kBlock - arenaUsed_ < bytes.size()) {
        // The block number must fit in the upper 32 − kBlockBits bits of `at`, which allows 16384
        // blocks.
        if (arena_.size() >= (size_t(1) << (32 - kBlockBits))) throw std::length_error("report texts too long");
        arena_.push_back(std::make_unique<char[]>(kBlock));
        arenaUsed_ = 0;
    }
    // Example: block 2 at offset 100 gives at = (2 << 18) | 100 = 524388.
    const Piece piece{uint32_t(arena_.size() - 1) << kBlockBits | arenaUsed_, uint32_t(bytes.size())};
    std::copy(bytes.begin(), bytes.end(), arena_.back().get() + arenaUsed_);
    arenaUsed_ += uint32_t(bytes.size());
    return piece;
}

std::string_view ReportTree::View(Piece piece) const
{
    if (piece.length == 0) return {};
    if (piece.length & kLarge) return large_[piece.at];
    return {arena_[piece.at >> kBlockBits].get() + (piece.at & ((1u << kBlockBits) - 1)), piece.length};
}

void ReportTree::StoreText(Node& node, std::string_view text)
{
    // Example: "C:\a\b.txt" splits into the folder "C:\a\" and the rest "b.txt"; a text without a
    // backslash is stored whole as the rest.
    const size_t cut = text.rfind('\\');
    if (cut == std::string_view::npos) {
        node.folder = kNoFolder;
        node.rest = Store(text);
        return;
    }
    const std::string_view folder = text.substr(0, cut + 1);
    auto it = folderIds_.find(folder);
    if (it == folderIds_.end()) {
        folders_.emplace_back(folder);
        // The map key is a view into the deque's own copy, not into the caller's text, so it
        // outlives this call.
        it = folderIds_.emplace(folders_.back(), uint32_t(folders_.size() - 1)).first;
    }
    node.folder = it->second;
    node.rest = Store(text.substr(cut + 1));
}

std::string ReportTree::TextOf(const Node& node) const
{
    const std::string_view rest = View(node.rest);
    if (node.folder == kNoFolder) return std::string(rest);
    const std::string& folder = folders_[node.folder];
    std::string text;
    text.reserve(folder.size() + rest.size());
    text.append(folder).append(rest);
    return text;
}

uint32_t ReportTree::TextHash(const Node& node) const
{
    uint64_t h = kHashStart;
    if (node.folder != kNoFolder) h = HashMore(h, folders_[node.folder]);
    return Fold(HashMore(h, View(node.rest)));
}

bool ReportTree::TextIs(const Node& node, std::string_view text) const
{
    std::string_view folder;
    if (node.folder != kNoFolder) folder = folders_[node.folder];
    const std::string_view rest = View(node.rest);
    // Compares the two parts in place, without joining them into one string.
    return text.size() == folder.size() + rest.size() && text.substr(0, folder.size()) == folder &&
           text.substr(folder.size()) == rest;
}

EntryId ReportTree::FindLiveKey(std::string_view key, uint32_t hash) const
{
    // Stale slots left by a removal or by SetKey are skipped by the liveness check and the byte
    // comparison.
    return keys_.First(hash, [&](EntryId id) { return order_.IsLive(id) && View(nodes_[id].key) == key; });
}

ReportEntry ReportTree::operator[](EntryId id) const
{
    // A removed id is still below the size, so it yields an entry with an empty key and text
    // rather than throwing.
    if (id >= nodes_.size()) throw std::out_of_range("report entry does not exist");
    const Node& node = nodes_[id];
    ReportEntry entry;
    entry.key = std::string(View(node.key));
    entry.text = TextOf(node);
    entry.data = node.data;
    entry.found = node.found;
    entry.parent = node.parent;
    entry.anchor = node.anchor;
    entry.picture = node.picture;
    entry.selectedPicture = node.selectedPicture;
    entry.expanded = node.expanded;
    return entry;
}

std::string_view ReportTree::KeyOf(EntryId id) const
{
    if (id >= nodes_.size()) throw std::out_of_range("report entry does not exist");
    return View(nodes_[id].key);
}

ReportTree::ChildList& ReportTree::ChildrenOf(EntryId parent)
{
    if (parent == kNoEntry) return top_;
    if (parent >= nodes_.size()) throw std::out_of_range("report entry does not exist");
    Node& node = nodes_[parent];
    // A child list is made on first use. Add calls this for every parent, even one that ends up
    // keeping no children.
    if (node.children == kNoChildren) {
        node.children = uint32_t(childLists_.size());
        childLists_.emplace_back();
    }
    return childLists_[node.children];
}

const ReportTree::ChildList& ReportTree::ChildrenOf(EntryId parent) const
{
    static const ChildList none;
    if (parent == kNoEntry) return top_;
    if (parent >= nodes_.size()) throw std::out_of_range("report entry does not exist");
    const Node& node = nodes_[parent];
    return node.children == kNoChildren ? none : childLists_[node.children];
}

ReportTree::Node& ReportTree::LiveNode(EntryId id)
{
    if (!order_.IsLive(id)) throw std::out_of_range("report entry does not exist");
    return nodes_[id];
}

EntryId ReportTree::Add(EntryId parent, std::string key, std::string text, int16_t picture, int16_t selectedPicture)
{
    // Throws std::out_of_range for a dead parent before anything is changed or announced.
    if (parent != kNoEntry) LiveNode(parent);
    const uint32_t keyHash = HashOf(key);
    // The duplicate check comes before any notification or change, so a refused key leaves the
    // tree and the view untouched.
    if (FindLiveKey(key, keyHash) != kNoEntry) throw std::invalid_argument("Key is not unique in collection: " + key);

    if (lockDepth_)
        StructureChanging();
    else if (observer_)
        observer_->AboutToAdd(parent, int(ChildrenOf(parent).live.LiveCount()));

    cursorId_ = kNoEntry;
    // The new id equals the next slot of order_, which keeps id and insertion slot the same.
    const EntryId id = EntryId(nodes_.size());
    ChildList& siblings = ChildrenOf(parent);
    nodes_.push_back(Node{});
    Node& node = nodes_[id];
    node.key = Store(key);
    StoreText(node, text);
    node.picture = picture;
    node.selectedPicture = selectedPicture;
    node.parent = parent;
    node.childSlot = uint32_t(siblings.ids.size());
    order_.Append(true);
    siblings.ids.push_back(id);
    siblings.live.Append(true);
    keys_.Insert(keyHash, id);
    // The text table is updated only once FindText has built it.
    if (textsIndexed_) texts_.Insert(TextHash(node), id);

    if (!lockDepth_ && observer_) observer_->Added(id);
    return id;
}

void ReportTree::RemoveOne(EntryId id)
{
    cursorId_ = kNoEntry;
    Node& node = nodes_[id];
    if (node.children != kNoChildren) {
        // By index: the list is looked up again after each removal below.
        for (size_t i = 0; i < childLists_[node.children].ids.size(); ++i) {
            const EntryId child = childLists_[node.children].ids[i];
            if (order_.IsLive(child)) RemoveOne(child);
        }
        // The emptied list keeps its place in childLists_, and the node still points at it.
        childLists_[node.children] = ChildList();
    }
    // Both the parent's row index and the position index forget the entry, so later rows and
    // positions shift down by one.
    ChildrenOf(node.parent).live.Kill(node.childSlot);
    order_.Kill(id);
    // Its bytes stay in the arena until the tree is cleared; the look-ups skip it.
    node.key = {};
    node.rest = {};
    node.folder = kNoFolder;
}

void ReportTree::Remove(EntryId id)
{
    // Throws for a dead id before the observer hears anything.
    LiveNode(id);
    if (lockDepth_)
        StructureChanging();
    else if (observer_)
        observer_->AboutToRemove(id);
    RemoveOne(id);
    if (!lockDepth_ && observer_) observer_->Removed(id);
}

void ReportTree::StructureChanging()
{
    if (lockDepth_) {
        // Only the first structural change of a batch announces AboutToReset; UnlockUpdates sends
        // the matching Reset.
        if (!structureChangedWhileLocked_ && observer_) observer_->AboutToReset();
        structureChangedWhileLocked_ = true;
    } else if (observer_) {
        observer_->AboutToReset();
    }
}

void ReportTree::Clear()
{
    // Inside a batch this only sets the flag, so the Reset waits for the unlock; outside a batch
    // AboutToReset goes now and Reset at the end.
    StructureChanging();
    cursorId_ = kNoEntry;
    nodes_.clear();
    childLists_ = {};
    order_.Clear();
    top_ = ChildList();
    keys_.Clear();
    texts_.Clear();
    textsIndexed_ = false;
    // Only here do the arena blocks of removed or renamed entries get freed.
    arena_.clear();
    arenaUsed_ = 0;
    large_.clear();
    folderIds_.clear();
    folders_.clear();
    if (!lockDepth_ && observer_) observer_->Reset();
}

EntryId ReportTree::AtPosition(int32_t position) const
{
    if (position < 1 || position > Count()) return kNoEntry;
    if (cursorId_ != kNoEntry && position == cursorPosition_) return cursorId_;
    // Stepping to the next position walks forward past dead ids with NextAfter instead of
    // searching the Fenwick tree.
    const EntryId id =
        (cursorId_ != kNoEntry && position == cursorPosition_ + 1) ? NextAfter(cursorId_) : order_.Select(uint32_t(position));
    cursorPosition_ = position;
    cursorId_ = id;
    return id;
}

int32_t ReportTree::PositionOf(EntryId id) const
{
    if (!order_.IsLive(id)) return 0;
    // The id equals its slot, so the live count up to and including it is its 1-based position.
    return int32_t(order_.Rank(id));
}

EntryId ReportTree::NextAfter(EntryId id) const
{
    // kNoEntry starts the scan at id 0; removed ids are stepped over one by one.
    for (EntryId next = id == kNoEntry ? 0 : id + 1; next < order_.size(); ++next)
        if (order_.IsLive(next)) return next;
    return kNoEntry;
}

EntryId ReportTree::FindKey(std::string_view key) const
{
    return FindLiveKey(key, HashOf(key));
}

EntryId ReportTree::FindText(std::string_view text) const
{
    if (!textsIndexed_) {
        // The table is built on demand from all live entries; from then on Add and SetText keep it
        // current.
        for (EntryId id = First(); id != kNoEntry; id = NextAfter(id)) texts_.Insert(TextHash(nodes_[id]), id);
        textsIndexed_ = true;
    }
    return texts_.First(HashOf(text), [&](EntryId id) { return order_.IsLive(id) && TextIs(nodes_[id], text); });
}

void ReportTree::NotifyChanged(EntryId id)
{
    if (lockDepth_)
        contentChangedWhileLocked_ = true;
    else if (observer_)
        observer_->Changed(id);
}

void ReportTree::SetKey(EntryId id, std::string key)
{
    Node& node = LiveNode(id);
    // Without this, an unchanged key would find its own entry and be refused as a duplicate.
    if (View(node.key) == key) return;
    const uint32_t hash = HashOf(key);
    if (FindLiveKey(key, hash) != kNoEntry) throw std::invalid_argument("Key is not unique in collection: " + key);
    // The old key's bytes and hash slot remain; look-ups skip them because the key comparison
    // fails.
    node.key = Store(key);
    keys_.Insert(hash, id);
    NotifyChanged(id);
}

void ReportTree::SetText(EntryId id, std::string text)
{
    Node& node = LiveNode(id);
    // There is no check for equal text: the text is stored again and a change is reported each
    // time.
    StoreText(node, text);
    if (textsIndexed_) texts_.Insert(TextHash(node), id);
    NotifyChanged(id);
}

void ReportTree::SetPicture(EntryId id, int16_t picture)
{
    LiveNode(id).picture = picture;
    NotifyChanged(id);
}

void ReportTree::SetSelectedPicture(EntryId id, int16_t picture)
{
    LiveNode(id).selectedPicture = picture;
    NotifyChanged(id);
}

void ReportTree::SetData(EntryId id, int64_t data)
{
    LiveNode(id).data = data;
    NotifyChanged(id);
}

void ReportTree::SetFound(EntryId id, uint32_t anchor, platform::FileId found)
{
    Node& node = LiveNode(id);
    node.anchor = anchor;
    node.found = found;
}

void ReportTree::SetExpanded(EntryId id, bool expanded)
{
    Node& node = LiveNode(id);
    // Setting the current state again reports nothing.
    if (node.expanded == expanded) return;
    node.expanded = expanded;
    NotifyChanged(id);
}

void ReportTree::EnsureVisible(EntryId id)
{
    // Every ancestor up to the top is expanded, and each one that changes reports on its own.
    for (EntryId up = LiveNode(id).parent; up != kNoEntry; up = nodes_[up].parent) SetExpanded(up, true);
}

int ReportTree::ChildCount(EntryId parent) const
{
    if (parent != kNoEntry && !order_.IsLive(parent)) return 0;
    return int(ChildrenOf(parent).live.LiveCount());
}

EntryId ReportTree::Child(EntryId parent, int row) const
{
    if (parent != kNoEntry && !order_.IsLive(parent)) return kNoEntry;
    const ChildList& list = ChildrenOf(parent);
    if (row < 0 || uint32_t(row) >= list.live.LiveCount()) return kNoEntry;
    // Row r is the (r + 1)-th live slot among the parent's child slots.
    return list.ids[list.live.Select(uint32_t(row) + 1)];
}

int ReportTree::RowOf(EntryId id) const
{
    if (!order_.IsLive(id)) return -1;
    const Node& node = nodes_[id];
    // Example: child slots [live, dead, live] give the third child a rank of 2, so it sits on row
    // 1.
    return int(ChildrenOf(node.parent).live.Rank(node.childSlot)) - 1;
}

std::vector<EntryId> ReportTree::Children(EntryId parent) const
{
    std::vector<EntryId> out;
    if (parent != kNoEntry && !order_.IsLive(parent)) return out;
    const ChildList& list = ChildrenOf(parent);
    out.reserve(list.live.LiveCount());
    for (uint32_t slot = 0; slot < list.ids.size(); ++slot)
        if (list.live.IsLive(slot)) out.push_back(list.ids[slot]);
    return out;
}

void ReportTree::LockUpdates()
{
    ++lockDepth_;
}

void ReportTree::UnlockUpdates()
{
    // An unlock with no matching lock is ignored; only the outermost unlock below reports
    // anything.
    if (lockDepth_ == 0) return;
    if (--lockDepth_ > 0) return;
    const bool structure = structureChangedWhileLocked_, content = contentChangedWhileLocked_;
    // The flags are cleared before the observer runs, and they are cleared even when there is no
    // observer.
    structureChangedWhileLocked_ = contentChangedWhileLocked_ = false;
    if (!observer_) return;
    // A structural change wins, since a Reset also covers any content changes.
    if (structure)
        observer_->Reset();
    else if (content)
        observer_->ContentChanged();
}

void ReportTree::SetShown(bool shown)
{
    // The observer hears only about an actual change.
    if (shown_ == shown) return;
    shown_ = shown;
    if (observer_) observer_->ShownChanged(shown);
}

} // namespace vl::report
