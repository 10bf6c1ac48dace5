// "0x00," to "0xff,": every byte of the font writers' texts as it is printed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Each entry is hex_item_size bytes of text padded to 8, so that a writer with
// room to spare can copy a whole entry in one move and advance by
// hex_item_size.
inline constexpr std::size_t hex_item_size = 5;
inline constexpr std::size_t hex_item_stride = 8;
inline constexpr std::array<std::array<char, hex_item_stride>, 256> hex_items = [] {
    constexpr char digits[] = "0123456789abcdef";
    std::array<std::array<char, hex_item_stride>, 256> items{};
    for (std::size_t value = 0; value < 256; ++value) {
        items[value] = {'0', 'x', digits[value >> 4], digits[value & 15], ','};
    }
    return items;
}();
