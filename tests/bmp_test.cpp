// The BMP module in memory: statuses and their messages, new images, pixel
// addressing, palette access, and the row view.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "bmp/bmp.h"
#include "bmp/bmp_format.h"

namespace {

using test::bmp_file;
using test::TempDir;

// Creates an image through bmp_new and records a non-fatal failure naming the three arguments when
// it returns null; the pointer is still returned, so each caller follows with ASSERT_NE before
// touching the record.
BmpImagePtr new_image(std::uint32_t width, std::uint32_t height, std::uint16_t depth) {
    BmpImagePtr image(bmp_new(width, height, depth));
    EXPECT_NE(image, nullptr) << "bmp_new(" << width << ", " << height << ", " << depth << ")";
    return image;
}

// Serialises the fixture into a local byte vector, which stays alive for the whole
// bmp_load_from_memory call; on failure the message shows bmp_status() as a plain int so the code
// can be read even without a printer for BmpStatus.
BmpImagePtr load(const test::TestBmp& file) {
    const std::vector<std::uint8_t> bytes = file.bytes();
    BmpImagePtr image(bmp_load_from_memory(bytes));
    EXPECT_NE(image, nullptr) << "status " << static_cast<int>(bmp_status());
    return image;
}

// --- The status table --------------------------------------------------------

struct MessageCase {
    // Raw integer given to bmp_set_status, so values outside the enumerators, such as -1 or
    // INT_MAX, can be tried too.
    int value;
    const char* text;  // null: no message
};

// gtest finds this overload by argument-dependent lookup and uses it to name the parameter in
// failure output instead of dumping its bytes.
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << "status " << c.value;
}

class StatusMessageTest : public testing::TestWithParam<MessageCase> {};

// Sets the status from the raw integer, checks that bmp_status() returns the same integer, then
// checks the message: a null pointer where the case has none, otherwise the exact text.
TEST_P(StatusMessageTest, MessageOfLastStatus) {
    bmp_set_status(static_cast<BmpStatus>(GetParam().value));
    EXPECT_EQ(static_cast<int>(bmp_status()), GetParam().value);
    if (GetParam().text == nullptr) {
        EXPECT_EQ(bmp_status_message(), nullptr);
    } else {
        EXPECT_STREQ(bmp_status_message(), GetParam().text);
    }
}

// Covers 0 through 9 and the extremes of int: only 1 to 8 have messages, while 0, 9, negatives and
// INT_MAX/INT_MIN all give null.
INSTANTIATE_TEST_SUITE_P(
    EveryValue, StatusMessageTest,
    testing::Values(MessageCase{0, nullptr}, MessageCase{1, "General error"},
                    MessageCase{2, "Could not allocate enough memory to complete the operation"},
                    MessageCase{3, "File input/output error"}, MessageCase{4, "File not found"},
                    MessageCase{5, "File is not a supported BMP variant (must be uncompressed 8, 24 or 32 BPP)"},
                    MessageCase{6, "File is not a valid BMP image"},
                    MessageCase{7, "An argument is invalid or out of range"},
                    MessageCase{8, "The requested action is not compatible with the BMP's type"},
                    MessageCase{9, nullptr}, MessageCase{-1, nullptr}, MessageCase{INT_MAX, nullptr},
                    MessageCase{INT_MIN, nullptr}),
    [](const testing::TestParamInfo<MessageCase>& info) {
        const int value = info.param.value;
        // gtest names allow only letters, digits and underscores, so a negative value becomes
        // "minus_" plus its magnitude; widening to long long before negating keeps INT_MIN from
        // overflowing, giving "minus_2147483648".
        return value < 0 ? "minus_" + std::to_string(-static_cast<long long>(value)) : std::to_string(value);
    });

// Each operation sets the status it reports: a failure its own code, a success
// 0. The status is set to something else first, so a status left over from an
// earlier call cannot pass.
struct OperationCase {
    // Used both as the printed parameter and as the generated test name, so each entry needs a
    // unique, identifier-safe name.
    const char* name;
    // Receives the test's temporary directory so file operations have a place to read and write.
    std::function<void(const TempDir&)> run;
    // The status the operation must leave; the test also requires a non-null message for every
    // value except Success.
    BmpStatus expected;
};

void PrintTo(const OperationCase& c, std::ostream* os) {
    *os << c.name;
}

class OperationStatusTest : public testing::TestWithParam<OperationCase> {};

TEST_P(OperationStatusTest, SetsItsStatus) {
    // A fresh TempDir for each case, so files written by one case cannot affect another.
    const TempDir dir;
    // Pre-sets a status that differs from the expected one; GeneralFailure serves unless it is
    // itself expected, in which case WrongDepth is used, so only the call under test can produce
    // the expected value.
    const BmpStatus other =
        GetParam().expected == BmpStatus::GeneralFailure ? BmpStatus::WrongDepth : BmpStatus::GeneralFailure;
    bmp_set_status(other);
    GetParam().run(dir);
    EXPECT_EQ(bmp_status(), GetParam().expected);
    // The message always belongs to the status just set.
    if (GetParam().expected == BmpStatus::Success) {
        EXPECT_EQ(bmp_status_message(), nullptr);
    } else {
        EXPECT_NE(bmp_status_message(), nullptr);
    }
}

