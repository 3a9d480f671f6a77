#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace vl::scan {

// Growable storage in fixed blocks: no reallocation copies, so the peak memory of a big walk
// stays at what the entries need.
template <class T, size_t kBlock = 65536>
class BlockArray {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return blocks_[i / kBlock][i % kBlock]; }
    const T& operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    void push_back(const T& value)
    {
        if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique<T[]>(kBlock));
        (*this)[size_++] = value;
    }
    void pop_back() { --size_; }
    void clear()
    {
        blocks_.clear();
        blocks_.shrink_to_fit();
        size_ = 0;
    }
    size_t BytesReserved() const { return blocks_.size() * kBlock * sizeof(T); }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
};

} // namespace vl::scan
