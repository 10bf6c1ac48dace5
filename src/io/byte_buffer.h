// A byte vector whose new elements are left uninitialised when it grows, for
// buffers that are filled straight away (a whole input file read into it):
// zeroing first would write every byte twice. Its large buffers ask for large
// pages before anything touches them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "io/memory_advice.h"

template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    // A whole file or a decoded picture of many megabytes is filled once,
    // page after page: with large pages that costs a page fault per 2 MiB
    // instead of one per 4 KiB.
    T* allocate(std::size_t count) {
        T* data = std::allocator<T>::allocate(count);
        if (count * sizeof(T) >= large_buffer_bytes) prefer_large_pages(data, count * sizeof(T));
        return data;
    }

    // resize() constructs new elements without arguments: default
    // initialisation, which for bytes does nothing.
    template <typename U>
    void construct(U* place) {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

using ByteBuffer = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;
