// The jobs of the page in the browser (src/web/web_jobs.h), natively: for the
// same input and the same options, the page gets the program's table, BFF file
// and lines, and its preview holds the pixels of the program's PNG, whatever
// the fields hold (a value with `=`, a name or a text that looks like an
// option). The page itself is tested in a browser by web/test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.h"
#include "models.h"
#include "picture_files.h"
#include "run_program.h"
#include "web/web_jobs.h"

namespace {

using Args = std::vector<std::string>;

std::span<const std::uint8_t> span_of(const test::Bytes& bytes) {
    return bytes;
}

// The page's lines in the order the program prints them, without the notes
// about the files the program wrote (the page writes none).
std::vector<std::string> page_lines(const WebReport& report) {
    std::vector<std::string> lines = report.notes;
    lines.insert(lines.end(), report.warnings.begin(), report.warnings.end());
    if (!report.error.empty()) lines.push_back(report.error);
    return lines;
}

std::vector<std::string> program_lines(const std::string& errors) {
    std::vector<std::string> lines;
    for (const std::string& line : test::lines_of(errors)) {
        if (!line.empty() && line.find(": wrote ") == std::string::npos) lines.push_back(line);
    }
    return lines;
}

void expect_preview_is_png(const WebPreview& preview, const std::string& png) {
    const test::PngPicture picture = test::decode_png(png);
    ASSERT_EQ(preview.width, picture.width);
    ASSERT_EQ(preview.height, picture.height);
    ASSERT_EQ(preview.rgba.size(), std::size_t{4} * picture.width * picture.height);
    for (std::size_t pixel = 0; pixel < std::size_t{picture.width} * picture.height; ++pixel) {
        const std::uint8_t* at = preview.rgba.data() + 4 * pixel;
        const test::Bytes shown(at, at + 4);
        const test::Bytes wanted{picture.rgb[3 * pixel], picture.rgb[3 * pixel + 1], picture.rgb[3 * pixel + 2], 255};
        ASSERT_EQ(shown, wanted) << "pixel " << pixel % picture.width << ", " << pixel / picture.width;
    }
}

// The program given the arguments the page read (which it shows as its
// command line), in a fresh folder holding the file: the same lines, the
// same table.
void expect_arguments_do_the_same(const WebConversion& page, const std::string& file, const test::Bytes& bytes) {
    test::TempDir dir;
    test::write_file(dir / file, bytes);
    const test::RunResult program = test::run_basconst(page.report.arguments, dir.path);
    EXPECT_EQ(page_lines(page.report), program_lines(program.errors));
    ASSERT_EQ(page.report.ok, program.status == 0) << program.errors;
    if (page.report.ok) {
        EXPECT_EQ(test::read_file(dir / page.table_name), page.table);
    }
}

test::Bytes bdf_bytes() {
    const std::string text = test::bdf_font(test::random_bdf_glyphs(7), 7, 2);
    return test::Bytes(text.begin(), text.end());
}

struct FontCase {
    const char* name;
    std::string file;
    test::Bytes bytes;
    WebFontFields fields;
    Args options;  // the same for the program
};

std::ostream& operator<<(std::ostream& out, const FontCase& c) {
    return out << c.name;
}

class WebFonts : public testing::TestWithParam<FontCase> {};

// Each font converted by the page and by the program, whose table and BFF
// file go beside the font as the page names them.
TEST_P(WebFonts, AreTheProgramsTablesAndLines) {
    const FontCase& c = GetParam();
    test::TempDir dir;
    test::write_file(dir / c.file, c.bytes);
    const WebConversion page = web_convert_font(span_of(c.bytes), c.file, c.fields);
    // The BFF file of a BFF font would be the font itself: the page offers
    // none, and the program refuses to write it.
    const bool bff_font = c.file.ends_with(".bff");
    Args arguments{"--font"};
    if (!bff_font) arguments.push_back("--bff");
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"--", c.file});
    const test::RunResult program = test::run_basconst(arguments, dir.path);

    EXPECT_EQ(page_lines(page.report), program_lines(program.errors));
    ASSERT_EQ(page.report.ok, program.status == 0) << program.errors;
    expect_arguments_do_the_same(page, c.file, c.bytes);
    if (!page.report.ok) return;
    EXPECT_EQ(test::bytes_of({reinterpret_cast<const std::uint8_t*>(page.table.data()), page.table.size()}),
              test::read_bytes(dir / page.table_name));
    if (!bff_font) {
        EXPECT_EQ(page.bff, test::read_bytes(dir / page.bff_name));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, WebFonts,
    testing::Values(
        FontCase{"Bff", "sample_font.bff", test::read_bytes(BASCONST_SOURCE_DIR "/examples/sample_font.bff"), {}, {}},
        FontCase{"BdfNamed", "my font.bdf", bdf_bytes(), {"", "", "mine"}, {"--name", "mine"}},
        // A name that looks like an option is still the file's.
        FontCase{"NameLikeAnOption", "-x.bdf", bdf_bytes(), {"", "", "dash"}, {"--name", "dash"}},
        FontCase{"DefaultNameNoConstant", "-x.bdf", bdf_bytes(), {}, {}},
        FontCase{"NoStrikeOfThatSize", "tiny.bdf", bdf_bytes(), {"13", "", ""}, {"--size", "13"}},
        FontCase{"SizeNotANumber", "tiny.bdf", bdf_bytes(), {"1=2", "", ""}, {"--size=1=2"}},
        FontCase{"NameNoConstant", "tiny.bdf", bdf_bytes(), {"", "", "a=b"}, {"--name=a=b"}},
        FontCase{"Garbage", "garbage.ttf", test::pattern(2000, 3), {"12", "", ""}, {"--size", "12"}},
        FontCase{"FaceNotThere", "tiny.bdf", bdf_bytes(), {"", "3", ""}, {"--face", "3"}}),
    testing::PrintToStringParamName());