// Runs an operation on a fresh image without letting the image's own creation
// or release decide the status that is checked.
std::function<void(const TempDir&)> on_image(std::uint32_t width, std::uint32_t height, std::uint16_t depth,
                                             std::function<void(BmpImage*)> operation) {
    // Captures the size, depth and operation by value, so the returned function stays usable after
    // on_image returns.
    return [=](const TempDir&) {
        BmpImage* image = bmp_new(width, height, depth);
        // ASSERT_NE in a void lambda only returns from the lambda, so a failed bmp_new skips the
        // operation without dereferencing null.
        ASSERT_NE(image, nullptr);
        // Overwrites the Success that bmp_new left, so an operation that sets no status is caught.
        bmp_set_status(BmpStatus::GeneralFailure);
        operation(image);
        // Saves the operation's status before release, because bmp_release of a real image sets
        // Success; restoring it afterwards lets the test see the operation's own status.
        const BmpStatus status = bmp_status();
        bmp_release(image);
        bmp_set_status(status);
    };
}

// Each entry names an operation, runs it once and gives the status it must leave; failing entries
// also check the returned value, such as a null image or -1.
const OperationCase operation_cases[] = {
    {"new_width_0", [](const TempDir&) { EXPECT_EQ(bmp_new(0, 5, 24), nullptr); }, BmpStatus::BadArgument},
    {"new_height_0", [](const TempDir&) { EXPECT_EQ(bmp_new(5, 0, 24), nullptr); }, BmpStatus::BadArgument},
    // The size is checked before the depth.
    {"new_width_0_depth_16", [](const TempDir&) { EXPECT_EQ(bmp_new(0, 5, 16), nullptr); }, BmpStatus::BadArgument},
    {"new_depth_16", [](const TempDir&) { EXPECT_EQ(bmp_new(5, 5, 16), nullptr); }, BmpStatus::UnsupportedFormat},
    {"new_depth_0", [](const TempDir&) { EXPECT_EQ(bmp_new(5, 5, 0), nullptr); }, BmpStatus::UnsupportedFormat},
    {"new_success",
     [](const TempDir&) {
         // Image is created, then the status is forced to GeneralFailure so the expected Success
         // can only come from the release done by reset().
         BmpImagePtr image(bmp_new(2, 2, 32));
         EXPECT_NE(image, nullptr);
         bmp_set_status(BmpStatus::GeneralFailure);
         image.reset();  // releasing an image succeeds too
     },
     BmpStatus::Success},
    {"load_null_name", [](const TempDir&) { EXPECT_EQ(bmp_load(nullptr), nullptr); }, BmpStatus::BadArgument},
    {"load_missing_file", [](const TempDir& dir) { EXPECT_EQ(bmp_load(dir.file("missing.bmp").c_str()), nullptr); },
     BmpStatus::OpenFailed},
    {"load_short_file",
     [](const TempDir&) {
         // 53 zero bytes is one short of the 54 bytes that the 14-byte file header and the 40-byte
         // info header take together.
         const std::vector<std::uint8_t> bytes(53, 0);
         EXPECT_EQ(bmp_load_from_memory(bytes), nullptr);
     },
     BmpStatus::MalformedFile},
    {"load_depth_16",
     [](const TempDir&) {
         // Valid 24-bit fixture whose depth field is changed to 16 before serialising, so only the
         // depth decides the refusal.
         auto file = bmp_file(2, 2, 24);
         file.depth = 16;
         EXPECT_EQ(bmp_load_from_memory(file.bytes()), nullptr);
     },
     BmpStatus::UnsupportedFormat},
    {"load_no_pixel_bytes",
     [](const TempDir&) {
         // A width of 0 leaves the file with no pixel bytes; the loader reports this as NoMemory,
         // not MalformedFile.
         auto file = bmp_file(0, 2, 24);
         EXPECT_EQ(bmp_load_from_memory(file.bytes()), nullptr);
     },
     BmpStatus::NoMemory},
    {"load_success",
     [](const TempDir&) {
         // The bytes are kept in a named vector so the span passed to the loader refers to live
         // storage.
         const auto bytes = bmp_file(2, 2, 24).bytes();
         BmpImage* image = bmp_load_from_memory(bytes);
         EXPECT_NE(image, nullptr);
         // Same save-release-restore order as on_image: release would otherwise replace the load's
         // status with its own.
         const BmpStatus status = bmp_status();
         bmp_release(image);
         bmp_set_status(status);
     },
     BmpStatus::Success},
    {"save_null_name", on_image(1, 1, 24, [](BmpImage* image) { bmp_save(image, nullptr); }), BmpStatus::BadArgument},
    {"save_null_image", [](const TempDir& dir) { bmp_save(nullptr, dir.file("out.bmp").c_str()); },
     BmpStatus::IoFailure},
    {"save_into_missing_directory",
     [](const TempDir& dir) {
         // The on_image result is called at once with dir; the inner lambda captures dir by
         // reference, which holds because the call completes before dir is destroyed.
         on_image(1, 1, 24, [&](BmpImage* image) { bmp_save(image, dir.file("no/such/dir.bmp").c_str()); })(dir);
     },
     BmpStatus::OpenFailed},
    {"save_success",
     [](const TempDir& dir) {
         on_image(1, 1, 24, [&](BmpImage* image) { bmp_save(image, dir.file("out.bmp").c_str()); })(dir);
     },
     BmpStatus::Success},
    {"width_of_null", [](const TempDir&) { EXPECT_EQ(bmp_width(nullptr), -1); }, BmpStatus::BadArgument},
    {"height_of_null", [](const TempDir&) { EXPECT_EQ(bmp_height(nullptr), -1); }, BmpStatus::BadArgument},
    {"bits_per_pixel_of_null", [](const TempDir&) { EXPECT_EQ(bmp_bits_per_pixel(nullptr), 65535); },
     BmpStatus::BadArgument},
    {"width", on_image(3, 2, 24, [](BmpImage* image) { EXPECT_EQ(bmp_width(image), 3); }), BmpStatus::Success},
    {"height", on_image(3, 2, 24, [](BmpImage* image) { EXPECT_EQ(bmp_height(image), 2); }), BmpStatus::Success},
    {"bits_per_pixel", on_image(3, 2, 8, [](BmpImage* image) { EXPECT_EQ(bmp_bits_per_pixel(image), 8); }),
     BmpStatus::Success},
    {"pixel_rgb_outside",
     on_image(3, 2, 24, [](BmpImage* image) { bmp_pixel_rgb(image, 3, 0, nullptr, nullptr, nullptr); }),
     BmpStatus::BadArgument},
    {"pixel_rgb_all_outputs_null",
     on_image(3, 2, 24, [](BmpImage* image) { bmp_pixel_rgb(image, 2, 1, nullptr, nullptr, nullptr); }),
     BmpStatus::Success},
    {"put_pixel_rgb_at_8_bits", on_image(3, 2, 8, [](BmpImage* image) { bmp_put_pixel_rgb(image, 0, 0, 1, 2, 3); }),
     BmpStatus::WrongDepth},
    {"put_pixel_rgb", on_image(3, 2, 32, [](BmpImage* image) { bmp_put_pixel_rgb(image, 0, 0, 1, 2, 3); }),
     BmpStatus::Success},
    {"pixel_index_at_24_bits", on_image(3, 2, 24, [](BmpImage* image) { bmp_pixel_index(image, 0, 0, nullptr); }),
     BmpStatus::WrongDepth},
    {"pixel_index", on_image(3, 2, 8, [](BmpImage* image) { bmp_pixel_index(image, 0, 0, nullptr); }),
     BmpStatus::Success},
    {"put_pixel_index_at_32_bits", on_image(3, 2, 32, [](BmpImage* image) { bmp_put_pixel_index(image, 0, 0, 1); }),
     BmpStatus::WrongDepth},
    {"put_pixel_index", on_image(3, 2, 8, [](BmpImage* image) { bmp_put_pixel_index(image, 0, 0, 1); }),
     BmpStatus::Success},
    {"palette_entry_of_null", [](const TempDir&) { bmp_palette_entry(nullptr, 0, nullptr, nullptr, nullptr); },
     BmpStatus::BadArgument},
    {"palette_entry_at_24_bits",
     on_image(3, 2, 24, [](BmpImage* image) { bmp_palette_entry(image, 0, nullptr, nullptr, nullptr); }),
     BmpStatus::WrongDepth},
    {"palette_entry",
     on_image(3, 2, 8, [](BmpImage* image) { bmp_palette_entry(image, 255, nullptr, nullptr, nullptr); }),
     BmpStatus::Success},
    {"put_palette_entry_at_32_bits",
     on_image(3, 2, 32, [](BmpImage* image) { bmp_put_palette_entry(image, 0, 1, 2, 3); }), BmpStatus::WrongDepth},
    {"put_palette_entry", on_image(3, 2, 8, [](BmpImage* image) { bmp_put_palette_entry(image, 9, 1, 2, 3); }),
     BmpStatus::Success},
    {"row_outside", on_image(3, 2, 24, [](BmpImage* image) { EXPECT_TRUE(bmp_row(image, 2).empty()); }),
     BmpStatus::BadArgument},
    {"row", on_image(3, 2, 24, [](BmpImage* image) { EXPECT_EQ(bmp_row(image, 1).size(), 9u); }), BmpStatus::Success},
};

