/*
 * Converts between UTF-16 and UTF-8 one code point at a time. utf8_from_utf16 joins surrogate
 * pairs and encodes every other unit as it stands. utf16_from_utf8 decodes each sequence and
 * checks its lead byte, continuation bytes and range. It then splits codes above U+FFFF back into
 * a pair.
 */
#include "io/utf16.h"

#include <cstdint>

namespace {

bool is_high_surrogate(std::uint32_t unit) {
    return unit >= 0xd800 && unit <= 0xdbff;
}
bool is_low_surrogate(std::uint32_t unit) {
    return unit >= 0xdc00 && unit <= 0xdfff;
}

void append_utf8(std::string& out, std::uint32_t code) {
    const auto byte = [&out](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xc0 | code >> 6);
        byte(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        byte(0xe0 | code >> 12);
        byte(0x80 | (code >> 6 & 0x3f));
        byte(0x80 | (code & 0x3f));
    } else {
        byte(0xf0 | code >> 18);
        byte(0x80 | (code >> 12 & 0x3f));
        byte(0x80 | (code >> 6 & 0x3f));
        byte(0x80 | (code & 0x3f));
    }
}

void append_utf16(std::u16string& out, std::uint32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
    } else {
        // For 0x1F600: 0x1F600 - 0x10000 = 0xF600, so the high unit is 0xD800 | 0x3D = 0xD83D and
        // the low unit is 0xDC00 | 0x200 = 0xDE00.
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xd800 | code >> 10));
        out.push_back(static_cast<char16_t>(0xdc00 | (code & 0x3ff)));
    }
}

}  // namespace

std::string utf8_from_utf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        // Only a high surrogate followed by a low one is joined; a lone surrogate falls through as
        // its own code. For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (is_high_surrogate(code) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            code = 0x10000 + ((code - 0xd800) << 10) + (std::uint32_t{text[i + 1]} - 0xdc00);
            ++i;
        }
        append_utf8(out, code);
    }
    return out;
}

std::u16string utf16_from_utf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::uint32_t lead = static_cast<unsigned char>(text[i]);
        // The sequence length, the lead byte's bits and the smallest code
        // that needs this length (anything below is an overlong form).
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t smallest = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            code = lead & 0x1f;
            smallest = 0x80;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            code = lead & 0x0f;
            smallest = 0x800;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            code = lead & 0x07;
            smallest = 0x10000;
        }
        // A sequence cut short by the end of the text is invalid too.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const std::uint32_t next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xc0) == 0x80;
            code = code << 6 | (next & 0x3f);
        }
        // Codes past U+10FFFF are not UTF-8. Encoded surrogates are kept:
        // they come from lone surrogates in UTF-16.
        if (!valid || code < smallest || code > 0x10ffff) {
            // Only the lead byte is consumed on a fault, so the bytes after it are decoded afresh.
            // For example, E2 41 yields U+FFFD then 'A'.
            out.push_back(u'\xfffd');
            ++i;
            continue;
        }
        append_utf16(out, code);
        i += length;
    }
    return out;
}
