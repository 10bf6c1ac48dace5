/*
 * A cursor over a table text and the small readers built on it. Each take function either consumes
 * a whole token, advancing `at` and counting line feeds, or leaves the cursor as it was and
 * returns false. Callers chain them and call refuse at the first failure, so the error carries the
 * line where reading stopped; next_bytes quotes what stood there.
 */
#include "tables/table_text.h"

#include <cstdio>

// Matches from a local position and writes `at` and `line` back only once the whole of `expected`
// matched. Before each expected line feed, a carriage return in the text is skipped, so a blank, a
// backslash, CR and LF still match table_continuation.
bool take(TableText& text, std::string_view expected) {
    std::size_t at = text.at;
    std::size_t lines = 0;
    for (const char c : expected) {
        if (c == '\n') {
            if (at < text.text.size() && text.text[at] == '\r') ++at;
            ++lines;
        }
        if (at >= text.text.size() || text.text[at] != c) return false;
        ++at;
    }
    text.at = at;
    text.line += lines;
    return true;
}

bool looks_at(const TableText& text, std::string_view expected) {
    TableText copy = text;
    return take(copy, expected);
}

bool take_decimal(TableText& text, std::uint32_t& value, std::size_t digits) {
    const std::string_view rest = text.text.substr(text.at);
    std::size_t count = 0;
    std::uint32_t number = 0;
    // Reads up to one digit past the limit, so an over-long number is refused rather than cut
    // short: with digits 3, "1234" gives count 4 and fails. "07" fails for its leading zero, while
    // "0" is taken.
    while (count < rest.size() && count <= digits && rest[count] >= '0' && rest[count] <= '9') {
        number = number * 10 + static_cast<std::uint32_t>(rest[count] - '0');
        ++count;
    }
    if (count == 0 || count > digits || (count > 1 && rest[0] == '0')) return false;
    value = number;
    text.at += count;
    return true;
}

bool take_hex_item(TableText& text, std::uint8_t& value) {
    const std::string_view rest = text.text.substr(text.at);
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    // All five bytes must be present. Upper-case digits or any other byte fail without moving the
    // cursor, and "0xa5," gives 10 x 16 + 5 = 165.
    if (rest.size() < 5 || rest[0] != '0' || rest[1] != 'x' || rest[4] != ',') return false;
    const int high = digit(rest[2]);
    const int low = digit(rest[3]);
    if (high < 0 || low < 0) return false;
    value = static_cast<std::uint8_t>(high * 16 + low);
    text.at += 5;
    return true;
}

std::string next_bytes(const TableText& text) {
    // substr stops at the end of the text, so fewer than 12 bytes are quoted near it.
    const std::string_view rest = text.text.substr(text.at, 12);
    if (rest.empty()) return "the end of the text";
    std::string quoted = "\"";
    for (const char c : rest) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 32 || byte == 127) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

bool refuse(const TableText& text, TableError& error, std::string reason) {
    error.line = text.line;
    error.reason = std::move(reason);
    return false;
}
