// Loading and saving BMP files: what is refused and why, where pixel rows
// are read from, and that a loaded image saves back to the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "bmp/bmp.h"
#include "bmp/bmp_format.h"

#if defined(__unix__)
#include <sys/stat.h>
#endif

namespace {

using test::bmp_file;
using test::padded_row;
using test::pattern;
using test::read_bytes;
using test::TempDir;
using test::TestBmp;
using test::write_file;
using Bytes = std::vector<std::uint8_t>;

// --- Files that are refused -------------------------------------------------------

struct BadFileCase {
    // Becomes the instantiated test's name through the generator given to
    // INSTANTIATE_TEST_SUITE_P, so each entry needs a distinct name made of letters, digits and
    // underscores.
    const char* name;
    // Kept as a function so that each test builds its own bytes when it runs, rather than the
    // table holding them from static initialisation.
    std::function<Bytes()> bytes;
    BmpStatus expected;
};

// A valid file with one change.
std::function<Bytes()> changed(std::uint32_t width, std::uint32_t height, std::uint16_t depth,
                               std::function<void(TestBmp&)> change) {
    // Captures by copy because the returned function outlives this call; `change` is copied in
    // with the sizes.
    return [=] {
        // Starts from a valid file so that the one change is the only reason for a refusal.
        TestBmp file = bmp_file(width, height, depth);
        change(file);
        return file.bytes();
    };
}

// Lets googletest print a case by its name; without it the case would be shown as raw bytes, since
// a std::function cannot be printed.
void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.name;
}

class BadFileTest : public testing::TestWithParam<BadFileCase> {};

TEST_P(BadFileTest, IsRefusedFromMemory) {
    const Bytes bytes = GetParam().bytes();
    // Any status but the expected one, so that a status left behind by an earlier load cannot make
    // the check pass; only the load under test can set it.
    bmp_set_status(BmpStatus::GeneralFailure);
    EXPECT_EQ(bmp_load_from_memory(bytes), nullptr);
    EXPECT_EQ(bmp_status(), GetParam().expected);
}

