// The second command line run as a user would, in a fresh folder: --help,
// --version, usage errors, and --preview drawing font and image tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "cli/command_line.h"
#include "fixtures.h"
#include "models.h"
#include "run_program.h"

namespace {

using Args = std::vector<std::string>;
namespace fs = std::filesystem;

// Prints usage_text exactly and checks that it covers both command lines: the preview form and the
// -f conversion. The later calls show what happens when --help comes together with other
// arguments: beside an unknown option the status is 2, and with a valid preview request only the
// usage text is printed.
TEST(SecondCommandLine, HelpShowsBothCommandLines) {
    test::TempDir dir;
    const test::RunResult result = test::run_basconst({"--help"}, dir.path);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, usage_text);
    EXPECT_NE(result.output.find("basconst --preview TABLE..."), std::string::npos);
    EXPECT_NE(result.output.find("-f NAME"), std::string::npos);
    EXPECT_EQ(result.errors, "");
    // --help answers whatever else is asked.
    EXPECT_EQ(test::run_basconst({"--preview", "x.bas", "--bogus", "--help"}, dir.path).status, 2);
    EXPECT_EQ(test::run_basconst({"--preview", "x.bas", "--help"}, dir.path).output, usage_text);
}

// The expected line is made by joining the literal with the BASCONST_PROJECT_VERSION macro, so the
// test follows whatever version the build sets; the output ends with one newline.
TEST(SecondCommandLine, VersionIsTheProjects) {
    test::TempDir dir;
    const test::RunResult result = test::run_basconst({"--version"}, dir.path);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "basconst " BASCONST_PROJECT_VERSION "\n");
}

// One malformed command line. name becomes the test's name, arguments are passed to the program as
// they stand, and message is the text the program must print between "basconst: " and " (see
// basconst --help)".
struct UsageErrorCase {
    const char* name;
    Args arguments;
    const char* message;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const UsageErrorCase& c) {
    return out << c.name;
}

// The cases cover unknown long and short options, an option with its value missing, a value on an
// option that takes none, --scale outside 1 to 100, --output with two inputs, no mode, no input,
// and --show together with --output.
const UsageErrorCase usage_error_cases[] = {
    {"UnknownOption", {"--preview", "a.bas", "--colour"}, "unknown option '--colour'"},
    {"UnknownShortOption", {"--preview", "a.bas", "-x"}, "unknown option '-x'"},
    {"MissingValue", {"--preview", "a.bas", "--scale"}, "option --scale needs a value"},
    {"MissingOutput", {"--preview", "a.bas", "-o"}, "option --output needs a value"},
    {"UnwantedValue", {"--preview=yes", "a.bas"}, "option --preview takes no value"},
    {"ScaleNotANumber", {"--preview", "a.bas", "--scale=big"}, "--scale takes a whole number from 1 to 100, not 'big'"},
    {"ScaleZero", {"--preview", "a.bas", "--scale", "0"}, "--scale takes a whole number from 1 to 100, not '0'"},
    {"OutputWithSeveralInputs",
     {"--preview", "a.bas", "b.bas", "-o", "x.png"},
     "--output names one file, but 2 files are given"},
    {"NoMode", {"--scale", "2", "a.bas"}, "no mode: give --font, --image or --preview (or --help)"},
    {"NoInput", {"--preview", "--scale", "2"}, "--preview needs at least one file"},
    {"ShowAndOutput",
     {"--preview", "a.bas", "--show", "-o", "x.png"},
     "--show prints the preview instead of writing it: leave out --output"},
};

class UsageError : public testing::TestWithParam<UsageErrorCase> {};

// Every usage error exits with 2, prints nothing on standard output and exactly one line on
// standard error, and creates no file in the fresh folder.
TEST_P(UsageError, PrintsOneLineThatPointsToHelp) {
    test::TempDir dir;
    const test::RunResult result = test::run_basconst(GetParam().arguments, dir.path);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "basconst: " + std::string(GetParam().message) + " (see basconst --help)\n");
    EXPECT_TRUE(test::folder_entries(dir.path).empty());
}

