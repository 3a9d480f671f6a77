#include "report/ReportTree.h"

#include <algorithm>
#include <stdexcept>

namespace vl::report {

namespace {
uint32_t LowBit(uint32_t i) { return i & (~i + 1); }
} // namespace

// --- LiveIndex ---

uint32_t LiveIndex::Prefix(uint32_t n) const
{
    uint32_t sum = 0;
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
    if (!IsLive(slot)) return;
    alive_[slot] = false;
    --live_;
    for (uint32_t i = slot + 1; i < tree_.size(); i += LowBit(i)) --tree_[i];
}

uint32_t LiveIndex::Rank(uint32_t slot) const
{
    return Prefix(std::min<uint32_t>(slot + 1, size()));
}

uint32_t LiveIndex::Select(uint32_t k) const
{
    if (k == 0 || k > live_) return size();
    const uint32_t n = size();
    uint32_t step = 1;
    while (step * 2 <= n) step *= 2;
    uint32_t pos = 0;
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
    tree_.assign(1, 0);
    alive_.clear();
    live_ = 0;
}

// --- ReportTree ---

ReportTree::ChildList& ReportTree::ChildrenOf(EntryId parent)
{
    if (parent == kNoEntry) return top_;
    auto& children = nodes_.at(parent).children;
    if (!children) children = std::make_unique<ChildList>();
    return *children;
}

const ReportTree::ChildList& ReportTree::ChildrenOf(EntryId parent) const
{
    static const ChildList none;
    if (parent == kNoEntry) return top_;
    const auto& children = nodes_.at(parent).children;
    return children ? *children : none;
}

ReportTree::Node& ReportTree::LiveNode(EntryId id)
{
    if (!order_.IsLive(id)) throw std::out_of_range("report entry does not exist");
    return nodes_[id];
}

EntryId ReportTree::Add(EntryId parent, std::string key, std::string text, int16_t picture, int16_t selectedPicture)
{
    if (parent != kNoEntry) LiveNode(parent);
    if (keys_.count(key)) throw std::invalid_argument("Key is not unique in collection: " + key);

    if (lockDepth_)
        StructureChanging();
    else if (observer_)
        observer_->AboutToAdd(parent, int(ChildrenOf(parent).live.LiveCount()));

    cursorId_ = kNoEntry;
    const EntryId id = EntryId(nodes_.size());
    Node node;
    node.entry.key = std::move(key);
    node.entry.text = std::move(text);
    node.entry.picture = picture;
    node.entry.selectedPicture = selectedPicture;
    node.entry.parent = parent;
    node.childSlot = uint32_t(ChildrenOf(parent).ids.size());
    nodes_.push_back(std::move(node));
    order_.Append(true);
    // Taken only now: the push may have moved the parent's node.
    ChildList& siblings = ChildrenOf(parent);
    siblings.ids.push_back(id);
    siblings.live.Append(true);
    keys_.emplace(nodes_[id].entry.key, id);
    IndexText(id);

    if (!lockDepth_ && observer_) observer_->Added(id);
    return id;
}

void ReportTree::IndexText(EntryId id)
{
    // Ids grow with insertion order, so each list stays sorted and its front is the first.
    texts_[nodes_[id].entry.text].push_back(id);
}

void ReportTree::UnindexText(EntryId id)
{
    auto it = texts_.find(nodes_[id].entry.text);
    if (it == texts_.end()) return;
    auto& ids = it->second;
    ids.erase(std::lower_bound(ids.begin(), ids.end(), id));
    if (ids.empty()) texts_.erase(it);
}

void ReportTree::RemoveOne(EntryId id)
{
    cursorId_ = kNoEntry;
    Node& node = nodes_[id];
    if (node.children)
        for (EntryId child : node.children->ids)
            if (order_.IsLive(child)) RemoveOne(child);
    keys_.erase(node.entry.key);
    UnindexText(id);
    ChildrenOf(node.entry.parent).live.Kill(node.childSlot);
    order_.Kill(id);
    // The strings of a removed entry are of no further use.
    node.entry.key = std::string();
    node.entry.text = std::string();
    node.children.reset();
}

void ReportTree::Remove(EntryId id)
{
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
        if (!structureChangedWhileLocked_ && observer_) observer_->AboutToReset();
        structureChangedWhileLocked_ = true;
    } else if (observer_) {
        observer_->AboutToReset();
    }
}