const BadFileCase bad_file_cases[] = {
    // Malformed (6): too short, wrong signature, data missing.
    {"empty", [] { return Bytes{}; }, BmpStatus::MalformedFile},
    {"header_cut_short",
     [] {
         // 53 bytes ends one short of the 54-byte header that TestBmp::bytes always writes.
         Bytes bytes = bmp_file(2, 2, 24).bytes();
         bytes.resize(53);
         return bytes;
     },
     BmpStatus::MalformedFile},
    {"signature_BA", changed(2, 2, 24, [](TestBmp& f) { f.signature = 0x4142; }), BmpStatus::MalformedFile},
    // The signature is looked at before the depth.
    {"signature_and_depth_wrong",
     changed(2, 2, 24,
             [](TestBmp& f) {
                 f.signature = 0;
                 // Depth 16 on its own is refused as unsupported (see depth_16), so the malformed
                 // status here can only come from the signature.
                 f.depth = 16;
             }),
     BmpStatus::MalformedFile},
    {"palette_cut_short",
     changed(2, 2, 8,
             [](TestBmp& f) {
                 // The file now ends inside the 1024-byte palette, with no rows after it.
                 f.palette.resize(1023);
                 f.pixels.clear();
             }),
     BmpStatus::MalformedFile},
    {"pixels_one_byte_short", changed(2, 2, 24, [](TestBmp& f) { f.pixels.pop_back(); }), BmpStatus::MalformedFile},
    {"gap_beyond_the_end", changed(2, 2, 24, [](TestBmp& f) { f.pixel_offset = 1000; }), BmpStatus::MalformedFile},
    // Not a supported variant (5), even with nothing after the header.
    {"depth_1",
     changed(2, 2, 24,
             [](TestBmp& f) {
                 // With no rows, a loader that checked lengths before depth would answer
                 // MalformedFile; the expected status shows the depth is refused from the header
                 // alone.
                 f.depth = 1;
                 f.pixels.clear();
             }),
     BmpStatus::UnsupportedFormat},
    {"depth_4",
     changed(2, 2, 24,
             [](TestBmp& f) {
                 f.depth = 4;
                 f.pixels.clear();
             }),
     BmpStatus::UnsupportedFormat},
    {"depth_16",
     changed(2, 2, 24,
             [](TestBmp& f) {
                 f.depth = 16;
                 f.pixels.clear();
             }),
     BmpStatus::UnsupportedFormat},
    {"run_length_8_bit", changed(2, 2, 8, [](TestBmp& f) { f.compression = 1; }), BmpStatus::UnsupportedFormat},
    {"bitfields_32_bit", changed(2, 2, 32, [](TestBmp& f) { f.compression = 3; }), BmpStatus::UnsupportedFormat},
    {"info_header_12", changed(2, 2, 24, [](TestBmp& f) { f.info_size = 12; }), BmpStatus::UnsupportedFormat},
    {"info_header_108", changed(2, 2, 24, [](TestBmp& f) { f.info_size = 108; }), BmpStatus::UnsupportedFormat},
    {"info_header_124", changed(2, 2, 24, [](TestBmp& f) { f.info_size = 124; }), BmpStatus::UnsupportedFormat},
    // Rows stored top-down (negative height) are not supported (5) ...
    {"negative_height", changed(2, 2, 24, [](TestBmp& f) { f.height = static_cast<std::uint32_t>(-2); }),
     BmpStatus::UnsupportedFormat},
    {"height_minus_one_zero_size",
     changed(2, 2, 24,
             [](TestBmp& f) {
                 // 0xFFFFFFFF read as a signed height is -1; the zero image_size, which would
                 // otherwise be derived, does not change the unsupported answer.
                 f.height = 0xFFFFFFFFu;
                 f.image_size = 0;
             }),
     BmpStatus::UnsupportedFormat},
    {"negative_height_and_width",
     changed(2, 2, 24,
             [](TestBmp& f) {
                 // Both fields are the most negative 32-bit value; the case expects the negative
                 // height's status rather than the negative width's.
                 f.height = 0x80000000u;
                 f.width = 0x80000000u;
             }),
     BmpStatus::UnsupportedFormat},
    // ... while a negative width (6) is no picture at all.
    {"negative_width", changed(2, 2, 24, [](TestBmp& f) { f.width = static_cast<std::uint32_t>(-2); }),
     BmpStatus::MalformedFile},
    {"negative_width_without_rows",
     changed(2, 2, 24,
             [](TestBmp& f) {
                 // Even with no rows to read, the negative width alone is malformed.
                 f.width = static_cast<std::uint32_t>(-2);
                 f.height = 0;
             }),
     BmpStatus::MalformedFile},
    // An image_size short of height padded rows: the rows are not all there.
    {"image_size_of_unpadded_rows",
     changed(3, 2, 24,
             [](TestBmp& f) {
                 // Three pixels at 24 bits are 9 bytes, padded to 12; two rows need 24, and 18 is
                 // the two rows without their padding.
                 f.image_size = 18;
                 f.pixels.resize(18);
             }),
     BmpStatus::MalformedFile},
    {"image_size_unpadded_rows_and_one",
     changed(3, 2, 24,
             [](TestBmp& f) {
                 // 19 is still 5 bytes short of the 24 the two padded rows need.
                 f.image_size = 19;
                 f.pixels.resize(19);
             }),
     BmpStatus::MalformedFile},
    {"image_size_short_of_the_rows",
     changed(3, 2, 24,
             [](TestBmp& f) {
                 f.image_size = 17;
                 f.pixels.resize(17);
             }),
     BmpStatus::MalformedFile},
    {"image_size_one_row_for_two",
     changed(2, 2, 32,
             [](TestBmp& f) {
                 // Two pixels at 32 bits make an 8-byte row with no padding, so 8 bytes hold one
                 // row of the two.
                 f.image_size = 8;
                 f.pixels.resize(8);
             }),
     BmpStatus::MalformedFile},
    {"height_far_above_image_size", changed(1, 1, 24, [](TestBmp& f) { f.height = 1000; }), BmpStatus::MalformedFile},
    // An 8-bit file whose pixel rows begin inside the 1024-byte palette.
    {"pixel_offset_55_at_8_bits", changed(2, 2, 8, [](TestBmp& f) { f.pixel_offset = 55; }), BmpStatus::MalformedFile},
    {"pixel_offset_1077_at_8_bits", changed(2, 2, 8, [](TestBmp& f) { f.pixel_offset = 1077; }),
     BmpStatus::MalformedFile},
    {"short_palette_at_8_bits",
     changed(2, 2, 8,
             [](TestBmp& f) {
                 // A 16-entry palette moves the rows to offset 118, inside the 1024 bytes a full
                 // palette would take (54 to 1078), so colours_used does not shorten the palette.
                 f.palette.resize(16 * 4);
                 f.colours_used = 16;
                 f.pixel_offset = 54 + 16 * 4;
                 // These bytes make the file long enough for a full palette, so the refusal cannot
                 // come from the file's length.
                 f.trailing = Bytes(1024, 0);  // enough bytes to fill a full palette
             }),
     BmpStatus::MalformedFile},
    // A missing image_size is derived; one that does not fit 32 bits (6) ...
    {"derived_size_beyond_32_bits",
     changed(2, 2, 32,
             [](TestBmp& f) {
                 // At 32 bits a row of 0x7FFFFFFF pixels is about 8.6 GB already, so the derived
                 // size cannot fit 32 bits.
                 f.width = 0x7FFFFFFF;
                 f.height = 0x7FFFFFFF;
                 f.image_size = 0;
             }),
     BmpStatus::MalformedFile},
    {"derived_size_just_beyond_32_bits",
     changed(2, 2, 8,
             [](TestBmp& f) {
                 // A 65536-byte row times 65536 rows is 2^32, one more than the largest 32-bit
                 // value.
                 f.width = 65536;
                 f.height = 65536;
                 f.image_size = 0;
             }),
     BmpStatus::MalformedFile},
    // ... and one of zero bytes (2) because there is no pixel buffer to obtain.
    {"width_0_size_derived_0",
     changed(2, 2, 24,
             [](TestBmp& f) {
                 // Width 0 makes a padded row of 0 bytes, so the derived size is 0.
                 f.width = 0;
                 f.image_size = 0;
             }),
     BmpStatus::NoMemory},
    {"height_0_size_derived_0",
     changed(2, 2, 8,
             [](TestBmp& f) {
                 f.height = 0;
                 f.image_size = 0;
             }),
     BmpStatus::NoMemory},
    // More pixel bytes claimed than the file holds.
    {"claims_4_gigabytes",
     changed(1, 1, 24,
             [](TestBmp& f) {
                 // The file holds only 46 bytes after the header (4 of pixels, 42 trailing), far
                 // short of what image_size claims.
                 f.image_size = 0xFFFFFFF0u;
                 f.trailing = Bytes(42, 1);
             }),
     BmpStatus::MalformedFile},
};

