#include "allocation_watch.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

std::size_t largest_request = 0;
std::size_t refuse_from = std::numeric_limits<std::size_t>::max();

}  // namespace

namespace test {

AllocationWatch::AllocationWatch(std::size_t refuse_at_or_above) {
    largest_request = 0;
    refuse_from = refuse_at_or_above;
}

AllocationWatch::~AllocationWatch() {
    refuse_from = std::numeric_limits<std::size_t>::max();
}

std::size_t largest_allocation() {
    return largest_request;
}

}  // namespace test

void* operator new(std::size_t size) {
    if (size >= refuse_from) {
        throw std::bad_alloc();
    }
    largest_request = std::max(largest_request, size);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