// Generated names come straight from each entry's name field.
INSTANTIATE_TEST_SUITE_P(Operations, OperationStatusTest, testing::ValuesIn(operation_cases),
                         [](const testing::TestParamInfo<OperationCase>& info) { return info.param.name; });

// Releasing null does nothing to the status, unlike releasing a real image, which sets Success.
TEST(BmpRelease, NullImageLeavesTheStatus) {
    bmp_set_status(BmpStatus::MalformedFile);
    bmp_release(nullptr);
    EXPECT_EQ(bmp_status(), BmpStatus::MalformedFile);
}

// The accessors return the stored fields reinterpreted as signed: 0xFFFFFFFE reads as -2 and
// 0x80000000 as INT32_MIN, while depth comes back as the unsigned 65535.
TEST(BmpAccessors, ReturnTheFieldBitsAsSigned) {
    // A record filled by hand: the accessors reinterpret the 32 bits.
    BmpImage image;
    image.width = 0xFFFFFFFEu;
    image.height = 0x80000000u;
    image.depth = 0xFFFF;
    EXPECT_EQ(bmp_width(&image), -2);
    EXPECT_EQ(bmp_height(&image), INT32_MIN);
    EXPECT_EQ(bmp_bits_per_pixel(&image), 0xFFFF);
    // Each accessor call on a non-null image sets Success, whatever status came before.
    EXPECT_EQ(bmp_status(), BmpStatus::Success);
}

// --- New images -------------------------------------------------------------

struct NewImageCase {
    std::uint32_t width;
    std::uint32_t height;
    std::uint16_t depth;
    // Expected pixel byte count: padded row length times height.
    std::uint32_t image_size;
    // 54 for 24 and 32 bits; 1078 for 8 bits, which adds 1024 palette bytes.
    std::uint32_t pixel_offset;
    // pixel_offset plus image_size.
    std::uint32_t total_size;
};

void PrintTo(const NewImageCase& c, std::ostream* os) {
    *os << c.width << " x " << c.height << " at " << c.depth << " bits";
}

