// What a preview may cost: each output (a PNG, the terminal, the page in the
// browser) refuses a preview larger than it takes before anything is
// allocated for it, the terminal's text streams out as it is made, and
// memory that runs out ends the job with a message, never the program.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "bmp/bmp.h"
#include "fixtures.h"
#include "preview/png_writer.h"
#include "jobs/preview_job.h"
#include "preview/terminal_art.h"
#include "run_program.h"
#include "web/web_jobs.h"

namespace {

namespace fs = std::filesystem;

// The largest glyphs a table holds, 255 x 255 pixels, all ink, with the
// largest advance width: codes 32 and 33.
const std::string& largest_glyphs_table() {
    static const std::string table = [] {
        test::FontPicture font(512, 255, 256, 255);
        font.fill();
        font.header.char_widths.fill(255);
        return test::format_font(font, "big", write_font_table);
    }();
    return table;
}

struct BoundCase {
    const char* name;
    std::string text;  // --text, or empty for the sheet
    std::uint32_t scale;
    bool show;
    const CanvasLimits* limits;
    std::string reason;
};

std::ostream& operator<<(std::ostream& out, const BoundCase& c) {
    return out << c.name;
}

const std::string hundred_thousand_characters(100'000, '!');

const BoundCase bound_cases[] = {
    {"TextLineForAPng", hundred_thousand_characters, 1, false, &png_preview_limits,
     "the preview would be 25500000 x 255 pixels, more than a PNG preview takes (at most 268435456 pixels, 1000000 a "
     "side); the table is too large to preview, even at --scale 1"},
    {"TextLineInTheBrowser", hundred_thousand_characters, 1, false, &web_canvas_limits,
     "the preview would be 25500000 x 255 pixels, more than a preview in the browser takes (at most 16777216 pixels, "
     "16384 a side); the table is too large to preview, even at --scale 1"},
    {"TextLineOnTheTerminal", hundred_thousand_characters, 1, true, &terminal_preview_limits,
     "the preview would be 25500000 x 255 pixels, more than a preview on the terminal takes (at most 8388608 pixels, "
     "16384 a side); the table is too large to show on the terminal, even at --scale 1; leave out --show for a PNG"},
    {"ShortTextLineOnTheTerminalAtScale100", "!!!!", 100, true, &terminal_preview_limits,
     "the preview would be 102000 x 25500 pixels, more than a preview on the terminal takes (at most 8388608 pixels, "
     "16384 a side); choose a smaller --scale"},
    {"SheetOnTheTerminalAtScale100", "", 100, true, &terminal_preview_limits,
     "the preview would be 76503 x 25502 pixels, more than a preview on the terminal takes (at most 8388608 pixels, "
     "16384 a side); choose a smaller --scale"},
};

class PreviewBound : public testing::TestWithParam<BoundCase> {};

TEST_P(PreviewBound, IsRefusedBeforeAnythingIsAllocatedForIt) {
    const BoundCase& c = GetParam();
    PreviewOptions options;
    if (!c.text.empty()) options.text = c.text;
    options.scale = c.scale;
    options.show = c.show;
    const std::string& table = largest_glyphs_table();
    PreviewDrawing drawing;
    JobReport report;
    JobResult result{};
    {
        // A preview that went ahead would be refused memory here, and throw.
        const test::AllocationWatch watch(std::size_t{64} << 20);
        result = draw_table(table, options, *c.limits, drawing, report);
    }
    EXPECT_EQ(result, JobResult::NothingToDraw);
    EXPECT_EQ(report.reason, c.reason);
    // The table's records and the text's characters, nothing in proportion
    // to the preview.
    EXPECT_LT(test::largest_allocation(), std::size_t{1} << 20);
}

INSTANTIATE_TEST_SUITE_P(Outputs, PreviewBound, testing::ValuesIn(bound_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sample picture's table and the big font's, in a fresh folder.
struct Tables {
    test::TempDir dir;
    Tables() {
        fs::copy_file(fs::path(BASCONST_SOURCE_DIR) / "examples" / "sample_image.bmp", dir / "sample_image.bmp");
        if (test::run_basconst({"-b", "sample_image"}, dir.path).status != 0) throw std::runtime_error("-b failed");
        test::write_file(dir / "big.bas", largest_glyphs_table());
    }
};

constexpr std::uint64_t megabytes = std::uint64_t{1} << 20;

// Run within an address space far smaller than the preview asked for (the
// program itself needs about 9 MB): a giant allocation fails there, where it
// might pass unnoticed on a large machine.
TEST(PreviewCost, TooLargeARequestIsRefusedWithItsReason) {
    if (!test::address_space_limit_supported) GTEST_SKIP() << "no address space limit here";
    const Tables tables;
    const test::RunOptions small{.address_space_limit = 64 * megabytes};
    const test::RunResult show =
        test::run_basconst({"--preview", "sample_image.bas", "--show", "--scale", "100"}, tables.dir.path, small);
    EXPECT_EQ(show.status, 1);
    EXPECT_EQ(show.output, "");
    EXPECT_EQ(show.errors,
              "basconst: sample_image.bas: image table sample_image$: 64 x 48 pixels, 3072 in all, a plain constant\n"
              "basconst: sample_image.bas: the preview would be 6400 x 4800 pixels, more than a preview on the "
              "terminal takes (at most 8388608 pixels, 16384 a side); choose a smaller --scale\n");

    const test::RunResult text = test::run_basconst(
        {"--preview", "big.bas", "--scale", "1", "--text", hundred_thousand_characters}, tables.dir.path, small);
    EXPECT_EQ(text.status, 1);
    EXPECT_TRUE(text.errors.ends_with("basconst: big.bas: " + bound_cases[0].reason + "\n")) << text.errors;
    EXPECT_EQ(test::folder_entries(tables.dir.path),
              (std::vector<std::string>{"big.bas", "sample_image.bas", "sample_image.bmp"}));
}

// The picture's text art at scale 25 is about 35 MB, more than the whole
// address space the program is given: it is written as it is made.
TEST(PreviewCost, TheTerminalTextStreams) {
    if (!test::address_space_limit_supported) GTEST_SKIP() << "no address space limit here";
    const Tables tables;
    constexpr std::uint32_t scale = 25;
    const test::RunResult show =
        test::run_basconst({"--preview", "sample_image.bas", "--show", "--scale", std::to_string(scale)},
                           tables.dir.path, {.address_space_limit = 32 * megabytes});
    ASSERT_EQ(show.status, 0) << show.errors;

    // Half blocks, the upper pixel the foreground, the lower the background.
    const BmpImagePtr image(bmp_load(tables.dir.file("sample_image.bmp").c_str()));
    ASSERT_NE(image, nullptr);
    const auto colour = [&](int layer, std::uint32_t x, std::uint32_t y) {
        std::uint8_t rgb[3];
        bmp_pixel_rgb(image.get(), x / scale, y / scale, &rgb[0], &rgb[1], &rgb[2]);
        std::string escape = "\x1b[";
        escape += std::to_string(layer);
        escape += ";2";
        // The table keeps 6 bits a channel; the device shows v as (v << 2) | (v >> 4).
        for (const std::uint8_t channel : rgb) {
            escape += ';';
            escape += std::to_string((channel & 0xfc) | channel >> 6);
        }
        escape += 'm';
        return escape;
    };
    std::string expected;
    for (std::uint32_t y = 0; y < image->height * scale; y += 2) {
        for (std::uint32_t x = 0; x < image->width * scale; ++x) {
            expected += colour(38, x, y) + colour(48, x, y + 1) + "\xe2\x96\x80";
        }
        expected += "\x1b[0m\n";
    }
    EXPECT_GT(show.output.size(), 32 * megabytes);
    EXPECT_TRUE(show.output == expected) << "the art differs from the picture";
}

// A preview within every bound that still needs more memory than there is
// (a 994,500 x 255 line of text, a 760 MB canvas) fails as "no memory",
// with the job's other lines, and writes nothing.
TEST(PreviewCost, MemoryThatRunsOutIsReportedNotAnAbort) {
    if (!test::address_space_limit_supported) GTEST_SKIP() << "no address space limit here";
    const Tables tables;
    const test::RunResult result = test::run_basconst(
        {"--preview", "big.bas", "--scale", "1", "--text", std::string(3900, '!'), "sample_image.bas"}, tables.dir.path,
        {.address_space_limit = 64 * megabytes});
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> lines = test::lines_of(result.errors);
    ASSERT_EQ(lines.size(), 5u) << result.errors;
    EXPECT_EQ(lines[1], "basconst: big.bas: no memory for the preview");
    // The next input is still drawn.
    EXPECT_EQ(lines[3], "basconst: sample_image.bas: --text draws a line of a font, and this is an image table");
    EXPECT_EQ(test::folder_entries(tables.dir.path),
              (std::vector<std::string>{"big.bas", "sample_image.bas", "sample_image.bmp"}));
}

}  // namespace