// gtest accepts only letters, digits and underscores in parameter names, which is why the case
// names are written in CamelCase.
INSTANTIATE_TEST_SUITE_P(SecondCommandLine, UsageError, testing::ValuesIn(usage_error_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Previews ---------------------------------------------------------------

// A picture of random colours saved as a 24-bit BMP.
void save_random_picture(const fs::path& path, std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    const BmpImagePtr image(bmp_new(width, height, 24));
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // A linear congruential step; unsigned overflow wraps it modulo 2^32, so one seed
            // always gives the same picture. The channels come from bits 8 to 31, which leaves out
            // the low byte, whose bits repeat with short periods.
            seed = seed * 1103515245u + 12345u;
            bmp_put_pixel_rgb(image.get(), x, y, static_cast<std::uint8_t>(seed >> 8),
                              static_cast<std::uint8_t>(seed >> 16), static_cast<std::uint8_t>(seed >> 24));
        }
    }
    bmp_save(image.get(), path.string().c_str());
    // A fatal assertion inside a void helper only returns from the helper. The calling test goes
    // on, but it is still marked as failed.
    ASSERT_EQ(bmp_status(), BmpStatus::Success);
}

// The picture with every channel reduced to 6 bits and expanded back, as the
// device shows it, each pixel `scale` x `scale`.
test::Bytes as_the_device_shows(const fs::path& bmp, std::uint32_t scale) {
    const BmpImagePtr image(bmp_load(bmp.string().c_str()));
    test::Bytes rgb;
    // Each output pixel maps back to source pixel (x / scale, y / scale). At scale 3, output
    // columns 0 to 2 all read source column 0.
    for (std::uint32_t y = 0; y < image->height * scale; ++y) {
        for (std::uint32_t x = 0; x < image->width * scale; ++x) {
            std::uint8_t channels[3];
            bmp_pixel_rgb(image.get(), x / scale, y / scale, &channels[0], &channels[1], &channels[2]);
            for (const std::uint8_t channel : channels) {
                // Keeping the top 6 bits and copying their top 2 into the low bits gives the
                // device's expansion. 255 gives six = 63, then 252 | 3 = 255; 131 gives 32, then
                // 128 | 2 = 130.
                const int six = channel >> 2;
                rgb.push_back(static_cast<std::uint8_t>(six << 2 | six >> 4));
            }
        }
    }
    // Row-major RGB triples, the same layout that test::decode_png returns in PngPicture::rgb.
    return rgb;
}

TEST(Preview, APictureIsItsPixelsAtSixBitsAWay) {
    test::TempDir dir;
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {7, 3}, {64, 48}, {101, 50}, {13, 1}};
    std::uint32_t seed = 5;
    for (const auto& [width, height] : sizes) {
        save_random_picture(dir / "pic.bmp", width, height, seed++);
        ASSERT_EQ(test::run_basconst({"-b", "pic"}, dir.path).status, 0);
        for (const std::uint32_t scale : {1u, 3u}) {
            const test::RunResult result =
                test::run_basconst({"--preview", "pic.bas", "--scale", std::to_string(scale)}, dir.path);
            ASSERT_EQ(result.status, 0) << result.errors;
            // With no --output, the preview is written beside the table under the table's name
            // with .png.
            const test::PngPicture png = test::decode_png(test::read_file(dir / "pic.png"));
            EXPECT_EQ(png.width, width * scale);
            EXPECT_EQ(png.height, height * scale);
            EXPECT_EQ(png.rgb, as_the_device_shows(dir / "pic.bmp", scale)) << width << " x " << height;
        }
    }
}

// The --text preview against the records drawn bit by bit (tests/models),
// for the sample font and for fonts whose records lose their last bits.
struct TextCase {
    const char* name;
    // A factory rather than a picture, so each case builds its font only when its test runs.
    test::FontPicture (*font)();
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) {
    return out << c.name;
}