// Names each instance after its case's name field, as for the other parameterised suites below.
INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, testing::ValuesIn(bad_file_cases),
                         [](const testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

// --- Where the pixel rows come from --------------------------------------------------

struct GoodFileCase {
    const char* name;
    std::function<TestBmp()> file;
};

void PrintTo(const GoodFileCase& c, std::ostream* os) {
    *os << c.name;
}

class GoodFileTest : public testing::TestWithParam<GoodFileCase> {};

// Every pixel of the loaded image is the one the file stores at
// (height - y - 1) * padded row length + x * bytes per pixel of its pixel rows,
// wherever those rows begin.
TEST_P(GoodFileTest, PixelsComeFromThePixelRows) {
    // The file the case describes, kept so that the expected pixels can be computed from its own
    // fields.
    const TestBmp file = GetParam().file();
    const Bytes bytes = file.bytes();
    const BmpImagePtr image(bmp_load_from_memory(bytes));
    ASSERT_NE(image, nullptr) << "status " << static_cast<int>(bmp_status());
    EXPECT_EQ(bmp_status(), BmpStatus::Success);

    // Only the loaded record's image_size bytes are expected; for files with image_size 0 this is
    // the derived size, here the whole of file.pixels.
    const Bytes rows(file.pixels.begin(), file.pixels.begin() + image->image_size);
    EXPECT_EQ(test::bytes_of(image->pixels), rows);
    // At 24 and 32 bits the fixture writes no palette, so an empty palette is expected.
    EXPECT_EQ(test::bytes_of(image->palette), file.palette);

    // Width 3 at 24 bits: 9 bytes padded to a 12-byte stride.
    const std::uint32_t stride = padded_row(file.width, file.depth);
    const std::uint32_t bytes_per_pixel = file.depth / 8u;
    for (std::uint32_t y = 0; y < file.height; ++y) {
        for (std::uint32_t x = 0; x < file.width; ++x) {
            // Rows are stored bottom first: with height 2, y = 0 reads the row at 2 - 0 - 1 = 1
            // stride, i.e. byte 12 at a 12-byte stride.
            const std::size_t at = (file.height - y - 1) * stride + x * bytes_per_pixel;
            // At 8 bits the stored byte is an index into the palette, whose entries are 4 bytes
            // each.
            const std::size_t colour = file.depth == 8 ? std::size_t{rows[at]} * 4 : at;
            const Bytes& source = file.depth == 8 ? file.palette : rows;
            std::uint8_t red = 0, green = 0, blue = 0;
            bmp_pixel_rgb(image.get(), x, y, &red, &green, &blue);
            // Stored colour bytes run blue, green, red, so the returned values are compared in
            // that order.
            EXPECT_EQ((std::vector<int>{blue, green, red}),
                      (std::vector<int>{source[colour], source[colour + 1], source[colour + 2]}))
                << "pixel (" << x << ", " << y << ")";
        }
    }
}

const GoodFileCase good_file_cases[] = {
    {"plain_24_bit", [] { return bmp_file(3, 2, 24); }},
    {"plain_8_bit", [] { return bmp_file(3, 2, 8); }},
    {"plain_32_bit", [] { return bmp_file(3, 2, 32); }},
    {"trailing_bytes_ignored",
     [] {
         auto f = bmp_file(3, 2, 24);
         f.trailing = pattern(9, 0xEE);
         return f;
     }},
    {"gap_after_header_24_bit",
     [] {
         // Offset 60 leaves 6 bytes between the 54-byte header and the rows, which the gap fills.
         auto f = bmp_file(3, 2, 24);
         f.pixel_offset = 60;
         f.gap = pattern(6, 0xF0);
         return f;
     }},
    {"gap_after_palette_8_bit",
     [] {
         // 1100 is 22 bytes past the 1078 bytes of header and palette.
         auto f = bmp_file(3, 2, 8);
         f.pixel_offset = 1100;
         f.gap = pattern(22, 0xF0);
         return f;
     }},
    // An offset at or before the end of header and palette is read as written:
    // the rows follow directly.
    {"offset_0_24_bit",
     [] {
         // An offset of 0 is accepted, and the rows are still read right after the header.
         auto f = bmp_file(3, 2, 24);
         f.pixel_offset = 0;
         return f;
     }},
    {"offset_inside_header_24_bit",
     [] {
         auto f = bmp_file(3, 2, 24);
         f.pixel_offset = 20;
         return f;
     }},
    {"offset_54_at_8_bits",
     [] {
         // 54 lies before the palette's end, yet is accepted, where 55 and 1077 are refused as
         // offsets inside the palette.
         auto f = bmp_file(3, 2, 8);
         f.pixel_offset = 54;
         return f;
     }},
    {"offset_0_at_8_bits",
     [] {
         auto f = bmp_file(3, 2, 8);
         f.pixel_offset = 0;
         return f;
     }},
    // A missing image_size is derived from the padded rows.
    {"size_0_derived_24_bit",
     [] {
         // Derived from the padded rows: 12 bytes times 2 rows gives 24.
         auto f = bmp_file(3, 2, 24);
         f.image_size = 0;
         return f;
     }},
    {"size_0_derived_8_bit_with_gap",
     [] {
         // Five 8-bit pixels pad to 8 bytes; 3 rows give 24, read after a 2-byte gap at 1080 =
         // 1078 + 2.
         auto f = bmp_file(5, 3, 8);
         f.image_size = 0;
         f.pixel_offset = 1080;
         f.gap = Bytes(2, 9);
         return f;
     }},
    // A size field larger than the rows: the rows stay where the format puts
    // them, and the surplus is read but never addressed.
    {"longer_size_24_bit",
     [] {
         // 256 surplus bytes after the 24 the rows need.
         auto f = bmp_file(3, 2, 24);
         f.image_size = 24 + 256;
         f.pixels = pattern(24 + 256, 5);
         return f;
     }},
    {"longer_rows_32_bit",
     [] {
         // Three pixels at 32 bits make 12-byte rows, 24 bytes for two; 40 leaves 16 surplus.
         auto f = bmp_file(3, 2, 32);
         f.image_size = 40;
         f.pixels = pattern(40, 3);
         return f;
     }},
    // Fields that are kept but never interpreted.
    {"odd_fields_ignored",
     [] {
         // A total_size far below the file's length, an unusual plane count and more colours than
         // an 8-bit palette holds must not stop the load.
         auto f = bmp_file(3, 2, 24);
         f.total_size = 1;
         f.planes = 7;
         f.colours_used = 300;
         return f;
     }},
};

INSTANTIATE_TEST_SUITE_P(Files, GoodFileTest, testing::ValuesIn(good_file_cases),
                         [](const testing::TestParamInfo<GoodFileCase>& info) { return info.param.name; });

TEST(DerivedImageSize, RecordHoldsTheDerivedValue) {
    // 5 pixels at 24 bits are 15 bytes, padded to 16; 3 rows give 48.
    auto file = bmp_file(5, 3, 24);  // rows of 15 padded to 16
    file.image_size = 0;
    const Bytes bytes = file.bytes();
    const BmpImagePtr image(bmp_load_from_memory(bytes));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image_size, 48u);
    EXPECT_EQ(image->pixels.size(), 48u);
}

