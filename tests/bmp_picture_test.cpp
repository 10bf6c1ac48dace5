// The wider BMP reader (bmp_read_picture): every variant, built byte by byte
// by the tests' own encoder from a list of pixels, must read back to exactly
// those pixels; channel scaling and RLE codes against values worked out by
// hand; 24-bit files against the module's own loader; refusals with their
// status and reason; and memory: claims the file cannot back allocate nothing.
// The independent decoder of tests/models, which the fuzz target trusts, is
// held to the same expectations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "bmp/bmp.h"
#include "bmp/bmp_format.h"
#include "bmp/bmp_picture.h"
#include "fixtures.h"
#include "models.h"

namespace {

using test::BmpEncoding;
using test::Bytes;
using test::Rgba;
using test::RgbaPicture;
using test::TestBmpVariant;

// Transparent black. map_picture uses it for '.', and skipped RLE pixels read back as these four
// zero bytes, as RlePicturesMayBeFarLargerThanTheirData checks.
constexpr Rgba clear{0, 0, 0, 0};

// --- Pictures -----------------------------------------------------------------------

// `rows` from the top, one character a pixel: 'a' is palette[0], 'b'
// palette[1] and so on, '.' a transparent pixel.
RgbaPicture map_picture(const std::vector<std::string>& rows, const std::vector<Rgba>& palette) {
    // Pixels are pushed from the top row down, left to right, so the picture is always in top-down
    // order whatever the file's row order. For example, rows {"ab."} with a two-colour palette
    // give palette[0], palette[1], clear. A letter past the palette makes palette.at throw rather
    // than read out of range.
    RgbaPicture picture;
    // The width comes from the first row alone.
    picture.width = static_cast<std::uint32_t>(rows.at(0).size());
    picture.height = static_cast<std::uint32_t>(rows.size());
    for (const std::string& row : rows) {
        for (const char c : row) picture.pixels.push_back(c == '.' ? clear : palette.at(std::size_t(c - 'a')));
    }
    return picture;
}

// A w x h picture of palette colours in a pattern that differs from row to
// row and column to column.
RgbaPicture palette_picture(std::uint32_t w, std::uint32_t h, const std::vector<Rgba>& palette) {
    // The index (3x + 5y + xy) mod palette size varies along rows and columns. At x = 1, y = 1 it
    // is 9, which is colour 1 of a two-colour palette. A one-colour palette gives index 0
    // everywhere.
    RgbaPicture picture{w, h, {}};
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x)
            picture.pixels.push_back(palette[(3 * x + 5 * y + x * y) % palette.size()]);
    }
    return picture;
}

// A w x h picture whose channels take the given values by turns (green
// `green_levels` when given).
RgbaPicture level_picture(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& levels,
                          const std::vector<std::uint8_t>& alphas = {255},
                          const std::vector<std::uint8_t>& green_levels = {}) {
    // Each channel has its own index formula, so that channels in one pixel rarely take the same
    // value by turns. At x = 0, y = 0 with levels_8bit and default alphas: red levels[0] = 0,
    // green levels[1] = 1, blue levels[2] = 77, alpha 255.
    RgbaPicture picture{w, h, {}};
    // This binds to a parameter, which lives until the function returns, so the reference stays
    // valid through the loops.
    const std::vector<std::uint8_t>& greens = green_levels.empty() ? levels : green_levels;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            picture.pixels.push_back({levels[(x + 2 * y) % levels.size()], greens[(3 * x + y + 1) % greens.size()],
                                      levels[(x * y + 2 * x + 2) % levels.size()], alphas[(x + y) % alphas.size()]});
        }
    }
    return picture;
}

// Each channel wraps modulo 256 through the cast, and alpha is always 255, so palette colours are
// opaque. Entry 0 is (11, 255, 3, 255) and entry 1 is (48, 242, 4, 255).
std::vector<Rgba> colours(std::size_t count) {
    std::vector<Rgba> palette;
    for (std::size_t i = 0; i < count; ++i) {
        palette.push_back({static_cast<std::uint8_t>(37 * i + 11), static_cast<std::uint8_t>(255 - 13 * i),
                           static_cast<std::uint8_t>(i * i + 3), 255});
    }
    return palette;
}

// The last `count` of 256 colours, for pictures that use the highest indices.
std::vector<Rgba> last_colours(std::size_t count) {
    // Taking the tail of all 256 colours means a picture made from these entries can only be
    // encoded with indices at the top of an 8-bit palette. For example, count 3 gives entries 253
    // to 255.
    const std::vector<Rgba> all = colours(256);
    return std::vector<Rgba>(all.end() - static_cast<std::ptrdiff_t>(count), all.end());
}

// 8-bit values that n-bit channels hold exactly: round(k x 255 / (2^n - 1)),
// worked out by hand.
const std::vector<std::uint8_t> levels_4bit = {0, 17, 119, 136, 238, 255};
// The 4-bit values above are k x 17 for k = 0, 1, 7, 8, 14, 15. Here, for example, k = 8 gives 8 x
// 255 / 31 = 65.8, which rounds to 66.
const std::vector<std::uint8_t> levels_5bit = {0, 8, 66, 132, 189, 255};           // k = 0, 1, 8, 16, 23, 31
// For example, k = 33 gives 33 x 255 / 63 = 133.6, which rounds to 134.
const std::vector<std::uint8_t> levels_6bit = {0, 4, 85, 134, 251, 255};           // k = 0, 1, 21, 33, 62, 63
// An 8-bit channel holds every value, so these only need to differ.
const std::vector<std::uint8_t> levels_8bit = {0, 1, 77, 128, 200, 254, 255, 13};  // any

// --- Reading --------------------------------------------------------------------

struct Read {
    // Both statuses start as a failure, so a reader that never sets one cannot pass as a success.
    BmpStatus status = BmpStatus::GeneralFailure;
    // This is what bmp_status() says after the call, so a test can check that the reader also set
    // the module-wide status and not only returned it.
    BmpStatus last_status = BmpStatus::GeneralFailure;
    BmpPicture picture;
    std::string reason;
};

// With unknown_length the source's remaining length is cleared, so the reader cannot size buffers
// from the file length and must read as the data arrive. The status is set to a failure first, so
// last_status shows what this call set and not what an earlier test left behind.
Read read(const Bytes& bytes, bool unknown_length = false) {
    Read out;
    ByteSource source = memory_source(bytes);
    if (unknown_length) source.remaining.reset();
    bmp_set_status(BmpStatus::GeneralFailure);
    out.status = bmp_read_picture(source, out.picture, out.reason);
    out.last_status = bmp_status();
    return out;
}

