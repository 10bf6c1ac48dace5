// What the font job and the table writers allocate, whatever a header claims:
// a font costs its file and at most 130 records of the largest size, the
// writers never hold more than one output block, however long the table, and
// --image holds a few rows of a picture, however tall.
// (The BMP loader's own bounds are in bmp_memory_test.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "font/c_array.h"
#include "jobs/classic_font_job.h"
#include "font/font_table.h"
#include "font/glyph_packer.h"
#include "bmp/bmp.h"
#include "jobs/classic_image_job.h"
#include "jobs/image_job.h"
#include "image/bmp_image_table.h"
#include "image/image_table.h"
#include "fixtures.h"
#include "run_program.h"
#include "io/text_output.h"

namespace {

using test::FontPicture;

// The most any font's records take: 129 packed glyphs (codes up to 128) and
// the closing record, of 8192 bytes for cells of 65,535 pixels; the records
// that only fill out the table size take at most 65,535 + 2 x 8192 bytes.
constexpr std::size_t largest_glyph_records = 130 * 8192;

// A header claiming a picture, over `data_bytes` bytes of pixel data.
std::vector<std::uint8_t> claimed_font(std::uint32_t image_width, std::uint32_t image_height, std::uint32_t cell_width,
                                       std::uint32_t cell_height, std::size_t data_bytes = 0,
                                       std::uint8_t first_char = 32) {
    FontPicture font(0, 0, cell_width, cell_height);
    font.header.image_width = image_width;
    font.header.image_height = image_height;
    font.header.first_char = first_char;
    font.pixels.assign(data_bytes, 0xff);
    return font.file();
}

struct ClaimCase {
    const char* name;
    std::vector<std::uint8_t> file;
};

std::ostream& operator<<(std::ostream& out, const ClaimCase& c) {
    return out << c.name;
}

const ClaimCase claim_cases[] = {
    {"FourGigapixelSquare", claimed_font(0xffffffffu, 0xffffffffu, 8, 8, 1000)},
    {"LargestCellsInAHugePicture", claimed_font(255 * 16, 0xffffffffu, 255, 257, 5000)},
    {"OneRowOfMillionsOfPixels", claimed_font(0xffffffffu, 17, 2, 17, 3000)},
    {"TallCellsAndNoData", claimed_font(512, 0x7fffffffu, 2, 32767)},
};

class FontClaim : public testing::TestWithParam<ClaimCase> {};

TEST_P(FontClaim, IsRefusedWithoutAllocatingForIt) {
    const std::vector<std::uint8_t>& file = GetParam().file;
    PackedFont font;
    PackResult result{};
    {
        const test::AllocationWatch watch;
        result = pack_font(file, font);
    }
    EXPECT_EQ(result, PackResult::InvalidFont);
    EXPECT_LT(test::largest_allocation(), 1024u);

    // From a file, the file itself is the largest thing held (the file layer
    // may take a few hundred bytes for names, on Windows).
    test::TempDir dir;
    test::write_file(dir / "claim.bff", file);
    JobResult read{};
    {
        const test::AllocationWatch watch;
        read = read_font(dir / "claim.bff", font);
    }
    EXPECT_EQ(read, JobResult::InvalidFont);
    EXPECT_LE(test::largest_allocation(), file.size() + 1024);
}

TEST(FontSurplus, BytesPastThePictureAreNotRead) {
    // 10 MB after a picture whose packing reads 486 bytes.
    FontPicture font = test::two_cell_font();
    font.pixels.resize(font.pixels.size() + 10'000'000, 0x55);
    test::TempDir dir;
    test::write_file(dir / "long.bff", font.file());
    PackedFont packed;
    JobResult result{};
    {
        const test::AllocationWatch watch;
        result = read_font(dir / "long.bff", packed);
    }
    EXPECT_EQ(result, JobResult::Done);
    EXPECT_LT(test::largest_allocation(), std::size_t{1} << 20);
}

INSTANTIATE_TEST_SUITE_P(Memory, FontClaim, testing::ValuesIn(claim_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RecordCase {
    const char* name;
    std::vector<std::uint8_t> file;
    std::size_t record_bytes;
};

std::ostream& operator<<(std::ostream& out, const RecordCase& c) {
    return out << c.name;
}

// Cells one pixel wide sample nothing, so these fonts need no pixel data.
const RecordCase record_cases[] = {
    // 256 cells of 65,535 pixels from code 0: codes 0 to 128 and the closing record.
    {"MostRecordsOfTheLargestCells", claimed_font(256, 65535, 1, 65535, 0, 0), 130 * 8192},
    {"LargestCellsFromCode200", claimed_font(256, 65535, 1, 65535, 0, 200), 57 * 8192},
    // 65,535 cells of 8 pixels: the table size covers 65,535 one-byte records.
    {"MostRecordsOfOneByte", claimed_font(65535, 8, 1, 8), 65536},
};

class FontRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(FontRecords, NeverTakeMoreThanTheLargestFont) {
    const std::vector<std::uint8_t>& file = GetParam().file;
    PackedFont font;
    PackResult result{};
    {
        const test::AllocationWatch watch;
        result = pack_font(file, font);
    }
    ASSERT_EQ(result, PackResult::Packed);
    EXPECT_EQ(font.glyphs.size(), GetParam().record_bytes);
    EXPECT_LE(test::largest_allocation(), largest_glyph_records);
}

INSTANTIATE_TEST_SUITE_P(Memory, FontRecords, testing::ValuesIn(record_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sink that keeps nothing, so only the writer's own allocations count.
ByteSink discarding_sink() {
    return [](std::string_view) { return true; };
}

TEST(WriterMemory, FontWritersHoldOneBlockWhateverTheTableLength) {
    PackedFont font;
    ASSERT_EQ(pack_font(claimed_font(256, 65535, 1, 65535, 0, 0), font), PackResult::Packed);  // 1 MB of records
    for (const auto writer : {write_font_table, write_font_c_array}) {
        {
            const test::AllocationWatch watch;
            TextOutput out = text_output_open(discarding_sink());
            writer(font, "big", out);
            EXPECT_TRUE(text_output_flush(out));
        }
        EXPECT_LE(test::largest_allocation(), text_output_block);
    }
}

TEST(WriterMemory, ImageWriterHoldsOneBlockForTheWidestRows) {
    const BmpImagePtr image(bmp_new(65535, 4, 24));
    ASSERT_NE(image, nullptr);
    {
        const test::AllocationWatch watch;
        TextOutput out = text_output_open(discarding_sink());
        write_image_table(*image, "wide", out);
        EXPECT_TRUE(text_output_flush(out));
    }
    EXPECT_LE(test::largest_allocation(), text_output_block);
}

// --- --image ----------------------------------------------------------------------

// Pictures of 1024 pixels a row and any height, whose RGBA would take 4 KiB a
// row: PNG (not interlaced) and BMP of the kinds people have.
struct TallPicture {
    const char* name;
    test::Bytes (*file)(std::uint32_t height);
    bool dither;
};

std::ostream& operator<<(std::ostream& out, const TallPicture& c) {
    return out << c.name;
}

constexpr std::uint32_t tall_width = 1024;

// Pixel values that vary along and across the rows.
std::uint16_t sample(std::uint32_t x, std::uint32_t y, std::uint32_t c, std::uint32_t top) {
    return static_cast<std::uint16_t>((x * 7 + y * 3 + c * 50 + x * y / 64) % (top + 1));
}

test::Bytes png_of(std::uint32_t height, int colour_type, int bit_depth, std::uint32_t channels) {
    test::PngContent content;
    content.width = tall_width;
    content.height = height;
    content.colour_type = colour_type;
    content.bit_depth = bit_depth;
    const auto top = static_cast<std::uint32_t>((1 << bit_depth) - 1);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < tall_width; ++x) {
            for (std::uint32_t c = 0; c < channels; ++c) content.samples.push_back(sample(x, y, c, top));
        }
    }
    return test::encode_png(content);
}

test::Bytes bmp_of(std::uint32_t height, const test::BmpEncoding& encoding) {
    test::RgbaPicture picture{tall_width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < tall_width; ++x) {
            const test::Rgba colour =
                encoding.palette.empty()
                    ? test::Rgba{std::uint8_t(sample(x, y, 0, 255)), std::uint8_t(sample(x, y, 1, 255)),
                                 std::uint8_t(sample(x, y, 2, 255)), std::uint8_t(sample(x, y, 3, 255))}
                    : encoding.palette[(x / 37 + y) % encoding.palette.size()];
            picture.pixels.push_back(colour);
        }
    }
    return test::encode_bmp(picture, encoding).bytes();
}

const TallPicture tall_pictures[] = {
    {"OneBitGreyPng", [](std::uint32_t h) { return png_of(h, 0, 1, 1); }, false},
    {"RgbaPngDithered", [](std::uint32_t h) { return png_of(h, 6, 8, 4); }, true},
    {"BottomUpBmp", [](std::uint32_t h) { return test::bmp_file(tall_width, h, 24).bytes(); }, false},
    {"AlphaBitFieldBmp",
     [](std::uint32_t h) {
         return bmp_of(h, {124, 32, 3, false, {0xff0000, 0xff00, 0xff, 0xff000000}, {}});
     },
     true},
    {"Rle8Bmp",
     [](std::uint32_t h) {
         return bmp_of(h, {40, 8, 1, false, {}, {{200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 255}}});
     },
     false},
};

// The most the --image job holds at once converting `file` (beyond the file
// itself), the table going to a sink that keeps nothing.
std::size_t conversion_peak(const test::Bytes& file, bool dither) {
    ImageFileOptions options;
    options.dither = dither;
    ImageConversion conversion;
    JobReport report;
    JobResult result = JobResult::Done;
    std::size_t peak = 0;
    {
        const test::AllocationWatch watch;
        result = convert_image_bytes(file, "tall", options, discarding_sink(), conversion, report);
        peak = test::peak_allocation();
    }
    EXPECT_EQ(result, JobResult::Done) << report.reason;
    return peak;
}

class PictureMemory : public testing::TestWithParam<TallPicture> {};

// Each row goes from the reader through the reduction into the table as it
// is decoded: 1024 rows hold what 8 rows hold, far below the picture's 4 MiB
// in RGBA (an RLE BMP notes where each row's codes begin, 16 bytes a row).
TEST_P(PictureMemory, FollowsTheRowsNotTheHeight) {
    const std::size_t short_peak = conversion_peak(GetParam().file(8), GetParam().dither);
    const std::size_t tall_peak = conversion_peak(GetParam().file(1024), GetParam().dither);
    EXPECT_LT(tall_peak, text_output_block + std::size_t{256} * 1024);
    EXPECT_LT(tall_peak, short_peak + std::size_t{32} * 1024) << "8 rows: " << short_peak;
}

INSTANTIATE_TEST_SUITE_P(ImageJob, PictureMemory, testing::ValuesIn(tall_pictures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