TEST(HeaderFields, AreReadFromThePublishedOffsets) {
    TestBmp file = bmp_file(3, 2, 24);
    // Each field gets its own distinct bytes, so a field read from a shifted offset would show its
    // neighbour's bytes instead.
    file.total_size = 0x01020304;
    file.reserved_a = 0x0506;
    file.reserved_b = 0x0708;
    file.planes = 0x090A;
    file.x_pixels_per_metre = 0x0B0C0D0E;
    file.y_pixels_per_metre = 0xF1F2F3F4;
    file.colours_used = 0x15161718;
    file.colours_important = 0x191A1B1C;
    const Bytes bytes = file.bytes();
    const BmpImagePtr image(bmp_load_from_memory(bytes));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->signature, 19778);
    EXPECT_EQ(image->total_size, 0x01020304u);
    EXPECT_EQ(image->reserved_a, 0x0506);
    EXPECT_EQ(image->reserved_b, 0x0708);
    EXPECT_EQ(image->pixel_offset, 54u);
    EXPECT_EQ(image->info_size, 40u);
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(image->planes, 0x090A);
    EXPECT_EQ(image->depth, 24);
    EXPECT_EQ(image->compression, 0u);
    EXPECT_EQ(image->image_size, 24u);
    EXPECT_EQ(image->x_pixels_per_metre, 0x0B0C0D0Eu);
    EXPECT_EQ(image->y_pixels_per_metre, 0xF1F2F3F4u);
    EXPECT_EQ(image->colours_used, 0x15161718u);
    EXPECT_EQ(image->colours_important, 0x191A1B1Cu);
}

