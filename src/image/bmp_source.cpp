#include "image/bmp_source.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "memory_advice.h"

namespace {

// The step in which a source of unknown length is read, so that a header
// claiming gigabytes costs at most this much before the data runs out.
constexpr std::size_t unknown_length_chunk = std::size_t{1} << 20;

// Positions as 64-bit numbers: `long` is 32 bits on Windows, too short for a
// file of 2 GiB or more.
#ifdef _WIN32
std::int64_t tell(std::FILE* file) {
    return _ftelli64(file);
}
int seek(std::FILE* file, std::int64_t offset, int origin) {
    return _fseeki64(file, offset, origin);
}
#else
std::int64_t tell(std::FILE* file) {
    return std::ftell(file);
}
int seek(std::FILE* file, std::int64_t offset, int origin) {
    return std::fseek(file, offset, origin);
}
#endif

std::optional<std::uint64_t> remaining_file_bytes(std::FILE* file) {
    // Pipes and terminals cannot seek; their length stays unknown.
    const std::int64_t start = tell(file);
    if (start < 0 || seek(file, 0, SEEK_END) != 0) {
        return std::nullopt;
    }
    const std::int64_t end = tell(file);
    if (seek(file, start, SEEK_SET) != 0 || end < start) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(end - start);
}

}  // namespace

BmpSource bmp_file_source(std::FILE* file) {
    BmpSource source;
    source.file = file;
    source.remaining = remaining_file_bytes(file);
    return source;
}

BmpSource bmp_memory_source(std::span<const std::uint8_t> bytes) {
    BmpSource source;
    source.memory = bytes;
    source.remaining = bytes.size();
    return source;
}

std::size_t bmp_source_read(BmpSource& source, std::span<std::uint8_t> into) {
    std::size_t count = 0;
    if (into.empty()) {
        return 0;
    }
    if (source.file != nullptr) {
        count = std::fread(into.data(), 1, into.size(), source.file);
    } else {
        count = std::min(into.size(), source.memory.size());
        std::copy_n(source.memory.begin(), count, into.begin());
        source.memory = source.memory.subspan(count);
    }
    if (source.remaining) {
        // A device may report a size of 0 and still deliver bytes; its
        // length is then unknown rather than negative.
        if (count > *source.remaining) {
            source.remaining.reset();
        } else {
            *source.remaining -= count;
        }
    }
    return count;
}

bool bmp_source_skip(BmpSource& source, std::uint64_t count) {
    if (source.remaining && *source.remaining < count) {
        return false;
    }
    std::array<std::uint8_t, 4096> discard{};
    while (count > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, discard.size()));
        if (bmp_source_read(source, std::span(discard).first(step)) != step) {
            return false;
        }
        count -= step;
    }
    return true;
}

bool bmp_source_read_buffer(BmpSource& source, std::vector<std::uint8_t>& buffer, std::size_t count) {
    buffer.clear();
    if (source.remaining) {
        if (*source.remaining < count) {
            return false;
        }
        // Large pages first, before any byte is written (see memory_advice.h).
        buffer.reserve(count);
        prefer_large_pages(buffer.data(), count);
        buffer.resize(count);
        return bmp_source_read(source, buffer) == count;
    }
    // Unknown length: grow with what actually arrives, so the allocation
    // stays within a small factor of the bytes the source delivered.
    while (buffer.size() < count) {
        const std::size_t filled = buffer.size();
        const std::size_t step = std::min(count - filled, std::max(filled, unknown_length_chunk));
        buffer.resize(filled + step);
        if (bmp_source_read(source, std::span(buffer).subspan(filled)) != step) {
            return false;
        }
    }
    return true;
}
