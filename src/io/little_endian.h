// Numbers stored lowest byte first, as the BFF and BMP headers store them,
// whatever the host's byte order.
#pragma once

#include <cstdint>
#include <span>

// The number in `bytes` (at most 4 of them), first byte least significant.
constexpr std::uint32_t read_le(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

// Stores `value` in `bytes`, first byte least significant; higher bits that
// do not fit are dropped.
constexpr void write_le(std::uint32_t value, std::span<std::uint8_t> bytes) {
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(value & 0xffu);
        value >>= 8;
    }
}
