#include "allocation_watch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::size_t largest_request = 0;
std::size_t refuse_from = std::numeric_limits<std::size_t>::max();
bool watching = false;

// The bytes held through operator new, and the most held while watching.
// Other threads of the test program (a child's output being read) allocate
// too.
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> held_at_arming{0};
std::atomic<std::size_t> most_held{0};

// Each block carries its size in front of it, so that delete knows what it
// gives back; the front keeps the block aligned as malloc's are.
constexpr std::size_t front = alignof(std::max_align_t);

}  // namespace

namespace test {

AllocationWatch::AllocationWatch(std::size_t refuse_at_or_above) {
    largest_request = 0;
    refuse_from = refuse_at_or_above;
    held_at_arming = held.load();
    most_held = held.load();
    watching = true;
}

AllocationWatch::~AllocationWatch() {
    refuse_from = std::numeric_limits<std::size_t>::max();
    watching = false;
}

std::size_t largest_allocation() {
    return largest_request;
}

std::size_t peak_allocation() {
    return most_held.load() - held_at_arming.load();
}

}  // namespace test

void* operator new(std::size_t size) {
    if (size >= refuse_from) {
        throw std::bad_alloc();
    }
    largest_request = std::max(largest_request, size);
    if (size > std::numeric_limits<std::size_t>::max() - front) throw std::bad_alloc();
    auto* block = static_cast<unsigned char*>(std::malloc(size + front));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t now = held.fetch_add(size) + size;
    if (watching) {
        std::size_t most = most_held.load();
        while (now > most && !most_held.compare_exchange_weak(most, now)) {
        }
    }
    return block + front;
}

void operator delete(void* memory) noexcept {
    if (memory == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(memory) - front;
    held.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}