// A derived size beyond 32 bits must not be cut to its low 32 bits: here
// those would pass the row check (4294967292 / 2147483647 = 1 byte per row)
// and only a 4 GB file would show the difference at load.
TEST(HeaderCheck, DerivedSizeMustFit32Bits) {
    // The header check is called on a record with no file behind it, so only the size arithmetic
    // can refuse it, not a length check.
    BmpImage header;
    header.signature = 19778;
    header.info_size = 40;
    header.depth = 8;
    header.width = 1;
    header.height = 0x7FFFFFFF;
    // 1078 is the 54-byte header plus the 1024-byte palette an 8-bit file has.
    header.pixel_offset = 1078;
    // Filled in by the check; its contents are not examined here.
    BmpBodyLayout body;
    EXPECT_EQ(bmp_check_header(header, body), BmpStatus::MalformedFile);
}

// --- Sources of unknown length --------------------------------------------------------

// A pipe cannot tell its length; the loader then reads in growing chunks and
// must still deliver exactly the claimed bytes or refuse.
class UnknownLengthTest : public testing::Test {
protected:
    static BmpImage* load_without_length(const Bytes& bytes) {
        // Clearing remaining makes the source report no known length, as a pipe does.
        ByteSource source = memory_source(bytes);
        source.remaining.reset();
        return bmp_load_from_source(source);
    }
};

