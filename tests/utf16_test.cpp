// UTF-16 command lines and file names to UTF-8 and back.
#include <gtest/gtest.h>

#include <string>

#include "io/utf16.h"

namespace {

struct Utf16Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

std::ostream& operator<<(std::ostream& out, const Utf16Case& c) {
    return out << c.name;
}

const Utf16Case utf16_cases[] = {
    {"Empty", u"", ""},
    {"Ascii", u"fonts/small.bff", "fonts/small.bff"},
    {"TwoBytes", u"\u00e4\u07ff", "\xc3\xa4\xdf\xbf"},
    {"ThreeBytes", u"\u0800\u20ac\uffff", "\xe0\xa0\x80\xe2\x82\xac\xef\xbf\xbf"},
    {"SurrogatePairs", u"\U00010000\U0001f600\U0010ffff", "\xf0\x90\x80\x80\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
    // Lone surrogates, which Windows file names may hold, as three bytes each.
    {"LoneHighSurrogate", std::u16string{u'a', char16_t(0xd83d), u'b'},
     "a\xed\xa0\xbd"
     "b"},
    {"LoneLowSurrogate", std::u16string{char16_t(0xde00)}, "\xed\xb8\x80"},
    {"LowBeforeHigh", std::u16string{char16_t(0xdc00), char16_t(0xd800)}, "\xed\xb0\x80\xed\xa0\x80"},
};

class Utf16 : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16, ConvertsBothWays) {
    EXPECT_EQ(utf8_from_utf16(GetParam().utf16), GetParam().utf8);
    EXPECT_EQ(utf16_from_utf8(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(Text, Utf16, testing::ValuesIn(utf16_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"a\x80z", u"a\ufffdz"},                            // a continuation byte alone
        {"\xc3", u"\ufffd"},                                // cut short at the end
        {"\xe2\x82z", u"\ufffd\ufffdz"},                    // cut short by an ASCII byte
        {"\xc0\xaf", u"\ufffd\ufffd"},                      // overlong two-byte form
        {"\xe0\x80\xaf", u"\ufffd\ufffd\ufffd"},            // overlong three-byte form
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // past U+10FFFF
        {"\xff", u"\ufffd"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << testing::PrintToString(c.utf8);
}

}  // namespace