struct PictureCase {
    const char* name;
    std::string file;
    test::Bytes bytes;
    WebPictureFields fields;
    Args options;
};

std::ostream& operator<<(std::ostream& out, const PictureCase& c) {
    return out << c.name;
}

class WebPictures : public testing::TestWithParam<PictureCase> {};

TEST_P(WebPictures, AreTheProgramsTablesAndLines) {
    const PictureCase& c = GetParam();
    test::TempDir dir;
    test::write_file(dir / c.file, c.bytes);
    const WebConversion page = web_convert_picture(span_of(c.bytes), c.file, c.fields);
    Args arguments{"--image"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"--", c.file});
    const test::RunResult program = test::run_basconst(arguments, dir.path);

    EXPECT_EQ(page_lines(page.report), program_lines(program.errors));
    ASSERT_EQ(page.report.ok, program.status == 0) << program.errors;
    expect_arguments_do_the_same(page, c.file, c.bytes);
    if (!page.report.ok) {
        // Nothing of a table, even one whose first rows were made.
        EXPECT_TRUE(page.table.empty()) << page.table.size() << " bytes of a table";
        return;
    }
    EXPECT_EQ(test::read_file(dir / page.table_name), page.table);
}

test::Bytes logo() {
    return test::read_bytes(BASCONST_SOURCE_DIR "/examples/sample_logo.png");
}

// A PNG of 1024 x 1024 pixels without the last quarter of its compressed
// rows: libpng finds that out only after handing over the rows before, whose
// table text (megabytes, past the output buffer) has gone to the sink.
test::Bytes png_cut_in_its_rows() {
    test::PngContent content;
    content.width = 1024;
    content.height = 1024;
    for (std::uint32_t y = 0; y < 1024; ++y) {
        for (std::uint32_t x = 0; x < 1024; ++x) {
            for (std::uint32_t c = 0; c < 3; ++c)
                content.samples.push_back((x * 7 + y * 3 + c * 50 + x * y / 64) & 0xff);
        }
    }
    test::Bytes file = test::encode_png(content);
    file.resize(file.size() * 3 / 4);
    return file;
}