test::FontPicture sample_font() {
    const test::Bytes file = test::read_bytes(BASCONST_SOURCE_DIR "/examples/sample_font.bff");
    // The 0 x 0 picture is only a shell: its header and pixels are replaced at once by those
    // decoded from the sample .bff file.
    test::FontPicture font(0, 0, 1, 1);
    // The first bff_header_size bytes are the header; every byte after them becomes pixel data.
    font.header = bff_decode_header(std::span(file).first<bff_header_size>());
    font.pixels.assign(file.begin() + bff_header_size, file.end());
    return font;
}

// 8 x 4 cells (28 bits in records of 4 bytes) and 16 x 3 cells (45 bits in 6),
// every pixel set but a diagonal, widths from 3 to 9.
test::FontPicture lossy_font(std::uint32_t cell_width, std::uint32_t cell_height) {
    // The image is 16 cells across and 6 down.
    test::FontPicture font(16 * cell_width, 6 * cell_height, cell_width, cell_height);
    font.fill();
    for (std::uint32_t y = 0; y < font.header.image_height; ++y)
        font.pixels[3 * (y * font.header.image_width + y) + 2] = 0;
    for (std::size_t code = 0; code < 256; ++code)
        font.header.char_widths[code] = static_cast<std::uint8_t>(3 + code % 7);
    return font;
}

const TextCase text_cases[] = {
    {"SampleFont", sample_font, "Hello, World! 0123456789 ~{|}"},
    {"RecordsOfFourBytesForTwentyEightBits", [] { return lossy_font(8, 4); }, "ABC abc !?"},
    {"RecordsOfSixBytesForFortyFiveBits", [] { return lossy_font(16, 3); }, "Lost bits"},
};

class TextPreview : public testing::TestWithParam<TextCase> {};

