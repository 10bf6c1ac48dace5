// What the fuzz targets found, kept as fixtures (fuzz/regressions/TARGET):
// each input goes again through the code that failed on it, which must now
// end cleanly (the sanitizer builds watch it too).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures.h"
#include "font/freetype_font.h"
#include "font/glyph_packer.h"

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
            EXPECT_EQ(pack_font(font_layout(grid.header), grid.pixels, font), JobResult::Done) << entry.path();
        } else {
            EXPECT_FALSE(problem.empty()) << entry.path();
        }
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
}

}  // namespace