// A 48 x 32 photo-like JPEG and a GIF with a transparent colour, for the
// geometry fields.
test::Bytes small_jpeg() {
    test::JpegContent content;
    content.width = 48;
    content.height = 32;
    for (std::uint32_t y = 0; y < content.height; ++y) {
        for (std::uint32_t x = 0; x < content.width; ++x) {
            for (const std::uint32_t value : {x * 5, y * 7, (x * y) % 251}) {
                content.samples.push_back(static_cast<std::uint8_t>(value));
            }
        }
    }
    return test::encode_jpeg(content);
}

test::Bytes small_gif() {
    test::GifContent content;
    content.screen_width = 12;
    content.screen_height = 9;
    content.global_colours = {{0, 0, 0}, {250, 20, 20}, {20, 250, 20}, {20, 20, 250}};
    test::GifImage image{1, 1, 10, 7, false, {}, 0, {}};
    for (std::uint32_t pixel = 0; pixel < 70; ++pixel) image.indices.push_back(static_cast<std::uint8_t>(pixel % 4));
    content.images.push_back(image);
    return test::encode_gif(content);
}

// A JPEG whose data end early: refused, not shown with a grey rest.
test::Bytes cut_jpeg() {
    test::Bytes file = small_jpeg();
    file.resize(file.size() / 2);
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, WebPictures,
    testing::Values(
        PictureCase{"JpegCoverRotatedFlipped",
                    "photo.jpg",
                    small_jpeg(),
                    {.width = "20", .height = "20", .fit = "cover", .rotate = "90", .flip = "h"},
                    {"--resize", "20x20", "--fit", "cover", "--rotate", "90", "--flip", "h"}},
        PictureCase{"JpegOneSideOnly",
                    "photo.jpg",
                    small_jpeg(),
                    {.dither = true, .height = "10"},
                    {"--dither", "--resize", "x10"}},
        PictureCase{"GifNearestStretched",
                    "dots.gif",
                    small_gif(),
                    {.background = "FFFFFF", .width = "30", .height = "5", .fit = "stretch", .filter = "nearest"},
                    {"--background", "FFFFFF", "--resize", "30x5", "--fit", "stretch", "--filter", "nearest"}},
        PictureCase{"FitWithoutBothSides",
                    "photo.jpg",
                    small_jpeg(),
                    {.width = "20", .fit = "cover"},
                    {"--resize", "20x", "--fit", "cover"}},
        PictureCase{"SideNotANumber", "photo.jpg", small_jpeg(), {.width = "2x", .height = "3"}, {"--resize", "2xx3"}},
        PictureCase{"BrokenJpeg", "cut.jpg", cut_jpeg(), {}, {}}),
    testing::PrintToStringParamName());