class NewImageTest : public testing::TestWithParam<NewImageCase> {};

TEST_P(NewImageTest, HeaderAndZeroedBuffers) {
    const NewImageCase& c = GetParam();
    // Forced to a failure first, so the Success checked below must come from bmp_new.
    bmp_set_status(BmpStatus::GeneralFailure);
    const BmpImagePtr image = new_image(c.width, c.height, c.depth);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(bmp_status(), BmpStatus::Success);

    // 19778 is 0x4D42, the two bytes 'B' 'M' read as a little-endian 16-bit value.
    EXPECT_EQ(image->signature, 19778);
    EXPECT_EQ(image->total_size, c.total_size);
    EXPECT_EQ(image->reserved_a, 0);
    EXPECT_EQ(image->reserved_b, 0);
    EXPECT_EQ(image->pixel_offset, c.pixel_offset);
    EXPECT_EQ(image->info_size, 40u);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->planes, 1);
    EXPECT_EQ(image->depth, c.depth);
    EXPECT_EQ(image->compression, 0u);
    EXPECT_EQ(image->image_size, c.image_size);
    EXPECT_EQ(image->x_pixels_per_metre, 0u);
    EXPECT_EQ(image->y_pixels_per_metre, 0u);
    EXPECT_EQ(image->colours_used, 0u);
    EXPECT_EQ(image->colours_important, 0u);

    // 256 palette entries of 4 bytes each, all zero, exist only at 8 bits; other depths keep an
    // empty palette.
    EXPECT_EQ(test::bytes_of(image->palette), std::vector<std::uint8_t>(c.depth == 8 ? 1024 : 0, 0));
    // Every pixel byte, padding included, starts at zero.
    EXPECT_EQ(test::bytes_of(image->pixels), std::vector<std::uint8_t>(c.image_size, 0));
}

// Worked sizes: 1 x 1 at 8 bits pads 1 byte to 4, giving 54 + 1024 = 1078 and 1082 in total; 7 x 2
// at 8 bits pads 7 to 8, giving 16 pixel bytes and 1094; 5 x 1 at 32 bits needs no padding, giving
// 20 and 74.
INSTANTIATE_TEST_SUITE_P(Sizes, NewImageTest,
                         testing::Values(NewImageCase{3, 2, 24, 24, 54, 78},  // rows of 9 padded to 12
                                         NewImageCase{1, 1, 8, 4, 1078, 1082}, NewImageCase{5, 1, 32, 20, 54, 74},
                                         NewImageCase{4, 3, 24, 36, 54, 90},  // 12: already a multiple of 4
                                         NewImageCase{7, 2, 8, 16, 1078, 1094}),
                         [](const testing::TestParamInfo<NewImageCase>& info) {
                             // Produces names such as "3x2_at_24".
                             const NewImageCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "_at_" +
                                    std::to_string(c.depth);
                         });

struct TooLargeCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint16_t depth;
};

void PrintTo(const TooLargeCase& c, std::ostream* os) {
    *os << c.name;
}

class NewImageTooLargeTest : public testing::TestWithParam<TooLargeCase> {};

// Byte counts that wrap in 32 bits would give buffers smaller than the image.
TEST_P(NewImageTooLargeTest, IsRefused) {
    bmp_set_status(BmpStatus::GeneralFailure);
    EXPECT_EQ(bmp_new(GetParam().width, GetParam().height, GetParam().depth), nullptr);
    EXPECT_EQ(bmp_status(), BmpStatus::BadArgument);
}

// Each case overflows at a different stage: the row length, the row times the height, or the final
// addition of the header and palette bytes.
INSTANTIATE_TEST_SUITE_P(ByteCounts, NewImageTooLargeTest,
                         testing::Values(
                             // One row already exceeds 32 bits (3 * 0x55555556 = 2^32 + 2).
                             TooLargeCase{"row_wraps", 0x55555556u, 1, 24},
                             TooLargeCase{"row_and_height_at_maximum", 0xFFFFFFFFu, 0xFFFFFFFFu, 32},
                             // 65536 * 65536 = 2^32 exactly.
                             TooLargeCase{"pixel_bytes_wrap", 65536, 65536, 8},
                             // Pixel bytes 4294967204 fit, but with 1078 header and palette bytes
                             // the file size does not.
                             TooLargeCase{"file_size_wraps", 4, 1073741801u, 8},
                             // 4 * 1073741811 = 4294967244 fits, plus 54 does not.
                             TooLargeCase{"file_size_wraps_without_palette", 1, 1073741811u, 24}),
                         [](const testing::TestParamInfo<TooLargeCase>& info) { return info.param.name; });

// A fresh 8-bit image has index 0 everywhere and an all-zero entry 0, so both reads give zeros;
// the outputs start at 9 so a skipped write would show.
TEST(NewImage, EightBitPixelsReadAsBlackAndIndexZero) {
    const BmpImagePtr image = new_image(3, 2, 8);
    ASSERT_NE(image, nullptr);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            std::uint8_t red = 9, green = 9, blue = 9, index = 9;
            bmp_pixel_rgb(image.get(), x, y, &red, &green, &blue);
            bmp_pixel_index(image.get(), x, y, &index);
            EXPECT_EQ((std::vector<int>{red, green, blue, index}), (std::vector<int>{0, 0, 0, 0}));
        }
    }
}

// --- Pixel addressing ----------------------------------------------------------