// An empty list gives false. has_alpha is expected to be true only when some pixel is not fully
// opaque.
bool any_translucent(const std::vector<Rgba>& pixels) {
    for (const Rgba& pixel : pixels) {
        if (pixel.alpha != 255) return true;
    }
    return false;
}

// Checks that `bytes` read back, by the reader from sources of known and
// unknown length and by the model, as `expected`.
void expect_picture(const Bytes& bytes, const RgbaPicture& expected) {
    // Both source kinds must give the same result, because the reader takes different paths when
    // it knows the length and when it does not.
    for (const bool unknown_length : {false, true}) {
        const Read got = read(bytes, unknown_length);
        ASSERT_EQ(got.status, BmpStatus::Success) << got.reason << (unknown_length ? " (unknown length)" : "");
        EXPECT_EQ(got.last_status, BmpStatus::Success);
        EXPECT_EQ(got.reason, "");
        EXPECT_EQ(got.picture.width, expected.width);
        EXPECT_EQ(got.picture.height, expected.height);
        // The RGBA bytes are compared as a whole, so a wrong channel order, row order or padding
        // anywhere shows up.
        EXPECT_EQ(test::bytes_of(got.picture.rgba), expected.bytes());
        EXPECT_EQ(got.picture.has_alpha, any_translucent(expected.pixels));
    }
    // The model gets the same bytes and must agree. Its status is an int, and 0 is what it gives
    // on success.
    const model::BmpPictureReading reading = model::decode_bmp_picture(bytes);
    ASSERT_EQ(reading.status, 0) << "the model";
    EXPECT_EQ(reading.width, expected.width) << "the model";
    EXPECT_EQ(reading.height, expected.height) << "the model";
    EXPECT_EQ(reading.rgba, expected.bytes()) << "the model";
    EXPECT_EQ(reading.has_alpha, any_translucent(expected.pixels)) << "the model";
}

// --- Every variant, from its pixels ------------------------------------------------------

struct VariantCase {
    const char* name;
    RgbaPicture picture;
    BmpEncoding encoding;
    // This many 0xee bytes are put after the palette. Read as palette entries or pixels, they
    // would change the colours seen.
    std::uint32_t gap = 0;  // bytes between the palette and the pixels
};

// GoogleTest prints parameters through this overload in failure messages, so only the case's name
// appears.
void PrintTo(const VariantCase& c, std::ostream* os) {
    *os << c.name;
}

class Variants : public testing::TestWithParam<VariantCase> {};

TEST_P(Variants, ReadBackToTheirPixels) {
    const VariantCase& c = GetParam();
    TestBmpVariant file = test::encode_bmp(c.picture, c.encoding);
    // The gap is set after encoding, so the encoder's own choice of layout never leaves it empty.
    file.gap = Bytes(c.gap, 0xee);
    expect_picture(file.bytes(), c.picture);
}

// The braces follow BmpEncoding's order: header size, depth, compression, top-down, masks,
// palette. Compression 1 is RLE8 and 2 is RLE4, as the refusal reasons below spell out. Masks stay
// empty because palette files have none.
BmpEncoding palette_encoding(std::uint32_t info_size, std::uint16_t depth, std::size_t entries,
                             std::uint32_t compression = 0, bool top_down = false) {
    return {info_size, depth, compression, top_down, {}, colours(entries)};
}

// The masks are red, green, blue, alpha, in that order; for example, {0xf800, 0x07e0, 0x001f, 0}
// is 5-6-5 with no alpha. The palette stays empty.
BmpEncoding field_encoding(std::uint32_t info_size, std::uint16_t depth, std::uint32_t compression,
                           std::array<std::uint32_t, 4> masks, bool top_down = false) {
    return {info_size, depth, compression, top_down, masks, {}};
}

// Red, green and blue take one byte each from the low end, and alpha takes the top byte.
constexpr std::array<std::uint32_t, 4> argb32 = {0xff0000, 0xff00, 0xff, 0xff000000};

// Rows of an RLE picture, from the top: runs (aaaaa), absolute runs of odd
// and even length (bcd, abcd, abcabcabcabc), transparent stretches inside a
// row (deltas), at its end (end of line), a transparent bottom row and a
// transparent top row (end of bitmap).
const std::vector<std::string> rle_rows = {
    "............", "aaaaabcd....", "..abcdaa..bb", "abcabcabcabc", "a.b.c.......", "ddd.ccc.bbbb", "............",
};

// Rows longer than 255 pixels: runs, absolute runs and deltas split in parts.
std::vector<std::string> long_rle_rows() {
    // Every row is 300 pixels wide, more than the 255 a single RLE count byte can hold, so the
    // encoder must split runs, absolute runs and skips. The four rows are all 'b'; a, b, c
    // repeating; 280 transparent then 20 'c'; 10 'a' then 290 transparent.
    std::string mixed;
    for (int i = 0; i < 300; ++i) mixed += static_cast<char>('a' + i % 3);
    return {std::string(300, 'b'), mixed, std::string(280, '.') + std::string(20, 'c'),
            std::string(10, 'a') + std::string(290, '.')};
}

