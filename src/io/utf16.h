// UTF-8 and UTF-16, for the platform whose file names and command line are
// UTF-16 (Windows). The converter itself works on UTF-8 bytes everywhere.
#pragma once

#include <string>
#include <string_view>

// UTF-16 to UTF-8. A lone surrogate, which a Windows file name may hold, is
// written as the three bytes that UTF-8 would give its code (as WTF-8 does),
// so that utf16_from_utf8 gives the same name back.
std::string utf8_from_utf16(std::u16string_view text);

// UTF-8 to UTF-16; the inverse of utf8_from_utf16. A byte that starts no
// well-formed sequence becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);
