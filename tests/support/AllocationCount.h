#pragma once
// Counts the bytes a piece of code allocates through operator new, so a test can hold a reader
// to memory (and with it work) in proportion to its input without timing anything. The test
// program built with AllocationCount.cpp replaces the global operator new; counting is off
// except inside CountAllocations.

#include <cstddef>
#include <functional>

namespace vl::test {

// The bytes `work` asked operator new for, freed or not.
size_t CountAllocations(const std::function<void()>& work);

} // namespace vl::test
