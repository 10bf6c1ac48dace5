// --rotate, --flip, --resize, --fit and --filter on the command line: the
// values they take, the usage errors, and runs of the program as a user
// makes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/options.h"
#include "fixtures.h"
#include "image/image_table.h"
#include "io/byte_sink.h"
#include "jobs/image_job.h"
#include "models.h"
#include "run_program.h"

namespace {

using Args = std::vector<std::string>;

// One row of the parameterised table: the words appended after `--image pic.png`, the geometry the
// parse must give, and the exact problem text, which is empty when the words are accepted;
// `expected` is read only for accepted cases.
struct OptionCase {
    const char* name;
    Args arguments;  // after --image pic.png
    PictureGeometry expected;
    const char* problem;  // empty when accepted
};

// Takes the fields in PictureGeometry's own order; fit and filter default to Contain and
// CatmullRom, so a case naming neither, such as WidthOnly, also states that those defaults are
// kept.
PictureGeometry geometry(std::uint32_t rotate, PictureFlip flip, std::uint32_t width, std::uint32_t height,
                         PictureFit fit = PictureFit::Contain, ResizeFilter filter = ResizeFilter::CatmullRom) {
    return PictureGeometry{rotate, flip, width, height, fit, filter};
}

const PictureFlip no_flip = PictureFlip::None;

// A width or height of 0 in an expected geometry is a side not given ("160x" gives 160 and 0).
// Refused cases carry `{}`, which is never compared because the test returns before the field
// checks.
const OptionCase option_cases[] = {
    {"NoneGiven", {}, {}, ""},
    {"Everything",
     {"--rotate", "270", "--flip=v", "--resize", "160x128", "--fit", "cover", "--filter", "nearest"},
     geometry(270, PictureFlip::Vertical, 160, 128, PictureFit::Cover, ResizeFilter::Nearest),
     ""},
    {"Rotate90FlipH", {"--rotate=90", "--flip", "h"}, geometry(90, PictureFlip::Horizontal, 0, 0), ""},
    {"WidthOnly", {"--resize", "160x"}, geometry(0, no_flip, 160, 0), ""},
    {"HeightOnly", {"--resize", "x128"}, geometry(0, no_flip, 0, 128), ""},
    {"LargestSides",
     {"--resize", "65535x65535", "--fit", "stretch"},
     geometry(0, no_flip, 65535, 65535, PictureFit::Stretch),
     ""},
    {"DefaultFilterByName", {"--resize", "8x", "--filter", "catmull-rom"}, geometry(0, no_flip, 8, 0), ""},
    {"RotateZero", {"--rotate", "0"}, {}, "--rotate takes 90, 180 or 270 (degrees clockwise), not '0'"},
    {"RotateOdd", {"--rotate", "45"}, {}, "--rotate takes 90, 180 or 270 (degrees clockwise), not '45'"},
    {"FlipWord", {"--flip", "horizontal"}, {}, "--flip takes h (left-right) or v (top-bottom), not 'horizontal'"},
    {"ResizeNoX",
     {"--resize", "160"},
     {},
     "--resize takes a size WxH, Wx or xH (160x128, 160x, x128), each side from 1 to 65535, not '160'"},
    {"ResizeOnlyX",
     {"--resize", "x"},
     {},
     "--resize takes a size WxH, Wx or xH (160x128, 160x, x128), each side from 1 to 65535, not 'x'"},
    {"ResizeZero",
     {"--resize", "0x10"},
     {},
     "--resize takes a size WxH, Wx or xH (160x128, 160x, x128), each side from 1 to 65535, not '0x10'"},
    {"ResizeTooLarge",
     {"--resize", "65536x"},
     {},
     "--resize takes a size WxH, Wx or xH (160x128, 160x, x128), each side from 1 to 65535, not '65536x'"},
    {"ResizeThreeSides",
     {"--resize", "1x2x3"},
     {},
     "--resize takes a size WxH, Wx or xH (160x128, 160x, x128), each side from 1 to 65535, not '1x2x3'"},
    {"ResizeUpperCaseX",
     {"--resize", "1X2"},
     {},
     "--resize takes a size WxH, Wx or xH (160x128, 160x, x128), each side from 1 to 65535, not '1X2'"},
    {"FitUnknown", {"--resize", "2x2", "--fit", "fill"}, {}, "--fit takes contain, cover or stretch, not 'fill'"},
    {"FilterUnknown",
     {"--resize", "2x2", "--filter", "lanczos"},
     {},
     "--filter takes catmull-rom or nearest, not 'lanczos'"},
    {"FitWithOneSide",
     {"--resize", "160x", "--fit", "cover"},
     {},
     "--fit says how to fill a box: give --resize with both sides (WxH)"},
    {"FitWithoutResize", {"--fit", "cover"}, {}, "--fit says how to fill a box: give --resize with both sides (WxH)"},
    {"FilterWithoutResize", {"--filter", "nearest"}, {}, "--filter applies with --resize only"},
};

class GeometryOptions : public testing::TestWithParam<OptionCase> {};

// Every case starts from `--image pic.png`, because the geometry options are accepted only with
// --image.
TEST_P(GeometryOptions, AreReadOrRefused) {
    Args arguments = {"--image", "pic.png"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    Options options;
    std::string problem;
    const bool accepted = parse_options(arguments, options, problem);
    EXPECT_EQ(problem, GetParam().problem);
    // Checks that the return value matches the message, so a refusal without a reason, or an
    // acceptance that still sets a problem, fails here.
    EXPECT_EQ(accepted, problem.empty());
    if (!accepted) return;
    const PictureGeometry& got = options.geometry;
    const PictureGeometry& expected = GetParam().expected;
    EXPECT_EQ(got.rotate, expected.rotate);
    EXPECT_EQ(got.flip, expected.flip);
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    EXPECT_EQ(got.fit, expected.fit);
    EXPECT_EQ(got.filter, expected.filter);
}

// Each instance is named after its case's name, so the names must stay unique and usable as gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(CommandLine, GeometryOptions, testing::ValuesIn(option_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same --resize that --image accepts is refused after --font, with its own message.
TEST(GeometryOptionsTest, BelongToImageOnly) {
    Options options;
    std::string problem;
    EXPECT_FALSE(parse_options(Args{"--font", "a.ttf", "--size", "8", "--resize", "8x8"}, options, problem));
    EXPECT_EQ(problem, "--resize applies to --image only");
}

// --- As a user runs it ---------------------------------------------------------------

// A PNG of `width` x `height` RGB pixels, each (x, y, x + y) * 8.
test::Bytes ramp_png(std::uint32_t width, std::uint32_t height) {
    // Channels are pushed in R, G, B order, one pixel after another along a row and row by row;
    // for example, pixel (3, 2) becomes (24, 16, 40).
    test::PngContent content;
    content.width = width;
    content.height = height;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (const std::uint32_t value : {x, y, x + y})
                content.samples.push_back(static_cast<std::uint16_t>(8 * value));
        }
    }
    return test::encode_png(content);
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void; a
// table that fails to read still returns, as whatever `read_image_table` left in it.
ImageTableContents table_of(const std::string& text) {
    ImageTableContents table;
    TableError error;
    EXPECT_TRUE(read_image_table(text, table, error)) << error.reason;
    return table;
}

TEST(GeometryRuns, RotateFlipAndNearestGiveTheirTable) {
    test::TempDir dir;
    test::write_file(dir / "ramp.png", ramp_png(4, 3));
    // A 4 x 3 picture turned 90 degrees is 3 x 4; "6x" doubles the width, and the height follows
    // the ratio from 4 to 8, matching the "6 x 8" that is reported.
    const test::RunResult result = test::run_basconst(
        {"--image", "ramp.png", "--rotate", "90", "--flip", "h", "--resize", "6x", "--filter", "nearest"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors,
              "basconst: ramp.png: PNG, 4 x 3 pixels, rotated 90 degrees, flipped left-right, resized to 6 x 8 pixels\n"
              "basconst: ramp.png: wrote ramp.bas (constant ramp$, a plain constant)\n");
    // Turned 90 and mirrored: the transpose, 3 x 4, pixel (x, y) from (y, x);
    // then doubled.
    const ImageTableContents table = table_of(test::read_file(dir / "ramp.bas"));
    ASSERT_EQ(table.width, 6u);
    ASSERT_EQ(table.height, 8u);
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 6; ++x) {
            // Nearest doubling maps output (x, y) to (x / 2, y / 2) in the 3 x 4 picture, and the
            // transpose maps that to source (y / 2, x / 2).
            const std::uint32_t source_x = y / 2;
            const std::uint32_t source_y = x / 2;
            const std::size_t at = 3 * (std::size_t{y} * 6 + x);
            // `8 * v >> 2` groups as `(8 * v) >> 2`: the table keeps each 8-bit value divided by
            // 4. For output (5, 7), the source is (3, 2), giving 24 >> 2 = 6, 16 >> 2 = 4 and 40
            // >> 2 = 10.
            EXPECT_EQ(table.values[at], 8 * source_x >> 2);
            EXPECT_EQ(table.values[at + 1], 8 * source_y >> 2);
            EXPECT_EQ(table.values[at + 2], 8 * (source_x + source_y) >> 2);
        }
    }
}