// Each case pairs a picture with an encoding. The pixels the reader returns must equal the picture
// exactly, so any lossy channel depth uses only the levels above. Compression 3 takes masks from
// the file, and compression 6 adds an alpha mask after a 40-byte header.
const VariantCase variant_cases[] = {
    // Each header size.
    {"Core1Bit", palette_picture(11, 3, colours(2)), palette_encoding(12, 1, 2)},
    {"Core4Bit", palette_picture(7, 4, colours(16)), palette_encoding(12, 4, 16)},
    {"Core8Bit", palette_picture(5, 3, colours(256)), palette_encoding(12, 8, 256)},
    {"Core24Bit", level_picture(6, 2, levels_8bit), {12, 24, 0, false, {}, {}}},
    // The core header's palette ends where the pixels start (bmpsuite's
    // pal8os2sp: 252 entries); a gap after it holds entries no pixel uses.
    {"CoreShortPalette", palette_picture(16, 16, colours(252)), palette_encoding(12, 8, 252)},
    {"CoreShortPaletteAndGap", palette_picture(7, 2, colours(5)), palette_encoding(12, 4, 5), 4},
    // OS/2's 64-byte header (pal8os2v2).
    {"Os2Info64_8Bit", palette_picture(16, 16, colours(252)), palette_encoding(64, 8, 252)},
    {"Os2Info64_24Bit", level_picture(3, 2, levels_8bit), {64, 24, 0, false, {}, {}}},
    {"Os2Info64Rle4", map_picture(rle_rows, colours(4)), palette_encoding(64, 4, 4, 2)},
    {"Info40_8Bit", palette_picture(6, 6, colours(256)), palette_encoding(40, 8, 256)},
    {"Info52_8Bit", palette_picture(3, 2, colours(200)), palette_encoding(52, 8, 200)},
    {"Info56_4Bit", palette_picture(5, 2, colours(16)), palette_encoding(56, 4, 16)},
    {"Info108_1Bit", palette_picture(9, 2, colours(2)), palette_encoding(108, 1, 2)},
    {"Info124_8Bit", palette_picture(4, 3, colours(256)), palette_encoding(124, 8, 256)},
    // Palettes: rows of 33 bits, odd widths at 4 bits, short palettes.
    {"1BitRowsOf33", palette_picture(33, 2, colours(2)), palette_encoding(40, 1, 2)},
    {"4BitShortPalette", palette_picture(9, 3, colours(5)), palette_encoding(40, 4, 5)},
    {"8BitShortPalette", palette_picture(5, 2, colours(3)), palette_encoding(40, 8, 3)},
    {"1BitOneColour", palette_picture(3, 3, colours(1)), palette_encoding(40, 1, 1)},
    {"8BitGapBeforeRows", palette_picture(3, 3, colours(7)), palette_encoding(40, 8, 7), 10},
    // Direct colour.
    {"16Bit555", level_picture(5, 3, levels_5bit), {40, 16, 0, false, {}, {}}},
    {"16Bit565", level_picture(3, 3, levels_5bit, {255}, levels_6bit),
     field_encoding(40, 16, 3, {0xf800, 0x07e0, 0x001f, 0})},
    {"16Bit565In52", level_picture(4, 2, levels_5bit, {255}, levels_6bit),
     field_encoding(52, 16, 3, {0xf800, 0x07e0, 0x001f, 0})},
    {"16Bit4444Alpha", level_picture(3, 2, levels_4bit, {0, 17, 255, 136}),
     field_encoding(56, 16, 3, {0x0f00, 0x00f0, 0x000f, 0xf000})},
    {"16Bit1555AlphaAfterHeader", level_picture(3, 3, levels_5bit, {0, 255}),
     field_encoding(40, 16, 6, {0x7c00, 0x03e0, 0x001f, 0x8000})},
    {"24Bit", level_picture(7, 3, levels_8bit), {40, 24, 0, false, {}, {}}},
    {"24Bit108", level_picture(4, 2, levels_8bit), {108, 24, 0, false, {}, {}}},
    {"24BitGapBeforeRows", level_picture(2, 2, levels_8bit), {40, 24, 0, false, {}, {}}, 6},
    {"32BitFourthByteIgnored", level_picture(3, 2, levels_8bit), {40, 32, 0, false, {}, {}}},
    {"32BitFieldsAfterHeader", level_picture(3, 2, levels_8bit),
     field_encoding(40, 32, 3, {0xff, 0xff00, 0xff0000, 0})},
    {"32BitFieldsIn52", level_picture(2, 3, levels_8bit), field_encoding(52, 32, 3, {0xff00, 0xff0000, 0xff000000, 0})},
    {"32BitAlpha108", level_picture(4, 3, levels_8bit, {0, 1, 128, 255, 254}), field_encoding(108, 32, 3, argb32)},
    {"32BitAlphaAfterHeader", level_picture(3, 2, levels_8bit, {9, 255}), field_encoding(40, 32, 6, argb32)},
    {"32Bit10BitChannels", level_picture(5, 2, levels_8bit),
     field_encoding(124, 32, 3, {0x3ff00000, 0x000ffc00, 0x000003ff, 0})},
    // Top-down.
    {"TopDown1Bit", palette_picture(10, 3, colours(2)), palette_encoding(40, 1, 2, 0, true)},
    {"TopDown8Bit", palette_picture(3, 4, colours(9)), palette_encoding(40, 8, 9, 0, true)},
    {"TopDown24Bit124", level_picture(5, 3, levels_8bit), {124, 24, 0, true, {}, {}}},
    {"TopDown32BitAlpha", level_picture(2, 3, levels_8bit, {3, 255}), field_encoding(124, 32, 3, argb32, true)},
    // RLE.
    {"Rle8", map_picture(rle_rows, colours(4)), palette_encoding(40, 8, 4, 1)},
    {"Rle4", map_picture(rle_rows, colours(4)), palette_encoding(40, 4, 4, 2)},
    {"Rle8LongRows", map_picture(long_rle_rows(), colours(3)), palette_encoding(40, 8, 3, 1)},
    {"Rle4LongRows", map_picture(long_rle_rows(), colours(3)), palette_encoding(108, 4, 3, 2)},
    {"Rle8Opaque", palette_picture(9, 4, colours(3)), palette_encoding(40, 8, 3, 1)},
    {"Rle8HighestIndices", palette_picture(7, 3, last_colours(3)), palette_encoding(40, 8, 256, 1)},
};

// Each case's name becomes the test name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(BmpPicture, Variants, testing::ValuesIn(variant_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A variant whose stored fields must be what the test says, not what the
// encoder would choose.
TEST(BmpPicture, HeaderMasksCountOnlyForBitFields) {
    // Compression 0 is chosen, so the reader must use the plain 32-bit layout and leave the
    // header's masks unused.
    const RgbaPicture picture = level_picture(3, 2, levels_8bit);
    // The encoder writes a 108-byte header, which has room for masks, so the masks can be changed
    // below without resizing anything.
    TestBmpVariant file = test::encode_bmp(picture, {108, 32, 0, false, {}, {}});
    // Masks that would swap red and blue and make every pixel transparent.
    file.masks = {0xff, 0xff00, 0xff0000, 0xff000000};
    expect_picture(file.bytes(), picture);
}

// The file keeps alpha 0 in every pixel, but the expected picture is opaque. A file whose alpha is
// zero throughout is read as having no alpha.
TEST(BmpPicture, AlphaZeroInEveryPixelMeansOpaque) {
    RgbaPicture picture = level_picture(3, 3, levels_8bit, {0});
    const Bytes file = test::encode_bmp(picture, field_encoding(108, 32, 3, argb32)).bytes();
    for (Rgba& pixel : picture.pixels) pixel.alpha = 255;
    expect_picture(file, picture);

    // One pixel barely visible: the alpha is real.
    picture = level_picture(3, 3, levels_8bit, {0});
    // Index 4 is x = 1, y = 1 of the 3-wide picture. Once one pixel is non-zero, the zeros
    // elsewhere are kept as fully transparent.
    picture.pixels[4].alpha = 1;
    expect_picture(test::encode_bmp(picture, field_encoding(108, 32, 3, argb32)).bytes(), picture);
}

