// The -b job run as a user would, in a fresh folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "bmp/bmp.h"
#include "fixtures.h"
#include "run_program.h"

namespace {

using Args = std::vector<std::string>;

// What save_pic's picture must become. First come height high and low byte and width high and low
// byte (0,2,0,2). Then each pixel's red, green and blue divided by 4, top row first, so 255
// becomes 63.
const char* const pic_table =
    "\nconstant pic$ { 0,2,0,2 \\\n"
    ",63,0,0,0,63,0,0,0,63,63,63,63 }\n";

// The 2 x 2 picture: red, green on top; blue, white below.
void save_pic(const std::filesystem::path& path) {
    const BmpImagePtr image(bmp_new(2, 2, 24));
    bmp_put_pixel_rgb(image.get(), 0, 0, 255, 0, 0);
    bmp_put_pixel_rgb(image.get(), 1, 0, 0, 255, 0);
    bmp_put_pixel_rgb(image.get(), 0, 1, 0, 0, 255);
    bmp_put_pixel_rgb(image.get(), 1, 1, 255, 255, 255);
    bmp_save(image.get(), path.string().c_str());
    ASSERT_EQ(bmp_status(), BmpStatus::Success);
}

class ImageCommand : public testing::Test {
protected:
    test::TempDir dir;
    test::RunResult run(const Args& arguments, const test::RunOptions& options = {}) {
        return test::run_basconst(arguments, dir.path, options);
    }
};

TEST_F(ImageCommand, WritesTheImageTable) {
    save_pic(dir / "pic.bmp");
    const test::RunResult result = run({"-b", "pic"});
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(test::read_file(dir / "pic.bas"), pic_table);
}

// "-bitmap" works as "-b" and the extra argument is ignored. The old table is replaced whole, not
// appended to, and no other file is left beside it.
TEST_F(ImageCommand, LongerOptionReplacesAnOldTable) {
    save_pic(dir / "pic.bmp");
    test::write_file(dir / "pic.bas", std::string("old"));
    EXPECT_EQ(run({"-bitmap", "pic", "extra"}).status, 0);
    EXPECT_EQ(test::read_file(dir / "pic.bas"), pic_table);
    EXPECT_EQ(test::folder_entries(dir.path), (Args{"pic.bas", "pic.bmp"}));
}

// Unlike the font job, the image job cuts no extension: "logo.old" reads logo.old.bmp and names
// the constant by the whole argument, folder and dot included.
TEST_F(ImageCommand, NamesAreUsedWhole) {
    std::filesystem::create_directory(dir / "art");
    save_pic(dir / "logo.old.bmp");
    save_pic(dir / "art" / "logo.bmp");
    ASSERT_EQ(run({"-b", "logo.old"}).status, 0);
    ASSERT_EQ(run({"-b", "art/logo"}).status, 0);
    EXPECT_EQ(test::read_file(dir / "logo.old.bas").substr(0, 25), "\nconstant logo.old$ { 0,2");
    EXPECT_EQ(test::read_file(dir / "art" / "logo.bas").substr(0, 25), "\nconstant art/logo$ { 0,2");
}

// A 501-character name (a 250-character folder and file). The constant must carry it in full,
// ending in "$", after the 10 bytes of "\nconstant ".
TEST_F(ImageCommand, ANameOfAnyLengthWorks) {
    const std::string stem(250, 'p');
    std::filesystem::create_directory(dir / stem);
    const std::string name = stem + "/" + stem;
    save_pic(dir / (name + ".bmp"));
    ASSERT_EQ(run({"-b", name}).status, 0);
    EXPECT_EQ(test::read_file(dir / (name + ".bas")).substr(0, 11 + name.size()), "\nconstant " + name + "$");
}

// Pictures whose image size field disagrees with the rows it describes, as
// some writers produce them. Rows lie one padded row apart whatever the field
// says; a field too small for the rows is refused. The expected table is
// formatted here from the colours themselves.
struct SizeFieldCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    // The field for `padded` bytes of rows and `unpadded` bytes of pixels.
    std::uint32_t (*image_size)(std::uint32_t padded, std::uint32_t unpadded);
    // True when the program must fail on this file instead of writing a table.
    bool refused;
};

std::ostream& operator<<(std::ostream& out, const SizeFieldCase& c) {
    return out << c.name;
}