// The table's limit holds after resizing: a PNG wider than a table becomes
// one, and one whose resized side would pass it is refused, as before.
TEST(GeometryRuns, TheTablesLimitAppliesAfterResizing) {
    test::TempDir dir;
    test::PngContent wide;
    wide.width = 70000;
    wide.height = 2;
    wide.colour_type = 0;
    wide.bit_depth = 1;
    // A 1-bit grey picture with every sample 1 is all white, so every table value below is 255 >>
    // 2 = 63, whatever the resampler mixes.
    wide.samples.assign(std::size_t{70000} * 2, 1);
    test::write_file(dir / "wide.png", test::encode_png(wide));
    // 70000 wide is past the table's 65,535 a side, but it is accepted because the limit is
    // checked after "160x" brings it down; the height, 2 * 160 / 70000, rounds up to 1.
    test::RunResult result = test::run_basconst({"--image", "wide.png", "--resize", "160x"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    const ImageTableContents table = table_of(test::read_file(dir / "wide.bas"));
    EXPECT_EQ(table.width, 160u);
    EXPECT_EQ(table.height, 1u);
    EXPECT_EQ(table.values, std::vector<std::uint8_t>(3 * 160, 63));

    // "x70" keeps the ratio: 70000 * 70 / 2 = 2,450,000 wide, past 65,535, so it is refused with
    // the resized size in the message.
    result = test::run_basconst({"--image", "wide.png", "--resize", "x70", "-o", "tall.bas"}, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors,
              "basconst: wide.png: not a PNG picture basconst can read: resized to 2450000 x 70 pixels, the picture "
              "would be more than the 65,535 a side a table holds\n");
    // Turning swaps the sides to 2 x 70000, so the height is now past the limit.
    result = test::run_basconst({"--image", "wide.png", "--rotate", "90", "-o", "turned.bas"}, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors,
              "basconst: wide.png: not a PNG picture basconst can read: the picture is 2 x 70000 pixels; a table holds "
              "at most 65,535 a side\n");
    // The two refused runs left no tall.bas or turned.bas behind.
    EXPECT_EQ(test::folder_entries(dir.path), (Args{"wide.bas", "wide.png"}));
}

// A picture too large to hold whole is refused from its header, before a
// byte of its data is decoded or memory is taken for it.
TEST(GeometryRuns, APictureTooLargeToHoldIsRefusedBeforeDecoding) {
    test::Bytes file = ramp_png(4, 3);
    // IHDR's width and height made 20,000 each, its CRC made to fit.
    for (const std::size_t at : {16u, 20u}) {
        file[at] = 0;
        file[at + 1] = 0;
        file[at + 2] = 0x4e;
        file[at + 3] = 0x20;
    }
    // The chunk CRC covers the type and the 13 data bytes, 17 bytes from offset 12, and is stored
    // big-endian right after them at 29. Without it the file would be refused for its CRC instead
    // of its size.
    const std::uint32_t crc = model::png_chunk_crc(std::span(file).subspan(12, 17));
    for (std::size_t i = 0; i < 4; ++i) file[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    test::TempDir dir;
    test::write_file(dir / "big.png", file);
    // 20000 x 20000 is 400,000,000 pixels, past 268,435,456; turning and resizing are refused in
    // the same words.
    for (const Args& asked : {Args{"--rotate", "180"}, Args{"--resize", "160x"}}) {
        Args arguments = {"--image", "big.png"};
        arguments.insert(arguments.end(), asked.begin(), asked.end());
        const test::RunResult result = test::run_basconst(arguments, dir.path);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors,
                  "basconst: big.png: not a PNG picture basconst can read: the picture is 20000 x 20000 pixels; "
                  "basconst turns and resizes pictures of at most 268,435,456 pixels\n");
    }
    EXPECT_EQ(test::folder_entries(dir.path), Args{"big.png"});
}

// Resampling holds its result whole: a size past the bound is refused
// before the picture is read; the nearest pixel, which goes row by row, is
// not bounded so.
TEST(GeometryRuns, AResampledSizeTooLargeToHoldIsRefused) {
    test::TempDir dir;
    test::write_file(dir / "dot.png", ramp_png(2, 2));
    // A 2 x 2 picture is small, but stretching it to 20000 x 20000 would give 400,000,000
    // resampled pixels, so the size itself is refused.
    const test::RunResult result =
        test::run_basconst({"--image", "dot.png", "--resize", "20000x20000", "--fit", "stretch"}, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors,
              "basconst: dot.png: not a PNG picture basconst can read: resized to 20000 x 20000 pixels, the picture "
              "would be more than the 268,435,456 pixels basconst resizes to\n");
    EXPECT_EQ(test::folder_entries(dir.path), Args{"dot.png"});
}

// The same picture as a 24-bit BMP (rows going on as stored, blue first,
// bottom-up and top-down), a 32-bit BMP and an RGB PNG gives the same table
// through every step: turned, mirrored, resampled, nearest, dithered.
TEST(GeometryRuns, TheSamePictureGivesTheSameTableFromBmpOrPng) {
    test::RgbaPicture picture{13, 7, {}};
    test::PngContent png;
    png.width = picture.width;
    png.height = picture.height;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            // The `uint8_t` casts wrap x * 19 and y * 37 past 255, so the channels vary across the
            // whole range and not as one ramp.
            const test::Rgba pixel{std::uint8_t(x * 19), std::uint8_t(y * 37), std::uint8_t((x * y * 29) % 256)};
            picture.pixels.push_back(pixel);
            png.samples.insert(png.samples.end(), {pixel.red, pixel.green, pixel.blue});
        }
    }
    // At 13 pixels, a 24-bit row is 39 bytes, not a multiple of 4, so the two 24-bit files also
    // test BMP row padding. They differ only in the fourth field, which sets their row order.
    const test::Bytes files[] = {
        test::encode_png(png),
        test::encode_bmp(picture, {40, 24, 0, false, {}, {}}).bytes(),
        test::encode_bmp(picture, {40, 24, 0, true, {}, {}}).bytes(),
        test::encode_bmp(picture, {40, 32, 0, false, {}, {}}).bytes(),
    };
    struct Run {
        PictureGeometry geometry;
        bool dither;
    };
    // `{}` leaves the picture as read. The other runs take each step in turn, alone or combined,
    // each with and without dithering across the list.
    const Run runs[] = {
        {{}, false},
        {{}, true},
        {geometry(90, no_flip, 0, 0), false},
        {geometry(0, PictureFlip::Horizontal, 0, 0), true},
        {geometry(0, no_flip, 20, 9, PictureFit::Stretch), false},
        {geometry(270, PictureFlip::Vertical, 5, 0), true},
        {geometry(180, no_flip, 6, 6, PictureFit::Cover, ResizeFilter::Nearest), false},
    };
    for (const Run& run : runs) {
        std::vector<std::string> tables;
        for (const test::Bytes& file : files) {
            ImageFileOptions options;
            options.geometry = run.geometry;
            options.dither = run.dither;
            std::string table;
            ImageConversion conversion;
            JobReport report;
            // Every file is converted under the same name "pic", so the tables can be compared as
            // whole text, the constant's name included.
            EXPECT_EQ(convert_image_bytes(file, "pic", options, string_sink(table), conversion, report),
                      JobResult::Done)
                << report.reason;
            tables.push_back(table);
        }
        // Each BMP's table is compared to the PNG's table, file 0, with the run named in the
        // failure message.
        for (std::size_t file = 1; file < tables.size(); ++file) {
            EXPECT_EQ(tables[file], tables[0]) << "file " << file << ", rotated " << run.geometry.rotate << ", resized "
                                               << run.geometry.width << " x " << run.geometry.height;
        }
    }
}

}  // namespace