// Rows are stored bottom-up: y = 0 is the last stored row.
TEST(PixelAddressing, TwentyFourBitRowsBottomUp) {
    // 3 pixels at 24 bits take 9 bytes, padded to a 12-byte row; two rows give 24 bytes.
    const BmpImagePtr image = new_image(3, 2, 24);
    ASSERT_NE(image, nullptr);
    // With two rows, y = 1 is the bottom row and is stored first, at offset 0.
    bmp_put_pixel_rgb(image.get(), 0, 1, 11, 12, 13);  // bottom-left: the first stored byte
    bmp_put_pixel_rgb(image.get(), 0, 0, 21, 22, 23);  // top-left: starts the last row
    bmp_put_pixel_rgb(image.get(), 2, 0, 31, 32, 33);  // top-right
    EXPECT_EQ(bmp_status(), BmpStatus::Success);

    // Each pixel is stored blue, green, red, which is why 11, 12, 13 appear as 13, 12, 11.
    const std::vector<std::uint8_t> expected = {
        13, 12, 11, 0, 0, 0, 0,  0,  0,  0, 0, 0,  // y = 1, stored first, 3 padding bytes
        23, 22, 21, 0, 0, 0, 33, 32, 31, 0, 0, 0,  // y = 0
    };
    EXPECT_EQ(test::bytes_of(image->pixels), expected);

    std::uint8_t red = 0, green = 0, blue = 0;
    // Reading the same pixel reverses the order back to red, green, blue.
    bmp_pixel_rgb(image.get(), 2, 0, &red, &green, &blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{31, 32, 33}));
}

TEST(PixelAddressing, ThirtyTwoBitKeepsTheFourthByte) {
    // At 32 bits a row is 8 bytes with no padding; y = 0 is the second stored row, at offset 8.
    const BmpImagePtr image = new_image(2, 2, 32);
    ASSERT_NE(image, nullptr);
    // Pixel (1, 0): last row (offset 8), second pixel (+4).
    image->pixels[15] = 0xAB;
    // Writes only bytes 12 to 14 in blue, green, red order; byte 15 keeps the 0xAB set above.
    bmp_put_pixel_rgb(image.get(), 1, 0, 1, 2, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(image->pixels.begin() + 12, image->pixels.end()),
              (std::vector<std::uint8_t>{3, 2, 1, 0xAB}));
    // The others' fourth bytes stay 0 as created.
    EXPECT_EQ(image->pixels[3], 0);
    EXPECT_EQ(image->pixels[11], 0);

    std::uint8_t red = 0, green = 0, blue = 0;
    bmp_pixel_rgb(image.get(), 1, 0, &red, &green, &blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{1, 2, 3}));
}

// Rows lie one padded row length apart (12 bytes for 3 pixels at 24 bits),
// whatever image_size says: a file may store a longer size field, or one that
// is not a whole number of rows, and its rows are still where the format puts
// them. A size short of the padded rows is refused at load (see the loading
// tests).
struct StrideCase {
    // Also serves as the generated test name.
    const char* name;
    // Value written into the header's image_size field; the pixel data is made exactly this long.
    std::uint32_t image_size;
};

void PrintTo(const StrideCase& c, std::ostream* os) {
    *os << c.name;
}

class StrideTest : public testing::TestWithParam<StrideCase> {};

TEST_P(StrideTest, RowsStartAtMultiplesOfThePaddedRow) {
    auto file = bmp_file(3, 2, 24);
    // 24 matches two padded rows exactly; 32 is longer, 37 ends partway through a row, and 26 has
    // two bytes past the rows.
    file.image_size = GetParam().image_size;
    // Pixel bytes come from test::pattern, so each position holds a value that can be compared.
    file.pixels = test::pattern(file.image_size, 0x10);
    const BmpImagePtr image = load(file);
    ASSERT_NE(image, nullptr);
    // 3 pixels times 3 bytes is 9, padded up to 12, whatever image_size says.
    constexpr std::uint32_t stride = 12;

    // Reading: pixel (1, 0) lies at stride + 3, pixel (2, 1) at 6.
    std::uint8_t red = 0, green = 0, blue = 0;
    // y = 0 is the top row and is stored second, starting at 12; x = 1 adds 3.
    bmp_pixel_rgb(image.get(), 1, 0, &red, &green, &blue);
    EXPECT_EQ((std::vector<int>{blue, green, red}),
              (std::vector<int>{file.pixels[stride + 3], file.pixels[stride + 4], file.pixels[stride + 5]}));
    // y = 1 is stored first, at 0; x = 2 adds 6.
    bmp_pixel_rgb(image.get(), 2, 1, &red, &green, &blue);
    EXPECT_EQ((std::vector<int>{blue, green, red}), (std::vector<int>{file.pixels[6], file.pixels[7], file.pixels[8]}));

    // Writing lands in the same place, and so does the row view.
    bmp_put_pixel_rgb(image.get(), 0, 0, 0xC1, 0xC2, 0xC3);
    // The whole buffer is compared, so bytes past the rows in the longer sizes must stay as
    // loaded.
    std::vector<std::uint8_t> expected = file.pixels;
    expected[stride] = 0xC3;
    expected[stride + 1] = 0xC2;
    expected[stride + 2] = 0xC1;
    EXPECT_EQ(test::bytes_of(image->pixels), expected);
    // The row view for y = 0 points into the buffer at the stride and spans only the 9 pixel
    // bytes, leaving out the padding.
    const std::span<const std::uint8_t> top = bmp_row(image.get(), 0);
    EXPECT_EQ(top.data(), image->pixels.data() + stride);
    EXPECT_EQ(top.size(), 9u);
}

