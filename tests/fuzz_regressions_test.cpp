// What the fuzz targets found, kept as fixtures (fuzz/regressions/TARGET):
// each input goes again through the code that failed on it, which must now
// end cleanly (the sanitizer builds watch it too).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "allocation_watch.h"
#include "bmp/bmp_picture.h"
#include "fixtures.h"
#include "font/freetype_font.h"
#include "font/glyph_packer.h"
#include "image/png_reader.h"
#include "image/webp_reader.h"
#include "libpng_reading.h"
#include "library_readings.h"
#include "models.h"

namespace {

namespace fs = std::filesystem;

// A BDF glyph whose bitmap FreeType gives without pixels (a buffer of null):
// it is drawn blank.
TEST(FuzzRegressions, FontSourcesAreDrawnOrRefused) {
    std::size_t inputs = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(BASCONST_SOURCE_DIR) / "fuzz/regressions/font_sources")) {
        const test::Bytes bytes = test::read_bytes(entry.path());
        ASSERT_FALSE(bytes.empty());
        FontSourceOptions options;
        if (bytes[0] < 128) options.size = 6 + bytes[0] % 32;
        FontGrid grid;
        std::string problem;
        const std::span<const std::uint8_t> file = std::span(bytes).subspan(1);
        if (draw_font_grid(file, options, grid, problem)) {
            PackedFont font;
            EXPECT_EQ(pack_font(font_layout(grid.header), grid.pixels, font), PackResult::Packed) << entry.path();
        } else {
            EXPECT_FALSE(problem.empty()) << entry.path();
        }
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
}

// A 65,533 x 65,533 picture claimed by a 50-byte file with the 12-byte
// header: the plain decoder allocated the whole picture (17 GB) before
// checking that the file holds its rows; the reader refuses it first.
// Reader and decoder must agree on every input here, each within the
// fuzzer's allocation limit of 256 MB.
TEST(FuzzRegressions, BmpPicturesAreReadOrRefusedWithinTheMemoryLimit) {
    std::size_t inputs = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(BASCONST_SOURCE_DIR) / "fuzz/regressions/bmp_picture")) {
        const test::Bytes bytes = test::read_bytes(entry.path());
        BmpPicture picture;
        std::string reason;
        BmpStatus status{};
        model::BmpPictureReading reading;
        std::size_t largest = 0;
        {
            const test::AllocationWatch watch(std::size_t{256} << 20);
            status = bmp_read_picture_from_memory(bytes, picture, reason);
            reading = model::decode_bmp_picture(bytes);
            largest = test::largest_allocation();
        }
        EXPECT_LT(largest, std::size_t{256} << 20) << entry.path();
        EXPECT_EQ(static_cast<int>(status), reading.status) << entry.path() << ": " << reason;
        if (status == BmpStatus::Success) {
            EXPECT_EQ(test::bytes_of(picture.rgba), reading.rgba) << entry.path();
        } else {
            EXPECT_FALSE(reason.empty()) << entry.path();
        }
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
}

// Files the PNG target found when it was checked against the tests' own
// plain reading, which was wrong on them: a PNG with two palettes (libpng
// refuses the second, "PLTE: duplicate"), and a grey PNG with a second tRNS
// after its IDAT (libpng keeps the first); and a PNG with a chunk ahead of
// IHDR, which libpng lets through when it passes the chunk over unstored
// (the reader now checks the order itself). The target now checks against
// libpng's own reading, and so does this replay: what that reading decodes,
// the reader reads to the same pixels; what the reader reads, it decodes; a
// refusal has a reason.
TEST(FuzzRegressions, PngPicturesAreReadAsLibpngReadsThem) {
    std::size_t inputs = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(BASCONST_SOURCE_DIR) / "fuzz/regressions/png")) {
        const test::Bytes bytes = test::read_bytes(entry.path());
        RgbaPicture picture;
        std::string problem;
        const PngResult result = read_png(bytes, picture, problem);
        const model::LibpngReading libpng = model::read_png_with_libpng(bytes);
        ASSERT_TRUE(libpng.judged) << entry.path();
        ASSERT_EQ(result == PngResult::Read, libpng.read) << entry.path() << ": " << problem << libpng.message;
        if (libpng.read) {
            EXPECT_TRUE(model::agrees_with_libpng(libpng, picture.width, picture.height, picture.rgba)) << entry.path();
        } else {
            EXPECT_FALSE(problem.empty()) << entry.path();
        }
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
}

// What fuzz_webp found: a lossless WebP whose header says it has no alpha
// decodes to some, which libwebp gives; the reader took the header's word
// and dropped it. Now a WebP is always read as RGBA, as libwebp decodes it.
TEST(FuzzRegressions, WebpPicturesAreReadAsLibwebpDecodesThem) {
    std::size_t inputs = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(BASCONST_SOURCE_DIR) / "fuzz/regressions/webp")) {
        const test::Bytes bytes = test::read_bytes(entry.path());
        RgbaPicture picture;
        PictureReading reading;
        const PictureResult result = read_webp_rows(bytes, gather_picture(picture), reading);
        const model::LibraryReading libwebp = model::read_webp_with_libwebp(bytes, 1u << 22);
        ASSERT_EQ(result == PictureResult::Read, libwebp.read) << entry.path() << ": " << reading.problem;
        if (libwebp.read) {
            EXPECT_EQ(test::bytes_of(picture.rgba), libwebp.rgba) << entry.path();
        }
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
}

}  // namespace