// Colours_used 0 stands for 2^depth entries; indices past a short palette
// are opaque black.
TEST(BmpPicture, PaletteEntriesAndIndicesPastThem) {
    // Sixteen colours at 4 bits fill the palette, so the encoder leaves colours_used at 0, meaning
    // 2^4 entries.
    RgbaPicture picture = palette_picture(7, 3, colours(16));
    TestBmpVariant file = test::encode_bmp(picture, palette_encoding(40, 4, 16));
    ASSERT_EQ(file.colours_used, 0u);
    expect_picture(file.bytes(), picture);

    // The file now declares five entries and keeps 5 x 4 = 20 palette bytes, but the pixel indices
    // are unchanged. Pixels whose colour lies in entries 5 to 15 must read as opaque black.
    file.colours_used = 5;
    file.palette.resize(5 * 4);
    for (Rgba& pixel : picture.pixels) {
        const std::vector<Rgba> palette = colours(16);
        if (std::find(palette.begin(), palette.begin() + 5, pixel) == palette.begin() + 5) pixel = Rgba{0, 0, 0, 255};
    }
    expect_picture(file.bytes(), picture);
}

// --- Channel scaling, by hand -----------------------------------------------------

struct RawPixelCase {
    // The masks are red, green, blue, alpha. Every value in pixels is written as depth / 8 bytes,
    // low byte first. expected holds the 8-bit results worked out by hand.
    const char* name;
    std::uint16_t depth;
    std::array<std::uint32_t, 4> masks;
    std::vector<std::uint32_t> pixels;  // one row, as stored
    std::vector<Rgba> expected;
};

void PrintTo(const RawPixelCase& c, std::ostream* os) {
    *os << c.name;
}

class ChannelScaling : public testing::TestWithParam<RawPixelCase> {};

TEST_P(ChannelScaling, RoundsEachChannelToEightBits) {
    const RawPixelCase& c = GetParam();
    TestBmpVariant file;
    // The 124-byte header with compression 3 and mask_count 4 stores all four masks in the header,
    // alpha included.
    file.info_size = 124;
    file.width = static_cast<std::int32_t>(c.pixels.size());
    file.height = 1;
    file.depth = c.depth;
    file.compression = 3;
    file.masks = c.masks;
    file.mask_count = 4;
    for (const std::uint32_t pixel : c.pixels) {
        // Little-endian order: for a 16-bit pixel, i takes 0 and 1 and gives the low byte then the
        // high byte.
        for (std::uint32_t i = 0; i < c.depth / 8u; ++i)
            file.pixels.push_back(static_cast<std::uint8_t>(pixel >> (8 * i)));
    }
    // Rows are padded with zeros to a multiple of four bytes. For example, three 16-bit pixels
    // take 6 bytes, padded to 8.
    file.pixels.resize((file.pixels.size() + 3) / 4 * 4, 0);
    expect_picture(file.bytes(), RgbaPicture{static_cast<std::uint32_t>(c.pixels.size()), 1, c.expected});
}

// Each channel is scaled as round(value x 255 / (2^bits - 1)). For the first pixel of the first
// case: red 512 of 10 bits gives 127.6, so 128; green 33 of 6 bits gives 133.6, so 134; blue 16 of
// 5 bits gives 131.6, so 132; alpha 3 of 3 bits gives 109.3, so 109.
const RawPixelCase raw_pixel_cases[] = {
    // Red 10 bits, green 6, blue 5, alpha 3; the low byte is outside every mask.
    {"Odd32BitChannels",
     32,
     {0xffc00000, 0x003f0000, 0x0000f800, 0x00000700},
     {512u << 22 | 33u << 16 | 16u << 11 | 3u << 8 | 0xff, 1u << 22 | 1u << 16 | 1u << 11 | 1u << 8,
      1023u << 22 | 62u << 16 | 23u << 11 | 7u << 8 | 0x5a},
     {{128, 134, 132, 109}, {0, 4, 8, 36}, {255, 251, 189, 255}}},
    // Red 2 bits, green 1, blue 13; no alpha mask: opaque.
    {"Odd16BitChannels",
     16,
     {0xc000, 0x2000, 0x1fff, 0},
     {1u << 14 | 1u << 13 | 4096, 2u << 14 | 33, 3u << 14 | 8191},
     {{85, 255, 128, 255}, {170, 0, 1, 255}, {255, 0, 255, 255}}},
    // Channels wider than 16 bits: 24 and 32 bits, rounding at one half.
    {"WideChannels",
     32,
     {0xffffff00, 0, 0xff, 0},
     {0x800000u << 8 | 0x01, 0x7fffffu << 8 | 0xfe},
     {{128, 0, 1, 255}, {127, 0, 254, 255}}},
    // Masks of 0: no colour, opaque.
    {"ZeroMasks", 16, {0, 0x07e0, 0, 0}, {33u << 5 | 0xf81f, 1u << 5}, {{0, 134, 0, 255}, {0, 4, 0, 255}}},
    {"WholePixelRed", 32, {0xffffffff, 0, 0, 0}, {0x80000000u, 0x7fffffffu}, {{128, 0, 0, 255}, {127, 0, 0, 255}}},
};

