// Watching the test program's allocations. allocation_watch.cpp replaces the
// global operator new and delete for the whole test program; the replacement
// keeps count of the bytes held and otherwise only calls malloc and free,
// unless a test arms it with an AllocationWatch: it then records the largest
// request and the most bytes held at once, and can refuse requests from a
// given size on, as a machine out of memory would. Only what goes through
// operator new is seen: C libraries (libpng, zlib, FreeType) call malloc.
#pragma once

#include <cstddef>
#include <limits>

namespace test {

// Arms the watch for its lifetime. Assertions belong after it ends, so that
// the test framework's own allocations are neither counted nor refused.
class AllocationWatch {
public:
    explicit AllocationWatch(std::size_t refuse_at_or_above = std::numeric_limits<std::size_t>::max());
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
};

// The largest request since the last AllocationWatch was armed.
std::size_t largest_allocation();

// The most bytes held at once while the last AllocationWatch was armed,
// beyond those held when it was armed.
std::size_t peak_allocation();

}  // namespace test