// Converts the font with -f, draws the text at scale 1 into line.png, and compares the result with
// model::text_line, which reads the written .bas on its own, apart from the program's drawing
// code.
TEST_P(TextPreview, IsTheRecordsDrawnBitByBit) {
    test::TempDir dir;
    test::write_file(dir / "font.bff", GetParam().font().file());
    ASSERT_EQ(test::run_basconst({"-f", "font"}, dir.path).status, 0);
    const test::RunResult result = test::run_basconst(
        {"--preview", "font.bas", "--text", GetParam().text, "--scale=1", "--output", "line.png"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;

    const auto table = model::parse_font_table(test::read_file(dir / "font.bas"), "font");
    ASSERT_TRUE(table.has_value());
    const std::string text = GetParam().text;
    // Each byte of the text becomes one code. All the texts are ASCII, so no char is negative
    // here.
    const std::vector<std::uint32_t> codes(text.begin(), text.end());
    const model::Picture expected = model::text_line(*table, codes);
    const test::PngPicture png = test::decode_png(test::read_file(dir / "line.png"));
    EXPECT_EQ(png.width, expected.width);
    EXPECT_EQ(png.height, expected.height);
    EXPECT_EQ(png.rgb, expected.rgb);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextPreview, testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A lossy font still previews with status 0. The summary and the lost-pixel warning go to standard
// error, standard output stays empty, and low.png is still written.
TEST(Preview, SummaryAndLostPixelsGoToStandardError) {
    test::TempDir dir;
    test::write_file(dir / "low.bff", lossy_font(8, 4).file());
    ASSERT_EQ(test::run_basconst({"-f", "low"}, dir.path).status, 0);
    const test::RunResult result = test::run_basconst({"--preview", "low.bas"}, dir.path);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors,
              "basconst: low.bas: font table low$: glyphs 7 x 4, 97 records of 4 bytes (codes 32 to 128, 0x20 to "
              "0x80)\n"
              "basconst: low.bas: warning: a record of 4 bytes holds 24 of a glyph's 28 pixels: the last 4 pixels "
              "of every glyph are lost on the device and drawn clear\n");
    EXPECT_TRUE(fs::is_regular_file(dir / "low.png"));
}

TEST(Preview, TheOutputGoesBesideTheTableOrWhereItIsNamed) {
    test::TempDir dir;
    fs::create_directory(dir / "art");
    save_random_picture(dir / "art" / "logo.bmp", 3, 2, 1);
    ASSERT_EQ(test::run_basconst({"-b", "art/logo"}, dir.path).status, 0);
    ASSERT_EQ(test::run_basconst({"--preview", "art/logo.bas"}, dir.path).status, 0);
    // The default output goes into the table's own folder, art/, not the working folder.
    EXPECT_EQ(test::folder_entries(dir / "art"), (Args{"logo.bas", "logo.bmp", "logo.png"}));
    // Options before the mode, and the short form of --output.
    ASSERT_EQ(test::run_basconst({"--scale", "2", "-oother.png", "--preview", "art/logo.bas"}, dir.path).status, 0);
    EXPECT_EQ(test::decode_png(test::read_file(dir / "other.png")).width, 6u);
    // Standard output.
    const test::RunResult piped = test::run_basconst({"--preview", "--output", "-", "--", "art/logo.bas"}, dir.path);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.output, test::read_file(dir / "art" / "logo.png"));
}

// The inputs are handled in order, and one failure does not stop the rest. A channel value above
// 63 and a missing file each leave an error line and set the status to 1, yet good.bas is still
// drawn and only good.png appears.
TEST(Preview, EachTableIsDoneAndFailuresTurnTheStatusToOne) {
    test::TempDir dir;
    save_random_picture(dir / "good.bmp", 2, 2, 3);
    ASSERT_EQ(test::run_basconst({"-b", "good"}, dir.path).status, 0);
    test::write_file(dir / "bad.bas", std::string("\nconstant bad$ { 0,1,0,1 \\\n,1,2,300 }\n"));
    const test::RunResult result = test::run_basconst({"--preview", "bad.bas", "missing.bas", "good.bas"}, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors,
              "basconst: bad.bas: line 3: value 300 is not a 6-bit channel value\n"
              "basconst: missing.bas: cannot open it\n"
              "basconst: good.bas: image table good$: 2 x 2 pixels, 4 in all, a plain constant\n");
    EXPECT_EQ(test::folder_entries(dir.path), (Args{"bad.bas", "good.bas", "good.bmp", "good.png"}));
}

TEST(Preview, AMalformedTableIsRefusedAndAnEarlierPreviewKept) {
    test::TempDir dir;
    // The table is cut to its first 200 characters, so it ends early. The failed preview must
    // leave the existing font.png exactly as it was.
    test::write_file(dir / "font.bas", test::tiny_font_table.substr(0, 200));
    test::write_file(dir / "font.png", std::string("an earlier preview"));
    const test::RunResult result = test::run_basconst({"--preview", "font.bas"}, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "basconst: font.bas: line 5: the table ends before its closing \"00 }\"\n");
    EXPECT_EQ(test::read_file(dir / "font.png"), "an earlier preview");
    EXPECT_EQ(test::folder_entries(dir.path), (Args{"font.bas", "font.png"}));

    // The refusal names the beginnings of both kinds of table the program recognises.
    test::write_file(dir / "junk.bas", std::string("garbage"));
    EXPECT_EQ(test::run_basconst({"--preview", "junk.bas"}, dir.path).errors,
              "basconst: junk.bas: not a table that basconst writes: a font table begins with \"// KL_UNIT2 type "
              "font file\", an image table with an empty line and \"constant\"\n");
}

TEST(Preview, ACharacterWithoutARecordIsNamed) {
    test::TempDir dir;
    test::write_file(dir / "tiny.bas", test::tiny_font_table);
    // "\xc3\xa9" is UTF-8 for U+00E9. The table has codes 32 to 34, so '!' and the space are found
    // and only U+00E9 is named; no PNG is written.
    const test::RunResult result = test::run_basconst({"--preview", "tiny.bas", "--text", "! \xc3\xa9"}, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.errors.ends_with(
        "basconst: tiny.bas: the table has no record for U+00E9 in the text (it has codes 32 to 34, 0x20 to 0x22)\n"))
        << result.errors;
    EXPECT_EQ(test::folder_entries(dir.path), Args{"tiny.bas"});
}

TEST(Preview, ShowDrawsOnTheTerminal) {
    test::TempDir dir;
    test::write_file(dir / "tiny.bas", test::tiny_font_table);
    const test::RunResult font = test::run_basconst({"--preview", "tiny.bas", "--text", "!", "--show"}, dir.path);
    ASSERT_EQ(font.status, 0);
    // U+2588, the full block, is written twice for each pixel, so every pixel is two columns wide.
    // Code 33 gives 9 rows of 8 pixels.
    const std::string full = "\xe2\x96\x88\xe2\x96\x88";
    std::string expected;
    for (int row = 0; row < 9; ++row) {
        std::string line;
        for (int x = 0; x < 8; ++x) line += full;  // code 33 is all set: 8 x 9 pixels, advance 8
        expected += line + "\n";
    }
    EXPECT_EQ(font.output, expected);
    EXPECT_TRUE(test::folder_entries(dir.path) == Args{"tiny.bas"});

    // Three pixels in 6-bit values: 63,0,0 then 0,63,0 then 0,0,63, each expanding to 255. They
    // show as one column of three rows. Rows pair into half blocks, red above green, then blue
    // above nothing, where \x1b[49m leaves the default background.
    test::write_file(dir / "pic.bas", std::string("\nconstant pic$ { 0,3,0,1 \\\n,63,0,0,0,63,0,0,0,63 }\n"));
    const test::RunResult picture = test::run_basconst({"--preview", "pic.bas", "--show"}, dir.path);
    ASSERT_EQ(picture.status, 0);
    EXPECT_EQ(picture.output,
              "\x1b[38;2;255;0;0m\x1b[48;2;0;255;0m\xe2\x96\x80\x1b[0m\n"
              "\x1b[38;2;0;0;255m\x1b[49m\xe2\x96\x80\x1b[0m\n");
}

// The README's pictures are what the program makes of the samples.
TEST(Preview, TheReadmesPicturesAreThePreviewsOfTheSamples) {
    test::TempDir dir;
    for (const char* sample : {"sample_font.bff", "sample_image.bmp"}) {
        fs::copy_file(fs::path(BASCONST_SOURCE_DIR) / "examples" / sample, dir / sample);
    }
    ASSERT_EQ(test::run_basconst({"-f", "sample_font"}, dir.path).status, 0);
    ASSERT_EQ(test::run_basconst({"-b", "sample_image"}, dir.path).status, 0);
    ASSERT_EQ(test::run_basconst({"--preview", "sample_font.bas"}, dir.path).status, 0);
    ASSERT_EQ(test::run_basconst({"--preview", "sample_image.bas", "--scale", "4"}, dir.path).status, 0);
    EXPECT_EQ(test::read_file(dir / "sample_font.png"),
              test::read_file(BASCONST_SOURCE_DIR "/docs/images/sample_font.png"));
    EXPECT_EQ(test::read_file(dir / "sample_image.png"),
              test::read_file(BASCONST_SOURCE_DIR "/docs/images/sample_image.png"));
}

// Skipped where the DejaVu Sans Mono file is missing. Otherwise --font at size 12 makes
// DejaVuSansMono.bas, and its --text preview must match the documentation image byte for byte.
TEST(Preview, TheReadmesTrueTypePictureIsWhatTheProgramDraws) {
    const fs::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (!fs::exists(font)) GTEST_SKIP() << font << " is not installed (Debian: fonts-dejavu-core)";
    test::TempDir dir;
    fs::copy_file(font, dir / "DejaVuSansMono.ttf");
    ASSERT_EQ(test::run_basconst({"--font", "DejaVuSansMono.ttf", "--size", "12"}, dir.path).status, 0);
    ASSERT_EQ(test::run_basconst({"--preview", "DejaVuSansMono.bas", "--text", "Hello, device! 0123"}, dir.path).status,
              0);
    EXPECT_EQ(test::read_file(dir / "DejaVuSansMono.png"),
              test::read_file(BASCONST_SOURCE_DIR "/docs/images/dejavu_sans_mono_12.png"));
}

}  // namespace