// Case names again become test names.
INSTANTIATE_TEST_SUITE_P(BmpPicture, ChannelScaling, testing::ValuesIn(raw_pixel_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- RLE codes written by hand ---------------------------------------------------------

struct RleCase {
    const char* name;
    // Other depths are not used; the test chooses compression 1 for 8 bits and 2 for anything
    // else.
    std::uint16_t depth;            // 8: RLE8, 4: RLE4
    std::vector<std::string> rows;  // the expected picture, from the top, as in map_picture
    // These are the raw RLE bytes, stored as the pixel data with no row padding.
    Bytes data;
};

void PrintTo(const RleCase& c, std::ostream* os) {
    *os << c.name;
}

class RleCodes : public testing::TestWithParam<RleCase> {};

TEST_P(RleCodes, PaintTheirPixels) {
    const RleCase& c = GetParam();
    // Five colours, indices 0 to 4, are stored as blue, green, red, zero quads. The data below can
    // then use index 5 and up to reach past the palette.
    const std::vector<Rgba> palette = colours(5);
    TestBmpVariant file;
    file.width = static_cast<std::int32_t>(c.rows[0].size());
    file.height = static_cast<std::int32_t>(c.rows.size());
    file.depth = c.depth;
    file.compression = c.depth == 8 ? 1 : 2;
    file.colours_used = 5;
    for (const Rgba& colour : palette)
        file.palette.insert(file.palette.end(), {colour.blue, colour.green, colour.red, 0});
    file.pixels = c.data;
    std::vector<Rgba> with_black = palette;
    // Index 5, which is 'f' in the rows, is past the five stored entries and must read as opaque
    // black.
    with_black.push_back({0, 0, 0, 255});  // 'f': an index past the palette
    expect_picture(file.bytes(), map_picture(c.rows, with_black));
}

// Rows are decoded from the bottom. In Rle8OddAbsoluteRunIsPadded, 0, 3 starts an absolute run of
// c, b, a, and 0x99 is its padding byte and is skipped. Then 2, 4 is a run of two 'e' and 0, 1
// ends the bitmap. In DeltaUpKeepsTheColumn, "aa" leaves column 2, the delta 1, 1 moves to column
// 3 one row up, and there index 1 paints 'b'.
const RleCase rle_cases[] = {
    {"Rle4RunAlternatesNibbles", 4, {"bcbcb"}, {5, 0x12, 0, 1}},
    {"Rle4OddAbsoluteRunIsPadded", 4, {"abcdeaa"}, {0, 5, 0x01, 0x23, 0x40, 0x00, 2, 0x00, 0, 1}},
    {"Rle8OddAbsoluteRunIsPadded", 8, {"cbaee"}, {0, 3, 2, 1, 0, 0x99, 2, 4, 0, 1}},
    // Right 1 and up 1 keeps the column: row 1 starts transparent.
    {"DeltaUpKeepsTheColumn", 8, {"cccc", "...b", "aa.."}, {2, 0, 0, 2, 1, 1, 1, 1, 0, 0, 4, 2, 0, 1}},
    {"DeltaToTheEndOfTheRow", 8, {"d..", "aa."}, {2, 0, 0, 2, 1, 0, 0, 0, 1, 3, 0, 1}},
    {"DeltaOverWholeRows", 8, {"..e.", "....", ".a.."}, {0, 2, 1, 0, 1, 0, 0, 2, 0, 2, 1, 4, 0, 1}},
    {"EndOfLineAfterTheLastRow", 8, {"aa"}, {2, 0, 0, 0, 0, 0, 0, 1}},
    {"NoEndOfBitmapAfterTheLastRow", 8, {"bb", "aa"}, {2, 0, 0, 0, 2, 1, 0, 0}},
    {"BytesAfterTheEndOfBitmapIgnored", 8, {"aa"}, {2, 0, 0, 1, 200, 3, 0, 2}},
    {"IndexPastThePaletteIsBlack", 8, {"ffa"}, {2, 7, 1, 0, 0, 1}},
    {"Rle4IndexPastThePaletteIsBlack", 4, {"fbf"}, {3, 0xf1, 0, 1}},
};

// The names again become test names.
INSTANTIATE_TEST_SUITE_P(BmpPicture, RleCodes, testing::ValuesIn(rle_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- 24 bits: the same pixels as the module's loader ----------------------------------

TEST(BmpPicture, TwentyFourBitFilesReadAsTheLoaderReadsThem) {
    // gap puts bytes between the header and the rows. surplus adds bytes after the rows that are
    // still counted in image_size.
    struct Shape {
        std::uint32_t width, height, gap, surplus;
    };
    for (const Shape shape : {Shape{1, 1, 0, 0}, Shape{2, 2, 0, 0}, Shape{3, 5, 0, 0}, Shape{4, 3, 0, 0},
                              Shape{7, 2, 9, 0}, Shape{17, 1, 0, 8}, Shape{1, 17, 3, 4}, Shape{20, 12, 0, 0}}) {
        SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height));
        test::TestBmp file = test::bmp_file(shape.width, shape.height, 24);
        file.gap = Bytes(shape.gap, 0x33);
        // The pixel offset is moved past the gap, so the rows still start where the header says.
        file.pixel_offset += shape.gap;
        // With a surplus, the pixel data are padded to the enlarged image_size with 0x44 bytes,
        // which neither reader may take as pixels.
        file.image_size += shape.surplus;
        file.pixels.resize(file.image_size, 0x44);
        const Bytes bytes = file.bytes();

        const test::TempDir dir;
        test::write_file(dir / "picture.bmp", bytes);
        // The module's loader gives the expected colours. The second reading below must agree with
        // it pixel for pixel.
        const BmpImagePtr image(bmp_load(dir.file("picture.bmp").c_str()));
        ASSERT_NE(image, nullptr);
        // Read from the file too: the reader takes any byte source.
        const FilePtr stream = open_file(dir / "picture.bmp", "rb");
        // This reads the same file through a stream source instead of memory, so the reader is
        // tested on a third kind of source.
        ByteSource source = file_source(stream.get());
        BmpPicture picture;
        std::string reason;
        ASSERT_EQ(bmp_read_picture(source, picture, reason), BmpStatus::Success) << reason;
        ASSERT_EQ(picture.width, shape.width);
        ASSERT_EQ(picture.height, shape.height);
        EXPECT_FALSE(picture.has_alpha);
        Bytes expected;
        for (std::uint32_t y = 0; y < shape.height; ++y) {
            for (std::uint32_t x = 0; x < shape.width; ++x) {
                std::uint8_t red = 0, green = 0, blue = 0;
                bmp_pixel_rgb(image.get(), x, y, &red, &green, &blue);
                // The loader reports only red, green and blue, so alpha is expected as 255, which
                // fits has_alpha being false.
                expected.insert(expected.end(), {red, green, blue, 255});
            }
        }
        EXPECT_EQ(test::bytes_of(picture.rgba), expected);
    }
}

// --- Refusals -------------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    // A function rather than bytes, so each case builds its file only when its test runs.
    std::function<Bytes()> bytes;
    BmpStatus status;
    // Checked with find, so the reason must contain this text, not equal it.
    const char* reason;  // text the reason must contain
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

// A valid 4 x 2 file of the encoding, changed.
std::function<Bytes()> changed(BmpEncoding encoding, std::function<void(TestBmpVariant&)> change) {
    // A 4 x 2 picture is encoded and then changed. Only the fields the change touches differ from
    // a valid file; offsets and sizes keep what the encoder wrote.
    return [=] {
        const RgbaPicture picture =
            encoding.depth <= 8 ? palette_picture(4, 2, encoding.palette) : level_picture(4, 2, levels_8bit);
        TestBmpVariant file = test::encode_bmp(picture, encoding);
        change(file);
        return file.bytes();
    };
}

// A 4 x 3 RLE file of these data.
std::function<Bytes()> rle(std::uint16_t depth, Bytes data) {
    // The data replace the encoder's pixel bytes, and the height is raised to 3. A data slice
    // therefore works against a 4 x 3 picture with four palette entries.
    return changed(palette_encoding(40, depth, 4, depth == 8 ? 1 : 2), [data](TestBmpVariant& f) {
        f.height = 3;
        f.pixels = data;
    });
}

std::function<Bytes()> cut(std::function<Bytes()> whole, std::size_t length) {
    return [=] {
        Bytes bytes = whole();
        // resize truncates, so the file ends exactly at length bytes.
        bytes.resize(length);
        return bytes;
    };
}

const BmpEncoding plain24 = {40, 24, 0, false, {}, {}};
const BmpEncoding palette8 = palette_encoding(40, 8, 16);
// 5-6-5 masks in the file after a 40-byte header; its masks end at byte 54 + 12 = 66.
const BmpEncoding fields16 = field_encoding(40, 16, 3, {0xf800, 0x07e0, 0x001f, 0});
// Alpha masks after a 40-byte header; the four masks end at 54 + 16 = 70.
const BmpEncoding alpha32 = field_encoding(40, 32, 6, argb32);

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, GiveTheirStatusAndReason) {
    const RefusalCase& c = GetParam();
    const Bytes bytes = c.bytes();
    for (const bool unknown_length : {false, true}) {
        Read got;
        // The picture is filled with leftovers first, so the checks below show that a refused read
        // empties it.
        got.picture.width = 5;
        got.picture.rgba.assign(8, 1);
        got.reason = "an earlier reason";
        bmp_set_status(BmpStatus::GeneralFailure);
        ByteSource source = memory_source(bytes);
        if (unknown_length) source.remaining.reset();
        got.status = bmp_read_picture(source, got.picture, got.reason);
        EXPECT_EQ(got.status, c.status) << got.reason;
        // The module-wide status must match the returned one.
        EXPECT_EQ(bmp_status(), c.status);
        EXPECT_NE(got.reason.find(c.reason), std::string::npos) << "the reason is \"" << got.reason << "\"";
        EXPECT_EQ(got.picture.width, 0u);
        EXPECT_EQ(got.picture.height, 0u);
        EXPECT_TRUE(got.picture.rgba.empty());
    }
    // The model must refuse the same bytes with the same status, compared as ints.
    EXPECT_EQ(model::decode_bmp_picture(bytes).status, static_cast<int>(c.status)) << "the model";
}

// Short names for the two statuses the refusal table uses.
constexpr BmpStatus malformed = BmpStatus::MalformedFile;
constexpr BmpStatus unsupported = BmpStatus::UnsupportedFormat;

// The cut lengths are worked out from the layout. 17 is the 14-byte file header plus 3 of the
// 4-byte size. 14 + 40 + 6 stops inside the 16-bit masks. 54 + 40 gives 40 of a 64-byte, 16-entry
// palette. 26 + 47 is one byte short of 16 three-byte core entries. 54 + 24 - 1 is one byte short
// of two 12-byte rows. In Rle8RunPastTheRow, 3, 0 fills columns 0 to 2, so the next run of 3
// starts at column 3 of a 4-wide row and passes its end.
const RefusalCase refusal_cases[] = {
    // Headers.
    {"Empty", [] { return Bytes{}; }, malformed, "inside its 14-byte file header"},
    {"NoSignature", changed(plain24, [](TestBmpVariant& f) { f.signature = 0x4d42 ^ 0x0100; }), malformed, "\"BM\""},
    {"CutBeforeTheHeaderSize", cut(changed(plain24, [](TestBmpVariant&) {}), 17), malformed,
     "size of its information header"},
    {"HeaderOf20Bytes", changed(plain24, [](TestBmpVariant& f) { f.info_size = 20; }), unsupported,
     "header of 20 bytes is not one of 12, 40, 52, 56, 64, 108, 124"},
    {"Os2HuffmanCoding", changed(palette_encoding(64, 1, 2), [](TestBmpVariant& f) { f.compression = 3; }), unsupported,
     "compression 3 of an OS/2 header (3: Huffman, 4: RLE24) is not one of 0 (none), 1 (RLE8), 2 (RLE4)"},
    {"Os2Rle24", changed({64, 24, 0, false, {}, {}}, [](TestBmpVariant& f) { f.compression = 4; }), unsupported,
     "compression 4 of an OS/2 header"},
    {"CutInsideThe108ByteHeader", cut(changed({108, 24, 0, false, {}, {}}, [](TestBmpVariant&) {}), 100), malformed,
     "108-byte information header"},
    // Compression and depth.
    {"Jpeg", changed(plain24, [](TestBmpVariant& f) { f.compression = 4; }), unsupported, "compression 4 (JPEG"},
    {"Png", changed(plain24, [](TestBmpVariant& f) { f.compression = 5; }), unsupported, "compression 5 (PNG"},
    {"Compression11", changed(plain24, [](TestBmpVariant& f) { f.compression = 11; }), unsupported, "compression 11"},
    {"Depth2", changed(plain24, [](TestBmpVariant& f) { f.depth = 2; }), unsupported, "depth of 2 bits"},
    {"Depth0", changed(plain24, [](TestBmpVariant& f) { f.depth = 0; }), unsupported, "depth of 0 bits"},
    {"Rle8At4Bits", changed(palette_encoding(40, 4, 16), [](TestBmpVariant& f) { f.compression = 1; }), malformed,
     "RLE8 compression does not take 4 bits"},
    {"Rle4At8Bits", changed(palette8, [](TestBmpVariant& f) { f.compression = 2; }), malformed,
     "RLE4 compression does not take 8 bits"},
    {"BitFieldsAt24Bits", changed(plain24, [](TestBmpVariant& f) { f.compression = 3; }), malformed,
     "bit-field compression does not take 24 bits"},
    {"BitFieldsAt8Bits", changed(palette8, [](TestBmpVariant& f) { f.compression = 6; }), malformed,
     "does not take 8 bits"},
    // Sizes.
    {"Width0", changed(plain24, [](TestBmpVariant& f) { f.width = 0; }), malformed, "width of 0"},
    {"NegativeWidth", changed(plain24, [](TestBmpVariant& f) { f.width = -4; }), malformed, "width of -4"},
    {"Height0", changed(plain24, [](TestBmpVariant& f) { f.height = 0; }), malformed, "height of 0"},
    {"CoreHeight0", changed({12, 24, 0, false, {}, {}}, [](TestBmpVariant& f) { f.height = 0; }), malformed,
     "height of 0"},
    {"HeightMinus2To31",
     changed(plain24, [](TestBmpVariant& f) { f.height = std::numeric_limits<std::int32_t>::min(); }), malformed,
     "height of -2147483648"},
    {"TopDownRle8", changed(palette_encoding(40, 8, 4, 1), [](TestBmpVariant& f) { f.height = -f.height; }), malformed,
     "top-down"},
    {"TopDownRle4", changed(palette_encoding(40, 4, 4, 2), [](TestBmpVariant& f) { f.height = -f.height; }), malformed,
     "RLE4"},
    {"Width65536", changed(plain24, [](TestBmpVariant& f) { f.width = 65536; }), unsupported,
     "width of 65536 pixels is more than 65535"},
    {"TopDownHeight65536", changed(plain24, [](TestBmpVariant& f) { f.height = -65536; }), unsupported,
     "height of 65536 pixels"},
    // Masks.
    {"MasksCutShort", cut(changed(fields16, [](TestBmpVariant&) {}), 14 + 40 + 6), malformed, "bit-field masks"},
    {"AlphaMaskCutShort", cut(changed(alpha32, [](TestBmpVariant&) {}), 14 + 40 + 14), malformed, "bit-field masks"},
    {"MaskWithAGap", changed(fields16, [](TestBmpVariant& f) { f.masks[1] = 0x06e0; }), malformed,
     "green mask 0x000006e0 is not one run of bits"},
    {"MasksOverlap", changed(fields16, [](TestBmpVariant& f) { f.masks[0] = 0xfc00; }), malformed,
     "red and green masks share bits"},
    {"AlphaOverlapsBlue", changed(alpha32, [](TestBmpVariant& f) { f.masks[3] = 0x000000ff; }), malformed,
     "blue and alpha masks share bits"},
    {"MaskPastA16BitPixel", changed(fields16, [](TestBmpVariant& f) { f.masks[2] = 0x1001f; }), malformed,
     "outside the 16-bit pixel"},
    // Palette and pixel offset.
    {"PaletteOf257", changed(palette8, [](TestBmpVariant& f) { f.colours_used = 257; }), malformed,
     "palette of 257 colours is more than 256"},
    {"PaletteCutShort", cut(changed(palette8, [](TestBmpVariant&) {}), 54 + 40), malformed, "palette of 16 colours"},
    {"CorePaletteCutShort", cut(changed(palette_encoding(12, 4, 16), [](TestBmpVariant&) {}), 26 + 47), malformed,
     "palette of 16 colours"},
    {"PixelsInsideThePalette", changed(palette8, [](TestBmpVariant& f) { f.pixel_offset = 54 + 60; }), malformed,
     "would start inside"},
    {"PixelsInsideTheMasks", changed(fields16, [](TestBmpVariant& f) { f.pixel_offset = 60; }), malformed,
     "which end at 66"},
    {"PixelOffset0", changed(plain24, [](TestBmpVariant& f) { f.pixel_offset = 0; }), malformed, "offset 0"},
    {"PixelOffsetPastTheEnd", changed(plain24, [](TestBmpVariant& f) { f.pixel_offset = 5000; }), malformed,
     "pixel offset 5000 lies past the end of the file"},
    {"RowsCutShort", cut(changed(plain24, [](TestBmpVariant&) {}), 54 + 24 - 1), malformed, "pixel rows of 24 bytes"},
    // RLE data.
    {"Rle8RunPastTheRow", rle(8, {3, 0, 3, 1}), malformed, "RLE8 run of 3 pixels at column 3 passes the end of row 0"},
    {"Rle4RunPastTheRow", rle(4, {5, 0x11, 0, 1}), malformed, "RLE4 run of 5 pixels"},
    {"Rle8AbsoluteRunPastTheRow", rle(8, {1, 0, 0, 4, 1, 2, 3, 1}), malformed, "absolute run of 4 pixels at column 1"},
    {"Rle8RunAfterTheLastRow", rle(8, {0, 0, 0, 0, 0, 0, 1, 1}), malformed, "after the last row"},
    {"Rle4AbsoluteRunCutShort", rle(4, {0, 3, 0x12}), malformed, "RLE4 data end inside an absolute run of 3"},
    {"Rle8AbsoluteRunPaddingMissing", rle(8, {0, 0, 0, 0, 0, 3, 1, 2, 3}), malformed, "inside an absolute run"},
    {"Rle8DeltaPastTheRow", rle(8, {2, 0, 0, 2, 3, 0, 0, 1}), malformed, "delta of 3, 0 from column 2 of row 0"},
    {"Rle8DeltaPastTheTop", rle(8, {0, 2, 0, 4, 0, 1}), malformed, "leaves the picture"},
    {"Rle8DeltaCutShort", rle(8, {0, 2, 1}), malformed, "inside a delta"},
    {"Rle8NoEndOfBitmap", rle(8, {4, 0, 0, 0}), malformed, "end in row 1 before the end-of-bitmap code"},
    {"Rle8NoData", rle(8, {}), malformed, "end in row 0"},
};

// The names again become test names.
INSTANTIATE_TEST_SUITE_P(BmpPicture, Refusals, testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Memory ----------------------------------------------------------------------------

struct Watched {
    BmpStatus status;
    std::string reason;
    BmpPicture picture;
    std::size_t largest;
};

// Only allocations inside the watch's scope count, and any of refuse_at bytes or more are refused.
// The picture is held in out, so it outlives the watch and can be checked afterwards.
Watched watched_read(const Bytes& bytes, std::size_t refuse_at, bool unknown_length = false) {
    Watched out{};
    {
        const test::AllocationWatch watch(refuse_at);
        ByteSource source = memory_source(bytes);
        if (unknown_length) source.remaining.reset();
        out.status = bmp_read_picture(source, out.picture, out.reason);
        out.largest = test::largest_allocation();
    }
    return out;
}

// One mebibyte, local to this test file.
constexpr std::size_t megabyte = std::size_t{1} << 20;

// 65,535 x 65,535 pixels of 24 bits (about 12 GB) claimed by a file of 100
// bytes: refused as malformed, not for want of memory, so nothing was asked
// for the rows or the picture.
TEST(BmpPictureMemory, RowsTheFileCannotHoldAllocateNothing) {
    // A single pixel is encoded, then the header claims 65,535 x 65,535 top-down. Each row is
    // 196,605 bytes padded to 196,608, so the rows come to about 12.9 billion bytes. The file has
    // only 42 trailing bytes after the header and one pixel.
    TestBmpVariant file = test::encode_bmp(level_picture(1, 1, levels_8bit), plain24);
    file.width = 65535;
    file.height = -65535;
    file.trailing = Bytes(42, 7);
    const Bytes bytes = file.bytes();
    for (const bool unknown_length : {false, true}) {
        const Watched got = watched_read(bytes, 2 * megabyte, unknown_length);
        EXPECT_EQ(got.status, BmpStatus::MalformedFile) << got.reason;
        EXPECT_NE(got.reason.find("pixel rows"), std::string::npos) << got.reason;
        // Nothing near the claimed size may be requested, whether or not the length is known.
        EXPECT_LE(got.largest, megabyte);
    }
}

// An RLE picture may be far larger than its file: 3000 x 2000 pixels, all
// passed over by the end-of-bitmap code; and without memory for it, NoMemory.
TEST(BmpPictureMemory, RlePicturesMayBeFarLargerThanTheirData) {
    // The encoded data belong to a one-pixel transparent picture, and only the size is enlarged.
    // The data end the bitmap at once, so every pixel is skipped.
    TestBmpVariant file = test::encode_bmp(map_picture({"."}, {}), palette_encoding(40, 8, 2, 1));
    file.width = 3000;
    file.height = 2000;
    const Bytes bytes = file.bytes();
    ASSERT_LT(bytes.size(), 100u);

    const Watched whole = watched_read(bytes, std::numeric_limits<std::size_t>::max());
    ASSERT_EQ(whole.status, BmpStatus::Success) << whole.reason;
    // 3000 x 2000 x 4 = 24,000,000 bytes of RGBA, all transparent black.
    EXPECT_EQ(whole.picture.rgba.size(), std::size_t{3000} * 2000 * 4);
    EXPECT_TRUE(
        std::all_of(whole.picture.rgba.begin(), whole.picture.rgba.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(whole.picture.has_alpha);

    // 4 MB is far below the 24 MB picture, so allocating it fails. The reader must report NoMemory
    // and leave the picture empty.
    const Watched refused = watched_read(bytes, 4 * megabyte);
    EXPECT_EQ(refused.status, BmpStatus::NoMemory);
    EXPECT_FALSE(refused.reason.empty());
    EXPECT_TRUE(refused.picture.rgba.empty());
    EXPECT_EQ(refused.picture.width, 0u);
}

// Past 16,777,216 pixels an RLE picture needs a byte of data for every 256
// pixels: 5000 x 4000 pixels from one end-of-bitmap code (about 80 MB of
// RGBA) are refused before anything is allocated for them, 4096 x 4096 are
// read; 65,535 x 257
// pixels drawn by runs of 255 (127 pixels a byte) are read.
TEST(BmpPictureMemory, LargeRlePicturesNeedDataInProportion) {
    // The same end-of-bitmap data, now for 20,000,000 pixels, which is more than 4096 x 4096 =
    // 16,777,216. That would need 20,000,000 / 256, about 78,125 bytes of data, and there are 2.
    TestBmpVariant skipped = test::encode_bmp(map_picture({"."}, {}), palette_encoding(40, 8, 2, 1));
    skipped.width = 5000;
    skipped.height = 4000;
    for (const bool unknown_length : {false, true}) {
        const Watched got = watched_read(skipped.bytes(), 2 * megabyte, unknown_length);
        EXPECT_EQ(got.status, BmpStatus::UnsupportedFormat) << got.reason;
        EXPECT_NE(got.reason.find("2 bytes of RLE data for 5000 x 4000 pixels"), std::string::npos) << got.reason;
        EXPECT_LE(got.largest, megabyte);
    }

    // 4096 x 4096 pixels, the most read whatever the data.
    skipped.width = 4096;
    skipped.height = 4096;
    const Watched most = watched_read(skipped.bytes(), std::numeric_limits<std::size_t>::max());
    EXPECT_EQ(most.status, BmpStatus::Success) << most.reason;

    TestBmpVariant runs = test::encode_bmp(map_picture({"."}, {}), palette_encoding(40, 8, 2, 1));
    runs.width = 65535;
    runs.height = 257;
    runs.pixels.clear();
    for (std::uint32_t y = 0; y < 257; ++y) {
        // Each row is 257 runs of 255 pixels at index 1, covering 257 x 255 = 65,535 columns, in 2
        // bytes per run. Rows end with end of line, and the last with end of bitmap. That makes
        // 516 bytes a row, about 132,600 in all, against the 16,842,495 / 256, about 65,791, that
        // are needed.
        for (std::uint32_t x = 0; x < 65535; x += 255) runs.pixels.insert(runs.pixels.end(), {255, 1});
        runs.pixels.insert(runs.pixels.end(), {0, std::uint8_t(y + 1 < 257 ? 0 : 1)});
    }
    const Watched read = watched_read(runs.bytes(), std::numeric_limits<std::size_t>::max());
    ASSERT_EQ(read.status, BmpStatus::Success) << read.reason;
    EXPECT_EQ(read.picture.width, 65535u);
    // Every pixel is painted with an opaque palette colour, so no alpha is reported.
    EXPECT_FALSE(read.picture.has_alpha);
}

TEST(BmpPictureMemory, ThePictureAndTheRowsAreAllThatIsHeld) {
    // The rows are 500 x 3 = 1500 bytes each, already a multiple of four, so 600,000 bytes of rows
    // in all. The RGBA picture is 800,000 bytes.
    const RgbaPicture picture = level_picture(500, 400, levels_8bit);
    const Bytes bytes = test::encode_bmp(picture, plain24).bytes();
    const Watched got = watched_read(bytes, std::numeric_limits<std::size_t>::max());
    ASSERT_EQ(got.status, BmpStatus::Success) << got.reason;
    // The largest single allocation must be exactly the RGBA picture, which shows that the rows
    // are never held as one copy of equal or greater size.
    EXPECT_EQ(got.largest, std::size_t{500} * 400 * 4);

    // Refused at any size from the rows down: NoMemory, with a reason.
    for (const std::size_t refuse : {std::size_t{16}, std::size_t{1000}, std::size_t{500} * 400 * 3}) {
        const Watched short_of_memory = watched_read(bytes, refuse);
        EXPECT_EQ(short_of_memory.status, BmpStatus::NoMemory) << "refusing from " << refuse << " bytes";
        EXPECT_FALSE(short_of_memory.reason.empty());
        // A failed allocation must leave no partial picture behind.
        EXPECT_TRUE(short_of_memory.picture.rgba.empty());
    }
}

}  // namespace