// A different value for each pixel and channel, wrapping modulo 256 through the cast. For example
// x 1, y 2, channel 2 gives 5 + 22 + 166 = 193, which the table shows as 48.
std::uint8_t channel_at(std::uint32_t x, std::uint32_t y, std::uint32_t channel) {
    return static_cast<std::uint8_t>(x * 5 + y * 11 + channel * 83);
}

std::string expected_table(const std::string& name, std::uint32_t width, std::uint32_t height) {
    // Tables of more than 15000 bytes of pixel data are declared flash: 127 x 64 gives 24384 bytes
    // and a flash constant, while 5 x 2 gives only 30.
    std::string text = 3 * width * height > 15000 ? "\nconstant flash " : "\nconstant ";
    text += name + "$ { ";
    for (const std::uint32_t size_byte : {height >> 8, height & 255, width >> 8, width & 255}) {
        // The opening "{ " ends in a space, so only the first size byte goes without a comma; 127
        // x 64 gives 0,64,0,127.
        if (!text.ends_with(' ')) text += ',';
        text += std::to_string(size_byte);
    }
    text += " \\\n";
    std::uint32_t pixels = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (const std::uint32_t channel : {0u, 1u, 2u}) {
                text += ',';
                text += std::to_string(channel_at(x, y, channel) / 4);
            }
            // A continued line after every sixth pixel; the next channel's leading comma then
            // opens the new line, just as after the size bytes.
            if (++pixels % 6 == 0) text += " \\\n";
        }
    }
    return text + " }\n";
}

// With BMP's four-byte row padding, a 127-pixel row holds 381 bytes in a 384-byte stride. The
// first case claims 256 bytes past the 24576 of rows, and the second claims 2 past 32 for 5 x 2.
// The third claims only the 24384 unpadded bytes, which must be refused.
const SizeFieldCase size_field_cases[] = {
    {"PaddedRowsAnd256Bytes", 127, 64, [](std::uint32_t padded, std::uint32_t) { return padded + 256; }, false},
    {"TwoRowsAndTwoBytes", 5, 2, [](std::uint32_t padded, std::uint32_t) { return padded + 2; }, false},
    {"UnpaddedRows", 127, 64, [](std::uint32_t, std::uint32_t unpadded) { return unpadded; }, true},
};

class ImageSizeField : public testing::TestWithParam<SizeFieldCase> {};

TEST_P(ImageSizeField, RowsAreReadWhereTheyAre) {
    const SizeFieldCase& c = GetParam();
    test::TestBmp file;
    file.width = c.width;
    file.height = c.height;
    const std::uint32_t stride = test::padded_row(c.width, 24);
    file.image_size = c.image_size(stride * c.height, 3 * c.width * c.height);
    // The rows bottom-up at the padded stride, then whatever the field claims beyond them.
    file.pixels.assign(std::max(file.image_size, stride * c.height), 0xEE);
    for (std::uint32_t y = 0; y < c.height; ++y) {
        for (std::uint32_t x = 0; x < c.width; ++x) {
            // BMP rows run bottom-up and store blue, green, red. So picture row y lies at file row
            // height - 1 - y, and red sits two bytes in.
            const std::size_t at = std::size_t{c.height - 1 - y} * stride + 3 * x;
            for (const std::uint32_t channel : {0u, 1u, 2u}) file.pixels[at + 2 - channel] = channel_at(x, y, channel);
        }
    }
    // The file ends where the field says; in the refused case this drops the last 192 bytes of
    // rows.
    file.pixels.resize(file.image_size);
    // The file and info headers take 54 bytes, so the total size field matches the length of the
    // file written.
    file.total_size = 54 + file.image_size;
    test::TempDir dir;
    test::write_file(dir / "pic.bmp", file.bytes());

    const test::RunResult result = test::run_basconst({"-b", "pic"}, dir.path);
    if (c.refused) {
        // A refused picture is reported as a file that cannot be opened, exits with 1 and leaves
        // no table.
        EXPECT_EQ(result.output, "\nCant open file pic.bmp");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(test::folder_entries(dir.path), (Args{"pic.bmp"}));
    } else {
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(test::read_file(dir / "pic.bas"), expected_table("pic", c.width, c.height));
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ImageSizeField, testing::ValuesIn(size_field_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
