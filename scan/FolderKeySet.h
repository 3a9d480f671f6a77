#pragma once
// The folders a walk has listed, by device and inode, in one flat table: a whole disk has
// hundreds of thousands of folders, and a node-based set costs about three times the 16 bytes
// of a key for each.

#include <cstdint>
#include <vector>

namespace vl::scan {

class FolderKeySet {
public:
    // False when the folder was already in the set.
    bool Insert(uint64_t device, uint64_t inode)
    {
        if (device == 0 && inode == 0) {   // the empty slot's own value, kept aside
            const bool fresh = !hasZero_;
            hasZero_ = true;
            return fresh;
        }
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        if (!Place(slots_, Key{device, inode})) return false;
        ++count_;
        return true;
    }
    void Clear()
    {
        slots_.clear();
        slots_.shrink_to_fit();
        count_ = 0;
        hasZero_ = false;
    }

private:
    struct Key {
        uint64_t device = 0, inode = 0;
    };
    static bool Place(std::vector<Key>& table, Key key)
    {
        const size_t mask = table.size() - 1;
        for (size_t i = size_t((key.device * 0x9E3779B97F4A7C15ull) ^ (key.inode * 0xC2B2AE3D27D4EB4Full)) & mask;;
             i = (i + 1) & mask) {
            Key& slot = table[i];
            if (slot.device == 0 && slot.inode == 0) {
                slot = key;
                return true;
            }
            if (slot.device == key.device && slot.inode == key.inode) return false;
        }
    }
    void Grow()
    {
        std::vector<Key> bigger(slots_.empty() ? 64 : slots_.size() * 2);
        for (const Key& key : slots_)
            if (key.device != 0 || key.inode != 0) Place(bigger, key);
        slots_.swap(bigger);
    }

    std::vector<Key> slots_;
    size_t count_ = 0;
    bool hasZero_ = false;
};

} // namespace vl::scan