// The page holds a picture to be turned or resized within its own memory: a
// smaller bound than the command line's, refused from the header, with the
// figures.
TEST(WebPictureBound, APictureTooLargeForThePageToResizeIsRefusedFromItsHeader) {
    test::PngContent content;
    content.width = 2;
    content.height = 2;
    content.samples = std::vector<std::uint16_t>(12, 100);
    test::Bytes file = test::encode_png(content);
    // IHDR's width and height made 8,193 x 4,096, its CRC made to fit.
    const auto put = [&file](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    put(16, 8193);
    put(20, 4096);
    put(29, model::png_chunk_crc(std::span(file).subspan(12, 17)));
    const WebConversion page = web_convert_picture(span_of(file), "big.png", {.width = "160"});
    EXPECT_EQ(page.report.error,
              "basconst: big.png: not a PNG picture basconst can read: the picture is 8193 x 4096 pixels; basconst "
              "turns and resizes pictures of at most 33,554,432 pixels");
    EXPECT_TRUE(page.table.empty());
    // One pixel less is within the bound: refused only for its missing rows.
    put(16, 8192);
    put(29, model::png_chunk_crc(std::span(file).subspan(12, 17)));
    const WebConversion within = web_convert_picture(span_of(file), "big.png", {.width = "160"});
    EXPECT_EQ(within.report.error.find("at most"), std::string::npos) << within.report.error;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, WebPictures,
    testing::Values(
        PictureCase{"Plain", "sample_logo.png", logo(), {}, {}},
        PictureCase{"OverWhiteDithered",
                    "sample_logo.png",
                    logo(),
                    {.background = "FFFFFF", .dither = true, .name = "logo"},
                    {"--background", "FFFFFF", "--dither", "--name", "logo"}},
        PictureCase{"BadBackground", "sample_logo.png", logo(), {.background = "white"}, {"--background=white"}},
        PictureCase{
            "Bmp24", "sample_image.bmp", test::read_bytes(BASCONST_SOURCE_DIR "/examples/sample_image.bmp"), {}, {}},
        PictureCase{"Garbage", "garbage.png", test::pattern(500, 9), {}, {}},
        PictureCase{"CutInItsRows", "cut.png", png_cut_in_its_rows(), {}, {}},
        PictureCase{
            "NameLikeAnOption", "-logo.png", logo(), {.background = "000000", .name = "logo"}, {"--name", "logo"}}),
    testing::PrintToStringParamName());

// A font table and an image table drawn by the page and by --preview.
TEST(WebPreview, IsTheProgramsPngAndLines) {
    test::TempDir dir;
    const test::Bytes font = test::read_bytes(BASCONST_SOURCE_DIR "/examples/sample_font.bff");
    const WebConversion font_table = web_convert_font(span_of(font), "sample_font.bff", {});
    const WebConversion picture_table =
        web_convert_picture(span_of(logo()), "logo.png", {.background = "336699", .dither = true});
    ASSERT_TRUE(font_table.report.ok && picture_table.report.ok);
    test::write_file(dir / "sample_font.bas", font_table.table);
    test::write_file(dir / "logo.bas", picture_table.table);
    test::write_file(dir / "-logo.bas", picture_table.table);

    struct Case {
        std::string table;
        std::string text;
        WebPreviewFields fields;
        Args options;
    };
    const Case cases[] = {
        {font_table.table, "sample_font.bas", {"", ""}, {}},
        {font_table.table, "sample_font.bas", {"3", "--help"}, {"--scale", "3", "--text=--help"}},
        {font_table.table, "sample_font.bas", {"2", "a=b c"}, {"--scale", "2", "--text", "a=b c"}},
        {picture_table.table, "logo.bas", {"2", ""}, {"--scale", "2"}},
        {picture_table.table, "-logo.bas", {"1", ""}, {"--scale", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " " + c.fields.scale + " " + c.fields.text);
        const WebPreview page = web_preview(c.table, c.text, c.fields);
        Args arguments{"--preview", "-o", "preview.png"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"--", c.text});
        const test::RunResult program = test::run_basconst(arguments, dir.path);
        ASSERT_EQ(program.status, 0) << program.errors;
        EXPECT_EQ(page_lines(page.report), program_lines(program.errors));
        expect_preview_is_png(page, test::read_file(dir / "preview.png"));
        // The arguments the page read draw the same, into the table's PNG.
        const test::RunResult shown = test::run_basconst(page.report.arguments, dir.path);
        ASSERT_EQ(shown.status, 0) << shown.errors;
        EXPECT_EQ(page_lines(page.report), program_lines(shown.errors));
        expect_preview_is_png(page, test::read_file(dir / (c.text.substr(0, c.text.size() - 4) + ".png")));
    }
}

TEST(WebPreview, RefusesAsTheProgramRefuses) {
    test::TempDir dir;
    const test::Bytes font = test::read_bytes(BASCONST_SOURCE_DIR "/examples/sample_font.bff");
    const WebConversion table = web_convert_font(span_of(font), "sample_font.bff", {});
    test::write_file(dir / "sample_font.bas", table.table);
    test::write_file(dir / "broken.bas", table.table.substr(0, table.table.size() / 2));
    struct Case {
        std::string name;
        std::string table;
        WebPreviewFields fields;
        Args options;
    };
    const Case cases[] = {
        {"sample_font.bas", table.table, {"0", ""}, {"--scale", "0"}},
        {"sample_font.bas", table.table, {"4", "\xc3\xa9t\xc3\xa9"}, {"--text", "\xc3\xa9t\xc3\xa9"}},
        {"broken.bas", table.table.substr(0, table.table.size() / 2), {"", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.fields.scale + " " + c.fields.text);
        const WebPreview page = web_preview(c.table, c.name, c.fields);
        Args arguments{"--preview", c.name};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const test::RunResult program = test::run_basconst(arguments, dir.path);
        EXPECT_NE(program.status, 0);
        EXPECT_FALSE(page.report.ok);
        EXPECT_EQ(page_lines(page.report), program_lines(program.errors));
        EXPECT_TRUE(page.rgba.empty());
        const test::RunResult shown = test::run_basconst(page.report.arguments, dir.path);
        EXPECT_EQ(shown.status, program.status);
        EXPECT_EQ(page_lines(page.report), program_lines(shown.errors));
    }
}

// The page's own limit, where the program's PNG limit is far larger: the
// same words, with the browser's figures; the largest that fits is drawn.
TEST(WebPreview, RefusesACanvasTooLargeForTheBrowser) {
    const test::Bytes font = test::read_bytes(BASCONST_SOURCE_DIR "/examples/sample_font.bff");
    const WebConversion table = web_convert_font(span_of(font), "sample_font.bff", {});
    const WebPreview sheet = web_preview(table.table, "f.bas", {"1", ""});
    ASSERT_TRUE(sheet.report.ok);
    std::uint32_t refused = 1;
    while (std::uint64_t{sheet.width} * refused * sheet.height * refused <= web_canvas_limits.max_pixels &&
           std::uint64_t{std::max(sheet.width, sheet.height)} * refused <= web_canvas_limits.max_side) {
        ++refused;
    }
    ASSERT_LE(refused, 100u) << "the sheet fits at every scale the option takes";
    const std::uint32_t largest = refused - 1;
    const WebPreview too_large = web_preview(table.table, "f.bas", {std::to_string(refused), ""});
    EXPECT_EQ(too_large.report.error,
              "basconst: f.bas: the preview would be " + std::to_string(sheet.width * refused) + " x " +
                  std::to_string(sheet.height * refused) +
                  " pixels, more than a preview in the browser takes (at most 16777216 pixels, 16384 a side); "
                  "choose a smaller --scale");
    EXPECT_TRUE(too_large.rgba.empty());
    const WebPreview largest_drawn = web_preview(table.table, "f.bas", {std::to_string(largest), ""});
    EXPECT_TRUE(largest_drawn.report.ok) << largest_drawn.report.error;
    EXPECT_EQ(largest_drawn.rgba.size(), std::size_t{4} * sheet.width * largest * sheet.height * largest);
}

// A picture whose table the page cannot draw even at scale 1 is not told to
// choose a smaller scale.
TEST(WebPreview, APictureTooWideAtScaleOneSaysSo) {
    const test::RgbaPicture picture{16385, 1, std::vector<test::Rgba>(16385, test::Rgba{200, 100, 50, 255})};
    const test::Bytes bmp = test::encode_bmp(picture, test::BmpEncoding{}).bytes();
    const WebConversion table = web_convert_picture(span_of(bmp), "wide.bmp", {});
    ASSERT_TRUE(table.report.ok) << table.report.error;
    const WebPreview preview = web_preview(table.table, "wide.bas", {"1", ""});
    EXPECT_EQ(preview.report.error,
              "basconst: wide.bas: the preview would be 16385 x 1 pixels, more than a preview in the browser takes "
              "(at most 16777216 pixels, 16384 a side); the table is too large to preview, even at --scale 1");
}

}  // namespace