TEST_F(UnknownLengthTest, LargeImageAcrossSeveralChunks) {
    // 1000 pixels at 24 bits are 3000 bytes a row, already a multiple of 4; 1100 rows give
    // 3,300,000 bytes.
    const TestBmp file = bmp_file(1000, 1100, 24);  // 3.3 MB of rows
    const BmpImagePtr image(load_without_length(file.bytes()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(test::bytes_of(image->pixels), file.pixels);
}

TEST_F(UnknownLengthTest, ShortByOneByteIsRefused) {
    TestBmp file = bmp_file(1000, 1100, 24);
    // The last row's last byte is missing, so only the final chunk falls short.
    file.pixels.pop_back();
    EXPECT_EQ(load_without_length(file.bytes()), nullptr);
    EXPECT_EQ(bmp_status(), BmpStatus::MalformedFile);
}

TEST_F(UnknownLengthTest, GapAndPaletteAreRead) {
    TestBmp file = bmp_file(3, 2, 8);
    // 1090 is 12 bytes past the 1078 of header and palette, filled by the gap.
    file.pixel_offset = 1090;
    file.gap = Bytes(12, 0xEE);
    const BmpImagePtr image(load_without_length(file.bytes()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(test::bytes_of(image->palette), file.palette);
    EXPECT_EQ(test::bytes_of(image->pixels), file.pixels);
}

// --- Files on disk ------------------------------------------------------------------------

class BmpFileTest : public testing::Test {
protected:
    // Each test gets a fresh directory, removed with its files when the test's fixture is
    // destroyed.
    TempDir dir;
};

TEST_F(BmpFileTest, LoadsAFile) {
    const TestBmp file = bmp_file(4, 3, 32);
    write_file(dir.file("image.bmp"), file.bytes());
    // The temporary string from dir.file lives until the end of the full expression, so its c_str
    // stays valid for the call.
    const BmpImagePtr image(bmp_load(dir.file("image.bmp").c_str()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(bmp_status(), BmpStatus::Success);
    EXPECT_EQ(test::bytes_of(image->pixels), file.pixels);
    EXPECT_EQ(image->width, 4u);
}

TEST_F(BmpFileTest, MissingFile) {
    EXPECT_EQ(bmp_load(dir.file("missing.bmp").c_str()), nullptr);
    EXPECT_EQ(bmp_status(), BmpStatus::OpenFailed);
    // The status message is checked as well as the status, as the text the status gives.
    EXPECT_STREQ(bmp_status_message(), "File not found");
}

// The file layer gives the same answers as memory for the checks that
// depend on the file's length.
TEST_F(BmpFileTest, ShortAndOverclaimingFilesAreRefused) {
    // The pixel rows end one byte short of image_size.
    TestBmp short_pixels = bmp_file(3, 2, 24);
    short_pixels.pixels.pop_back();
    TestBmp gap_past_end = bmp_file(3, 2, 24);
    // The offset points far past the end of the file.
    gap_past_end.pixel_offset = 0xFFFFFFF0u;
    TestBmp huge = bmp_file(1, 1, 24);
    // One pixel, but image_size claims nearly 4 GB.
    huge.image_size = 0xFFFFFFF0u;
    Bytes header_only = bmp_file(3, 2, 24).bytes();
    // 53 bytes, one short of a full header.
    header_only.resize(53);
    for (const Bytes& bytes : {short_pixels.bytes(), gap_past_end.bytes(), huge.bytes(), header_only}) {
        write_file(dir.file("bad.bmp"), bytes);
        EXPECT_EQ(bmp_load(dir.file("bad.bmp").c_str()), nullptr);
        EXPECT_EQ(bmp_status(), BmpStatus::MalformedFile) << bytes.size() << "-byte file";
    }
}

// A new image saved at once: golden bytes.
TEST_F(BmpFileTest, NewTwentyFourBitImageSaves78Bytes) {
    // A new image is saved with zero pixels: 3 pixels at 24 bits pad to 12 bytes, 2 rows give 24,
    // and 54 + 24 = 78.
    const BmpImagePtr image(bmp_new(3, 2, 24));
    ASSERT_NE(image, nullptr);
    bmp_save(image.get(), dir.file("new.bmp").c_str());
    EXPECT_EQ(bmp_status(), BmpStatus::Success);

    Bytes expected = {
        0x42, 0x4D,                    // "BM"
        78,   0,    0, 0,              // total_size
        0,    0,    0, 0,              // reserved
        54,   0,    0, 0,              // pixel_offset
        40,   0,    0, 0,              // info_size
        3,    0,    0, 0,              // width
        2,    0,    0, 0,              // height
        1,    0,                       // planes
        24,   0,                       // depth
        0,    0,    0, 0,              // compression
        24,   0,    0, 0,              // image_size
        0,    0,    0, 0, 0, 0, 0, 0,  // resolutions
        0,    0,    0, 0, 0, 0, 0, 0,  // colour counts
    };
    // resize adds zeros for the 24 bytes of rows after the 54-byte header.
    expected.resize(78, 0);  // two zero rows of 12 bytes
    EXPECT_EQ(read_bytes(dir.file("new.bmp")), expected);
}

TEST_F(BmpFileTest, NewEightBitImageSaves1082Bytes) {
    // One 8-bit pixel pads to a 4-byte row; with 1024 bytes of palette, 54 + 1024 + 4 = 1082.
    const BmpImagePtr image(bmp_new(1, 1, 8));
    ASSERT_NE(image, nullptr);
    bmp_save(image.get(), dir.file("new.bmp").c_str());
    EXPECT_EQ(bmp_status(), BmpStatus::Success);

    Bytes expected = {
        0x42, 0x4D,        // "BM"
        0x3A, 0x04, 0, 0,  // total_size 1082
        0,    0,    0, 0,  // reserved
        0x36, 0x04, 0, 0,  // pixel_offset 1078
        40,   0,    0, 0,  // info_size
        1,    0,    0, 0,  // width
        1,    0,    0, 0,  // height
        1,    0,           // planes
        8,    0,           // depth
        0,    0,    0, 0,  // compression
        4,    0,    0, 0,  // image_size
    };
    // The saved palette of a new image is all zero, like its single row.
    expected.resize(1082, 0);  // resolutions, colour counts, palette, one row
    EXPECT_EQ(read_bytes(dir.file("new.bmp")), expected);
}

TEST_F(BmpFileTest, SavedPixelsAreBottomRowFirst) {
    const BmpImagePtr image(bmp_new(1, 2, 24));
    ASSERT_NE(image, nullptr);
    // y = 0 is the top row, which the file stores last.
    bmp_put_pixel_rgb(image.get(), 0, 0, 0xA1, 0xA2, 0xA3);  // top
    bmp_put_pixel_rgb(image.get(), 0, 1, 0xB1, 0xB2, 0xB3);  // bottom
    bmp_save(image.get(), dir.file("rows.bmp").c_str());
    const Bytes saved = read_bytes(dir.file("rows.bmp"));
    ASSERT_EQ(saved.size(), 62u);
    // Each 3-byte pixel is written blue first and padded with one zero to a 4-byte row; 54 + 2 * 4
    // = 62 bytes.
    EXPECT_EQ(Bytes(saved.begin() + 54, saved.end()), (Bytes{0xB3, 0xB2, 0xB1, 0, 0xA3, 0xA2, 0xA1, 0}));
}

// Saving writes zero bytes up to pixel_offset, so the offset stays true.
TEST_F(BmpFileTest, SaveFillsTheGapUpToPixelOffset) {
    const BmpImagePtr image(bmp_new(2, 1, 24));
    ASSERT_NE(image, nullptr);
    // 6 bytes past the header, to be filled with zeros when saved.
    image->pixel_offset = 60;
    bmp_put_pixel_rgb(image.get(), 1, 0, 7, 8, 9);
    bmp_save(image.get(), dir.file("gap.bmp").c_str());
    EXPECT_EQ(bmp_status(), BmpStatus::Success);
    const Bytes saved = read_bytes(dir.file("gap.bmp"));
    // A 2-pixel row of 6 bytes pads to 8; 60 + 8 = 68.
    ASSERT_EQ(saved.size(), 68u);
    // Six gap zeros, then pixel 0 (zero), pixel 1 as blue 9, green 8, red 7, then two padding
    // zeros.
    EXPECT_EQ(Bytes(saved.begin() + 54, saved.end()), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7, 0, 0}));

    // Loading the saved file again reads its rows from offset 60, so the written offset matches
    // where the rows are.
    const BmpImagePtr again(bmp_load(dir.file("gap.bmp").c_str()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(test::bytes_of(again->pixels), test::bytes_of(image->pixels));
}

struct RoundTripCase {
    const char* name;
    std::function<TestBmp()> file;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes BmpFileTest's temporary directory and adds the case as a parameter.
class RoundTripTest : public BmpFileTest, public testing::WithParamInterface<RoundTripCase> {};

// Loaded and saved unchanged, a file comes back byte for byte: every header
// field as read, the palette, a zero gap up to pixel_offset, the rows.
TEST_P(RoundTripTest, SavesTheSameBytes) {
    const Bytes original = GetParam().file().bytes();
    // Written to disk so that the load and save go through the file layer.
    write_file(dir.file("in.bmp"), original);
    const BmpImagePtr image(bmp_load(dir.file("in.bmp").c_str()));
    ASSERT_NE(image, nullptr) << "status " << static_cast<int>(bmp_status());
    bmp_save(image.get(), dir.file("out.bmp").c_str());
    EXPECT_EQ(bmp_status(), BmpStatus::Success);
    EXPECT_EQ(read_bytes(dir.file("out.bmp")), original);
}

INSTANTIATE_TEST_SUITE_P(Files, RoundTripTest,
                         testing::Values(RoundTripCase{"plain_24_bit", [] { return bmp_file(3, 2, 24); }},
                                         RoundTripCase{"plain_8_bit", [] { return bmp_file(5, 3, 8); }},
                                         RoundTripCase{"plain_32_bit", [] { return bmp_file(2, 2, 32); }},
                                         RoundTripCase{"odd_kept_fields",
                                                       [] {
                                                           // Header fields that the loader keeps without using,
                                                           // each with a value that a save writing its own
                                                           // default would change.
                                                           auto f = bmp_file(3, 2, 24);
                                                           f.total_size = 12345;
                                                           f.reserved_a = 0xBEEF;
                                                           f.reserved_b = 0x1234;
                                                           f.planes = 3;
                                                           f.x_pixels_per_metre = 2835;
                                                           f.y_pixels_per_metre = 0xFFFFFFFFu;
                                                           f.colours_used = 16;
                                                           f.colours_important = 9;
                                                           return f;
                                                       }},
                                         RoundTripCase{"gap_24_bit",
                                                       [] {
                                                           auto f = bmp_file(3, 2, 24);
                                                           // A 16-byte zero gap, from 54 to 70; it must be
                                                           // zeros because saving writes the gap as zeros.
                                                           f.pixel_offset = 70;
                                                           f.gap = Bytes(16, 0);
                                                           return f;
                                                       }},
                                         RoundTripCase{"gap_8_bit",
                                                       [] {
                                                           auto f = bmp_file(3, 2, 8);
                                                           // 1082 is 4 bytes past the 1078 of header and
                                                           // palette.
                                                           f.pixel_offset = 1082;
                                                           f.gap = Bytes(4, 0);
                                                           return f;
                                                       }},
                                         RoundTripCase{"offset_before_header_end",
                                                       [] {
                                                           auto f = bmp_file(3, 2, 24);
                                                           // The offset 14 is written back as read, while the
                                                           // rows are written right after the header, where
                                                           // they were read.
                                                           f.pixel_offset = 14;
                                                           return f;
                                                       }},
                                         RoundTripCase{"remainder_in_image_size",
                                                       [] {
                                                           auto f = bmp_file(3, 2, 24);
                                                           // Three surplus bytes past the 24 the rows need,
                                                           // kept and saved with them.
                                                           f.image_size = 27;
                                                           f.pixels = pattern(27, 1);
                                                           return f;
                                                       }}),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST_F(BmpFileTest, GapBytesComeBackAsZeros) {
    TestBmp file = bmp_file(3, 2, 24);
    file.pixel_offset = 58;
    // Non-zero gap bytes are not kept by the load.
    file.gap = {1, 2, 3, 4};
    write_file(dir.file("in.bmp"), file.bytes());
    const BmpImagePtr image(bmp_load(dir.file("in.bmp").c_str()));
    ASSERT_NE(image, nullptr);
    bmp_save(image.get(), dir.file("out.bmp").c_str());
    // The expected file is the original with its gap zeroed.
    file.gap = {0, 0, 0, 0};
    EXPECT_EQ(read_bytes(dir.file("out.bmp")), file.bytes());
}

TEST_F(BmpFileTest, DerivedImageSizeIsSaved) {
    TestBmp file = bmp_file(3, 2, 24);
    file.image_size = 0;
    write_file(dir.file("in.bmp"), file.bytes());
    const BmpImagePtr image(bmp_load(dir.file("in.bmp").c_str()));
    ASSERT_NE(image, nullptr);
    bmp_save(image.get(), dir.file("out.bmp").c_str());
    // The save writes the derived size, not the 0 the input held.
    file.image_size = 24;
    EXPECT_EQ(read_bytes(dir.file("out.bmp")), file.bytes());
}

TEST_F(BmpFileTest, SaveWithoutImageTouchesNoFile) {
    const std::string existing = dir.file("existing.bmp");
    write_file(existing, Bytes{1, 2, 3});
    // With no image the save fails before the file is opened: the existing file keeps its bytes
    // and no new file is made.
    bmp_save(nullptr, existing.c_str());
    EXPECT_EQ(bmp_status(), BmpStatus::IoFailure);
    EXPECT_EQ(read_bytes(existing), (Bytes{1, 2, 3}));

    const std::string absent = dir.file("absent.bmp");
    bmp_save(nullptr, absent.c_str());
    EXPECT_EQ(bmp_status(), BmpStatus::IoFailure);
    EXPECT_FALSE(std::filesystem::exists(absent));
}

TEST_F(BmpFileTest, SaveReplacesAnExistingFile) {
    const std::string path = dir.file("old.bmp");
    // 5000 bytes, longer than the saved file will be.
    write_file(path, Bytes(5000, 0xFF));
    const BmpImagePtr image(bmp_new(1, 1, 24));
    ASSERT_NE(image, nullptr);
    bmp_save(image.get(), path.c_str());
    EXPECT_EQ(bmp_status(), BmpStatus::Success);
    // 54 + one 4-byte row: the old, longer contents are cut away, not overwritten in place.
    EXPECT_EQ(read_bytes(path).size(), 58u);
}

TEST_F(BmpFileTest, FailedSaveLeavesTheImage) {
    const BmpImagePtr image(bmp_new(2, 2, 8));
    ASSERT_NE(image, nullptr);
    bmp_put_pixel_index(image.get(), 1, 1, 42);
    const Bytes pixels = test::bytes_of(image->pixels);
    // The folder does not exist, so the file cannot be opened.
    bmp_save(image.get(), dir.file("missing/dir/out.bmp").c_str());
    EXPECT_EQ(bmp_status(), BmpStatus::OpenFailed);
    // The failed save leaves the pixels and the 1024-byte palette as they were.
    EXPECT_EQ(test::bytes_of(image->pixels), pixels);
    EXPECT_EQ(image->palette.size(), 1024u);
}

#if defined(__linux__)
// A write that falls short: the device is always full. The large image fails
// while it is written; the small one stays in the stream's buffer until the
// close, which must fail the save as well.
TEST(BmpSaveToFullDevice, ReportsInputOutputError) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // 300 pixels at 24 bits are 900 bytes a row, 270,000 bytes of rows; 1 pixel is a 58-byte file.
    for (const std::uint32_t side : {300u, 1u}) {
        const BmpImagePtr image(bmp_new(side, side, 24));
        ASSERT_NE(image, nullptr);
        bmp_save(image.get(), "/dev/full");
        EXPECT_EQ(bmp_status(), BmpStatus::IoFailure) << side;
        // Both the status and its message are checked for each size.
        EXPECT_STREQ(bmp_status_message(), "File input/output error");
    }
}
#endif

#if defined(__unix__)
// A named pipe cannot seek: the file layer must fall back to reading without
// knowing the length.
class PipeTest : public BmpFileTest {
protected:
    BmpImage* load_through_pipe(const Bytes& bytes) {
        const std::string path = dir.file("pipe.bmp");
        // If the pipe cannot be made, the null result fails the test's ASSERT_NE.
        if (mkfifo(path.c_str(), 0600) != 0) {
            return nullptr;
        }
        // The whole file fits the pipe's buffer, so the writer never waits on
        // a reader that has stopped reading.
        std::thread writer([&] { write_file(path, bytes); });
        BmpImage* image = bmp_load(path.c_str());
        // Joined before returning, so the writer is done with `bytes` and the path before they go.
        writer.join();
        return image;
    }
};

TEST_F(PipeTest, LoadsFromAPipe) {
    // 1078 bytes of header and palette plus 4 padded 8-byte rows: 1110 bytes in all.
    const TestBmp file = bmp_file(5, 4, 8);
    const BmpImagePtr image(load_through_pipe(file.bytes()));
    ASSERT_NE(image, nullptr) << "status " << static_cast<int>(bmp_status());
    EXPECT_EQ(test::bytes_of(image->palette), file.palette);
    EXPECT_EQ(test::bytes_of(image->pixels), file.pixels);
}

TEST_F(PipeTest, ShortPipeIsRefused) {
    TestBmp file = bmp_file(1, 1, 24);
    // The pipe closes after a few bytes, long before the nearly 4 GB image_size claims, so a read
    // without a known length must refuse it.
    file.image_size = 0xFFFFFFF0u;
    EXPECT_EQ(load_through_pipe(file.bytes()), nullptr);
    EXPECT_EQ(bmp_status(), BmpStatus::MalformedFile);
}
#endif

}  // namespace
