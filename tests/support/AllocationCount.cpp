/*
 * Replaces the global operator new and delete for the test program. New adds each request's size
 * to a counter only while CountAllocations runs its work; delete just frees.
 */
#include "support/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<size_t> counted{0};

} // namespace

void* operator new(size_t size)
{
    if (counting.load(std::memory_order_relaxed)) counted.fetch_add(size, std::memory_order_relaxed);
    // A zero-byte request asks malloc for one byte, so a null from malloc(0) never throws.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace vl::test {

size_t CountAllocations(const std::function<void()>& work)
{
    counted = 0;
    counting = true;
    work();
    counting = false;
    return counted;
}

} // namespace vl::test