INSTANTIATE_TEST_SUITE_P(ImageSizes, StrideTest,
                         testing::Values(StrideCase{"padded_rows", 24}, StrideCase{"longer_rows", 32},
                                         StrideCase{"not_whole_rows", 37}, StrideCase{"rows_and_two_bytes", 26}),
                         [](const testing::TestParamInfo<StrideCase>& info) { return info.param.name; });

// --- Palette ------------------------------------------------------------------

TEST(Palette, EightBitPixelsReadThroughTheirEntries) {
    // 2 pixels at 8 bits take 2 bytes, padded to a 4-byte row, so the buffer is 8 bytes.
    const BmpImagePtr image = new_image(2, 2, 8);
    ASSERT_NE(image, nullptr);
    // Entries 0, 200 and 255 cover the first, a middle and the last entry of the 256.
    bmp_put_palette_entry(image.get(), 0, 10, 20, 30);
    bmp_put_palette_entry(image.get(), 200, 40, 50, 60);
    bmp_put_palette_entry(image.get(), 255, 70, 80, 90);
    // Pixel (1, 0) is in the top row, stored second: offset 4 plus 1 gives byte 5.
    bmp_put_pixel_index(image.get(), 1, 0, 200);
    // Pixel (0, 1) is in the bottom row, stored first: byte 0.
    bmp_put_pixel_index(image.get(), 0, 1, 255);

    // Entries are stored blue, green, red, reserved.
    EXPECT_EQ(std::vector<std::uint8_t>(image->palette.begin() + 800, image->palette.begin() + 804),
              (std::vector<std::uint8_t>{60, 50, 40, 0}));
    // Entry 255 is the last 4 bytes of the 1024-byte palette.
    EXPECT_EQ(std::vector<std::uint8_t>(image->palette.end() - 4, image->palette.end()),
              (std::vector<std::uint8_t>{90, 80, 70, 0}));
    // Index bytes, bottom row first, rows padded to 4.
    EXPECT_EQ(test::bytes_of(image->pixels), (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 200, 0, 0}));

    // One expected pixel: its index and the colour of the entry it selects.
    struct Expected {
        std::uint32_t x, y;
        int index, red, green, blue;
    };
    // Pixel (0, 0) was never written, so it keeps index 0 and reads through entry 0.
    for (const Expected& e :
         {Expected{1, 0, 200, 40, 50, 60}, Expected{0, 1, 255, 70, 80, 90}, Expected{0, 0, 0, 10, 20, 30}}) {
        std::uint8_t red = 0, green = 0, blue = 0, index = 0;
        bmp_pixel_rgb(image.get(), e.x, e.y, &red, &green, &blue);
        bmp_pixel_index(image.get(), e.x, e.y, &index);
        EXPECT_EQ((std::vector<int>{index, red, green, blue}), (std::vector<int>{e.index, e.red, e.green, e.blue}))
            << "pixel (" << e.x << ", " << e.y << ")";
    }

    // Reading an entry directly gives red, green, blue, the reverse of the stored order.
    std::uint8_t red = 0, green = 0, blue = 0;
    bmp_palette_entry(image.get(), 200, &red, &green, &blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{40, 50, 60}));
}

TEST(Palette, ReservedByteIsNeverTouched) {
    const BmpImagePtr image = new_image(1, 1, 8);
    ASSERT_NE(image, nullptr);
    // Byte 31 is the fourth byte of entry 7, which starts at 4 * 7 = 28.
    image->palette[4 * 7 + 3] = 0x77;
    // Writes only bytes 28 to 30, in blue, green, red order.
    bmp_put_palette_entry(image.get(), 7, 1, 2, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(image->palette.begin() + 28, image->palette.begin() + 32),
              (std::vector<std::uint8_t>{3, 2, 1, 0x77}));
}

TEST(Palette, NullOutputsAreSkipped) {
    const BmpImagePtr image = new_image(1, 1, 8);
    ASSERT_NE(image, nullptr);
    // Null output pointers are skipped, and the call still succeeds.
    bmp_put_palette_entry(image.get(), 3, 1, 2, 3);
    std::uint8_t green = 0;
    bmp_palette_entry(image.get(), 3, nullptr, &green, nullptr);
    EXPECT_EQ(green, 2);
    bmp_put_palette_entry(image.get(), 0, 4, 5, 6);
    std::uint8_t red = 0, blue = 0;
    // At 8 bits the only pixel has index 0, so its colour is entry 0, set just above; green is not
    // requested.
    bmp_pixel_rgb(image.get(), 0, 0, &red, nullptr, &blue);
    EXPECT_EQ((std::vector<int>{red, blue}), (std::vector<int>{4, 6}));
    EXPECT_EQ(bmp_status(), BmpStatus::Success);
}

// --- Failures change nothing --------------------------------------------------

// One call of a pixel or palette operation with the outputs it may write.
struct Outputs {
    // Each output starts at 0x5A, so any byte written by a refused call shows up in the check.
    std::uint8_t red = 0x5A, green = 0x5A, blue = 0x5A, index = 0x5A;
};
using Operation = std::function<void(BmpImage*, std::uint32_t, std::uint32_t, Outputs&)>;