void ReportTree::Clear()
{
    StructureChanging();
    cursorId_ = kNoEntry;
    nodes_.clear();
    order_.Clear();
    top_ = ChildList();
    keys_.clear();
    texts_.clear();
    if (!lockDepth_ && observer_) observer_->Reset();
}

EntryId ReportTree::AtPosition(int32_t position) const
{
    if (position < 1 || position > Count()) return kNoEntry;
    if (cursorId_ != kNoEntry && position == cursorPosition_) return cursorId_;
    const EntryId id =
        (cursorId_ != kNoEntry && position == cursorPosition_ + 1) ? NextAfter(cursorId_) : order_.Select(uint32_t(position));
    cursorPosition_ = position;
    cursorId_ = id;
    return id;
}

int32_t ReportTree::PositionOf(EntryId id) const
{
    if (!order_.IsLive(id)) return 0;
    return int32_t(order_.Rank(id));
}

EntryId ReportTree::NextAfter(EntryId id) const
{
    for (EntryId next = id == kNoEntry ? 0 : id + 1; next < order_.size(); ++next)
        if (order_.IsLive(next)) return next;
    return kNoEntry;
}

EntryId ReportTree::FindKey(std::string_view key) const
{
    const auto it = keys_.find(std::string(key));
    return it == keys_.end() ? kNoEntry : it->second;
}

EntryId ReportTree::FindText(std::string_view text) const
{
    const auto it = texts_.find(std::string(text));
    return it == texts_.end() ? kNoEntry : it->second.front();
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
    if (node.entry.key == key) return;
    if (keys_.count(key)) throw std::invalid_argument("Key is not unique in collection: " + key);
    keys_.erase(node.entry.key);
    node.entry.key = std::move(key);
    keys_.emplace(node.entry.key, id);
    NotifyChanged(id);
}

void ReportTree::SetText(EntryId id, std::string text)
{
    Node& node = LiveNode(id);
    UnindexText(id);
    node.entry.text = std::move(text);
    // Re-inserted in id order: an entry renamed later may now be the first of its text.
    auto& ids = texts_[node.entry.text];
    ids.insert(std::lower_bound(ids.begin(), ids.end(), id), id);
    NotifyChanged(id);
}

void ReportTree::SetPicture(EntryId id, int16_t picture)
{
    LiveNode(id).entry.picture = picture;
    NotifyChanged(id);
}

void ReportTree::SetSelectedPicture(EntryId id, int16_t picture)
{
    LiveNode(id).entry.selectedPicture = picture;
    NotifyChanged(id);
}

void ReportTree::SetData(EntryId id, int64_t data)
{
    LiveNode(id).entry.data = data;
    NotifyChanged(id);
}

void ReportTree::SetFound(EntryId id, uint32_t anchor, platform::FileId found)
{
    Node& node = LiveNode(id);
    node.entry.anchor = anchor;
    node.entry.found = found;
}

void ReportTree::SetExpanded(EntryId id, bool expanded)
{
    Node& node = LiveNode(id);
    if (node.entry.expanded == expanded) return;
    node.entry.expanded = expanded;
    NotifyChanged(id);
}

void ReportTree::EnsureVisible(EntryId id)
{
    for (EntryId up = LiveNode(id).entry.parent; up != kNoEntry; up = nodes_[up].entry.parent) SetExpanded(up, true);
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
    return list.ids[list.live.Select(uint32_t(row) + 1)];
}

int ReportTree::RowOf(EntryId id) const
{
    if (!order_.IsLive(id)) return -1;
    const Node& node = nodes_[id];
    return int(ChildrenOf(node.entry.parent).live.Rank(node.childSlot)) - 1;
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
    if (lockDepth_ == 0) return;
    if (--lockDepth_ > 0) return;
    const bool structure = structureChangedWhileLocked_, content = contentChangedWhileLocked_;
    structureChangedWhileLocked_ = contentChangedWhileLocked_ = false;
    if (!observer_) return;
    if (structure)
        observer_->Reset();
    else if (content)
        observer_->ContentChanged();
}

void ReportTree::SetShown(bool shown)
{
    if (shown_ == shown) return;
    shown_ = shown;
    if (observer_) observer_->ShownChanged(shown);
}

} // namespace vl::report
