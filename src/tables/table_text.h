// The grammar both table formats share: the line continuation that ends every
// line of values, and, for reading the texts back, a cursor over the text that
// knows its line, for readers as strict as the formats are exact. A line ends with
// a line feed, or with a carriage return and a line feed (a table that went
// through a Windows editor); both count as the same line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What ends every line of a table's values but the last: a blank, a
// backslash and a line feed.
inline constexpr std::string_view table_continuation = " \\\n";

struct TableText {
    std::string_view text;
    std::size_t at = 0;    // the next byte to read
    std::size_t line = 1;  // the line `at` is on
};

// Why a table text was refused: the line where reading stopped, and what was
// wrong there.
struct TableError {
    std::size_t line = 0;
    std::string reason;
};

// Takes `expected` when the text goes on with it, a line feed in it matching
// either line end; otherwise takes nothing.
bool take(TableText& text, std::string_view expected);

// Whether the text goes on with `expected`, without taking it.
bool looks_at(const TableText& text, std::string_view expected);

// Takes a decimal number of at most `digits` digits, without sign or leading
// zero (a lone 0 is one).
bool take_decimal(TableText& text, std::uint32_t& value, std::size_t digits);

// Takes "0x", two lower-case hexadecimal digits and a comma.
bool take_hex_item(TableText& text, std::uint8_t& value);

// The next few bytes, as they would be quoted in a message (at most 12,
// control bytes escaped), or "the end of the text".
std::string next_bytes(const TableText& text);

// Refuses the table at the cursor's line: fills `error` and returns false.
bool refuse(const TableText& text, TableError& error, std::string reason);