// Each wrapper calls one library operation with a fixed signature so the refusal table can store
// them side by side.
const Operation pixel_rgb = [](BmpImage* image, std::uint32_t x, std::uint32_t y, Outputs& out) {
    bmp_pixel_rgb(image, x, y, &out.red, &out.green, &out.blue);
};
const Operation put_pixel_rgb = [](BmpImage* image, std::uint32_t x, std::uint32_t y, Outputs&) {
    bmp_put_pixel_rgb(image, x, y, 1, 2, 3);
};
const Operation pixel_index = [](BmpImage* image, std::uint32_t x, std::uint32_t y, Outputs& out) {
    bmp_pixel_index(image, x, y, &out.index);
};
const Operation put_pixel_index = [](BmpImage* image, std::uint32_t x, std::uint32_t y, Outputs&) {
    bmp_put_pixel_index(image, x, y, 4);
};
// The palette operations take no coordinates; x picks the entry.
const Operation palette_entry = [](BmpImage* image, std::uint32_t x, std::uint32_t, Outputs& out) {
    // The cast keeps only the low 8 bits of x as the entry number.
    bmp_palette_entry(image, static_cast<std::uint8_t>(x), &out.red, &out.green, &out.blue);
};
const Operation put_palette_entry = [](BmpImage* image, std::uint32_t x, std::uint32_t, Outputs&) {
    bmp_put_palette_entry(image, static_cast<std::uint8_t>(x), 1, 2, 3);
};

struct RefusalCase {
    const char* name;
    // One of the wrappers above.
    Operation operation;
    std::uint16_t depth;  // of a 3 x 2 image with non-zero bytes everywhere
    // When true, null is passed instead of the loaded image; the image is still loaded so its
    // bytes can be compared afterwards.
    bool null_image;
    std::uint32_t x, y;
    // Status the refusal must set.
    BmpStatus expected;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

// A refusal must set its status, leave every output at 0x5A, and leave the pixel and palette bytes
// exactly as loaded from the fixture.
TEST_P(RefusalTest, ChangesNothing) {
    const RefusalCase& c = GetParam();
    // 3 x 2 fixture at the case's depth; its palette exists only at 8 bits.
    auto file = bmp_file(3, 2, c.depth);
    const BmpImagePtr image = load(file);
    ASSERT_NE(image, nullptr);
    Outputs outputs;
    // The image stays owned by the test's pointer even when null is passed, so it is released at
    // the end.
    c.operation(c.null_image ? nullptr : image.get(), c.x, c.y, outputs);
    EXPECT_EQ(bmp_status(), c.expected);
    EXPECT_EQ((std::vector<int>{outputs.red, outputs.green, outputs.blue, outputs.index}),
              (std::vector<int>{0x5A, 0x5A, 0x5A, 0x5A}));
    EXPECT_EQ(test::bytes_of(image->pixels), file.pixels);
    EXPECT_EQ(test::bytes_of(image->palette), file.palette);
}

// The maximum coordinates show the bounds check holds even where computing an address would
// overflow; the 8-bit and 24-bit outside cases show a bad coordinate is reported as BadArgument
// before the depth is looked at.
INSTANTIATE_TEST_SUITE_P(
    Operations, RefusalTest,
    testing::Values(
        // Coordinates: width and height themselves are outside.
        RefusalCase{"pixel_rgb_x_at_width", pixel_rgb, 24, false, 3, 0, BmpStatus::BadArgument},
        RefusalCase{"pixel_rgb_y_at_height", pixel_rgb, 24, false, 0, 2, BmpStatus::BadArgument},
        RefusalCase{"pixel_rgb_far_outside_8_bit", pixel_rgb, 8, false, 0xFFFFFFFFu, 0xFFFFFFFFu,
                    BmpStatus::BadArgument},
        RefusalCase{"put_pixel_rgb_x_at_width", put_pixel_rgb, 32, false, 3, 1, BmpStatus::BadArgument},
        RefusalCase{"put_pixel_rgb_y_at_height", put_pixel_rgb, 24, false, 2, 2, BmpStatus::BadArgument},
        RefusalCase{"pixel_index_x_at_width", pixel_index, 8, false, 3, 0, BmpStatus::BadArgument},
        RefusalCase{"pixel_index_y_at_height", pixel_index, 8, false, 0, 2, BmpStatus::BadArgument},
        RefusalCase{"put_pixel_index_x_at_width", put_pixel_index, 8, false, 3, 0, BmpStatus::BadArgument},
        RefusalCase{"put_pixel_index_y_at_height", put_pixel_index, 8, false, 0, 2, BmpStatus::BadArgument},
        // Coordinates are checked before the depth.
        RefusalCase{"put_pixel_rgb_outside_at_8_bits", put_pixel_rgb, 8, false, 3, 0, BmpStatus::BadArgument},
        RefusalCase{"pixel_index_outside_at_24_bits", pixel_index, 24, false, 0, 2, BmpStatus::BadArgument},
        // Null images.
        RefusalCase{"pixel_rgb_null", pixel_rgb, 24, true, 0, 0, BmpStatus::BadArgument},
        RefusalCase{"put_pixel_rgb_null", put_pixel_rgb, 24, true, 0, 0, BmpStatus::BadArgument},
        RefusalCase{"pixel_index_null", pixel_index, 8, true, 0, 0, BmpStatus::BadArgument},
        RefusalCase{"put_pixel_index_null", put_pixel_index, 8, true, 0, 0, BmpStatus::BadArgument},
        RefusalCase{"palette_entry_null", palette_entry, 8, true, 0, 0, BmpStatus::BadArgument},
        RefusalCase{"put_palette_entry_null", put_palette_entry, 8, true, 0, 0, BmpStatus::BadArgument},
        // Depths an operation does not accept.
        RefusalCase{"put_pixel_rgb_at_8_bits", put_pixel_rgb, 8, false, 0, 0, BmpStatus::WrongDepth},
        RefusalCase{"pixel_index_at_24_bits", pixel_index, 24, false, 0, 0, BmpStatus::WrongDepth},
        RefusalCase{"pixel_index_at_32_bits", pixel_index, 32, false, 0, 0, BmpStatus::WrongDepth},
        RefusalCase{"put_pixel_index_at_24_bits", put_pixel_index, 24, false, 0, 0, BmpStatus::WrongDepth},
        RefusalCase{"put_pixel_index_at_32_bits", put_pixel_index, 32, false, 0, 0, BmpStatus::WrongDepth},
        RefusalCase{"palette_entry_at_24_bits", palette_entry, 24, false, 0, 0, BmpStatus::WrongDepth},
        RefusalCase{"palette_entry_at_32_bits", palette_entry, 32, false, 0, 0, BmpStatus::WrongDepth},
        RefusalCase{"put_palette_entry_at_24_bits", put_palette_entry, 24, false, 0, 0, BmpStatus::WrongDepth},
        RefusalCase{"put_palette_entry_at_32_bits", put_palette_entry, 32, false, 0, 0, BmpStatus::WrongDepth}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A record is public and may be changed by hand; the operations still keep
// inside its buffers.
TEST(HandEditedRecord, AddressesOutsideTheBuffersAreRefused) {
    // 2 pixels at 24 bits take 6 bytes, padded to an 8-byte row.
    const BmpImagePtr image = new_image(2, 2, 24);
    ASSERT_NE(image, nullptr);
    image->width = 100;  // rows now claim more bytes than the stride holds
    Outputs outputs;
    // x = 99 is inside the edited width, but its 3 bytes would lie far past the 8-byte row, so the
    // read is refused with its outputs untouched.
    pixel_rgb(image.get(), 99, 0, outputs);
    EXPECT_EQ(bmp_status(), BmpStatus::BadArgument);
    EXPECT_EQ(outputs.red, 0x5A);
    // The row view is refused the same way: 300 claimed bytes cannot fit in the row.
    EXPECT_TRUE(bmp_row(image.get(), 0).empty());

    const BmpImagePtr indexed = new_image(1, 1, 8);
    ASSERT_NE(indexed, nullptr);
    // Only 8 palette bytes remain, which holds entries 0 and 1.
    indexed->palette.erase(indexed->palette.begin() + 8, indexed->palette.end());  // entries 2 and above are gone
    // Setting index 2 succeeds, since the pixel is inside the buffer; only its later lookup
    // reaches past the palette.
    bmp_put_pixel_index(indexed.get(), 0, 0, 2);
    // Converting index 2 to a colour would read bytes 8 to 11, which are gone, so it is refused.
    pixel_rgb(indexed.get(), 0, 0, outputs);
    EXPECT_EQ(bmp_status(), BmpStatus::BadArgument);
    // Writing entry 2 needs the same missing bytes and is refused too.
    bmp_put_palette_entry(indexed.get(), 2, 1, 2, 3);
    EXPECT_EQ(bmp_status(), BmpStatus::BadArgument);
    EXPECT_EQ(outputs.red, 0x5A);
}

// --- Row view -------------------------------------------------------------------

TEST(RowView, TopRowFirstWithoutPadding) {
    // Row y = 0 is stored second, at 12; row y = 1 is stored first, at 0.
    auto file = bmp_file(3, 2, 24);  // rows of 9 bytes padded to 12
    const BmpImagePtr image = load(file);
    ASSERT_NE(image, nullptr);
    const std::span<const std::uint8_t> top = bmp_row(image.get(), 0);
    const std::span<const std::uint8_t> bottom = bmp_row(image.get(), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(top.begin(), top.end()),
              std::vector<std::uint8_t>(file.pixels.begin() + 12, file.pixels.begin() + 21));
    EXPECT_EQ(std::vector<std::uint8_t>(bottom.begin(), bottom.end()),
              std::vector<std::uint8_t>(file.pixels.begin(), file.pixels.begin() + 9));

    // Agrees with the pixel operation for every pixel.
    for (std::uint32_t y = 0; y < 2; ++y) {
        // Row bytes are in stored order: blue, green, red for each pixel, 3 bytes apart.
        const std::span<const std::uint8_t> row = bmp_row(image.get(), y);
        for (std::uint32_t x = 0; x < 3; ++x) {
            std::uint8_t red = 0, green = 0, blue = 0;
            bmp_pixel_rgb(image.get(), x, y, &red, &green, &blue);
            EXPECT_EQ((std::vector<int>{blue, green, red}),
                      (std::vector<int>{row[3 * x], row[3 * x + 1], row[3 * x + 2]}));
        }
    }
}

TEST(RowView, EightAndThirtyTwoBits) {
    // 5 pixels at 8 bits take a 5-byte view of an 8-byte stored row; with one row, y = 0 is at
    // offset 0.
    const BmpImagePtr indexed = load(bmp_file(5, 1, 8));
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(bmp_row(indexed.get(), 0).size(), 5u);
    EXPECT_EQ(bmp_row(indexed.get(), 0).data(), indexed->pixels.data());

    // 2 pixels at 32 bits make an 8-byte row; with 3 rows, y = 0 is the last stored row, at 2 * 8
    // = 16.
    const BmpImagePtr wide = load(bmp_file(2, 3, 32));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(bmp_row(wide.get(), 0).size(), 8u);
    EXPECT_EQ(bmp_row(wide.get(), 0).data(), wide->pixels.data() + 16);
}

TEST(RowView, NullImage) {
    // Null yields an empty span rather than failing, and sets BadArgument.
    EXPECT_TRUE(bmp_row(nullptr, 0).empty());
    EXPECT_EQ(bmp_status(), BmpStatus::BadArgument);
}

}  // namespace
