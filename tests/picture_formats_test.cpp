// --image on JPEG, GIF and WebP files: each variant written by the tests with
// the format's own library and read pixel for pixel as that library's own
// decoder reads it (JPEG, WebP) or as an independent model of the format says
// (GIF); the EXIF orientation; refusals, as a user meets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "fixtures.h"
#include "image/exif_orientation.h"
#include "image/image_table.h"
#include "image/picture_reader.h"
#include "library_readings.h"
#include "models.h"
#include "picture_files.h"
#include "run_program.h"

namespace {

using Args = std::vector<std::string>;

// What one read_picture call yields: its result, the reading summary, the head passed to the sink,
// and the gathered RGBA pixels.
struct Gathered {
    PictureResult result = PictureResult::Refused;
    PictureReading reading;
    PictureHead head;
    RgbaPicture picture;
};

// Feeds a whole file through read_picture and collects everything it reports, so a test can check
// the pixels, the head and the summary from a single value.
Gathered gather(const test::Bytes& file) {
    Gathered out;
    const PictureSink gathering = gather_picture(out.picture);
    // Wraps the sink from gather_picture. It copies the head into out.head first and then passes
    // it on to begin. Rows go straight to the gathering sink's row handler, so the picture is
    // filled just as gather_picture would fill it on its own.
    const PictureSink sink{[&](const PictureHead& head) {
                               out.head = head;
                               gathering.begin(head);
                           },
                           gathering.row};
    // The reading summary, including the problem text shown on failure, is written into
    // out.reading by the same call.
    out.result = read_picture(file, sink, out.reading);
    return out;
}

// Samples that change from pixel to pixel and row to row, so that any
// misplaced row, column or channel shows.
test::Bytes samples(std::uint32_t width, std::uint32_t height, int components) {
    // Bytes run pixel by pixel, row by row, with each pixel's channels next to each other.
    test::Bytes bytes;
    // Each sample is x*23 + y*41 + c*80 wrapped to a byte. For example, x=1, y=2, c=1 gives
    // 23+82+80 = 185.
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c)
                bytes.push_back(static_cast<std::uint8_t>(x * 23 + y * 41 + static_cast<std::uint32_t>(c) * 80));
        }
    }
    return bytes;
}

// --- JPEG --------------------------------------------------------------------------

const test::JpegKind jpeg_cases[] = {
    {"Baseline", 3, false, false, false, false},  {"Subsampled", 3, false, false, false, true},
    {"Progressive", 3, false, true, false, true}, {"Arithmetic", 3, false, false, true, true},
    {"Grey", 1, false, false, false, false},      {"GreyProgressive", 1, false, true, false, false},
    {"AdobeCmyk", 4, false, false, false, false}, {"AdobeYcck", 4, true, true, false, true},
};

// Runs once for each entry of jpeg_cases.
class JpegReading : public testing::TestWithParam<test::JpegKind> {};

// 21 x 19: partial blocks and partial 16 x 16 groups on both edges.
TEST_P(JpegReading, GivesThePixelsOfLibjpegsOwnDecoder) {
    // The encoder gets as many sample channels per pixel as the kind has components (1, 3 or 4),
    // so grey and CMYK files are also built from varying data.
    const test::JpegKind& kind = GetParam();
    const test::Bytes file = test::encode_jpeg(test::jpeg_of_kind(kind, 21, 19, samples(21, 19, kind.components)));
    const Gathered got = gather(file);
    ASSERT_EQ(got.result, PictureResult::Read) << got.reading.problem;
    // The kind is "JPEG" and there is no alpha, whatever the colour space of the file.
    EXPECT_EQ(got.reading.kind, "JPEG");
    EXPECT_FALSE(got.reading.has_alpha);
    // Grey, RGB and CMYK files all reach the sink as Rgb, with orientation 1 because these files
    // carry no EXIF block.
    EXPECT_EQ(got.head.layout, PixelLayout::Rgb);
    EXPECT_EQ(got.head.orientation, 1);
    const model::LibraryReading libjpeg = model::read_jpeg_with_libjpeg(file, 1u << 20);
    ASSERT_TRUE(libjpeg.read) << libjpeg.message;
    EXPECT_EQ(got.picture.width, 21u);
    EXPECT_EQ(got.picture.height, 19u);
    // The expected pixels come from the reference decoder reading the same bytes, so the check
    // compares our decoding with libjpeg's, not with the samples, which the lossy coding does not
    // keep exactly.
    EXPECT_EQ(test::bytes_of(got.picture.rgba), libjpeg.rgba);
}

// Each instance is named after its case's name, so a failure shows the kind, for example
// Pictures/JpegReading.GivesThePixelsOfLibjpegsOwnDecoder/AdobeYcck.
INSTANTIATE_TEST_SUITE_P(Pictures, JpegReading, testing::ValuesIn(jpeg_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Adobe's inverted CMYK by hand: a flat picture of one stored C, M, Y, K
// (JPEG keeps a flat block exactly) is R = round(C x K / 255) and so on.
TEST(JpegCmyk, IsInvertedAsAdobeStoresIt) {
    // A fourth channel value of 128 scales every colour to about half. A third channel of 0 gives
    // 0 in the third output channel, since 0 × 128 / 255 = 0.
    const std::uint8_t stored[] = {200, 100, 0, 128};
    test::Bytes flat;
    // 256 pixels make one full 16 × 16 block group, so there are no partial blocks.
    for (int pixel = 0; pixel < 16 * 16; ++pixel) flat.insert(flat.end(), stored, stored + 4);
    const Gathered got = gather(test::encode_jpeg({16, 16, 4, false, false, false, false, flat, {}}));
    ASSERT_EQ(got.result, PictureResult::Read) << got.reading.problem;
    // 200 x 128 / 255 = 100.39, 100 x 128 / 255 = 50.2
    for (std::size_t pixel = 0; pixel < 256; ++pixel) {
        const std::uint8_t* rgba = &got.picture.rgba[4 * pixel];
        // The alpha byte is not compared, only the three colour channels.
        ASSERT_EQ((test::Bytes{rgba[0], rgba[1], rgba[2]}), (test::Bytes{100, 50, 0})) << pixel;
    }
}

// --- EXIF orientation ------------------------------------------------------------

constexpr std::uint16_t orientation_tag = 0x0112;

// Sixteen files in all: each of the values 1 to 8, once in little-endian (II) and once in
// big-endian (MM) byte order.
TEST(ExifOrientation, EachValueIsReadInEitherByteOrder) {
    for (const bool big_endian : {false, true}) {
        for (std::uint16_t value = 1; value <= 8; ++value) {
            // Behind another entry, as cameras write it.
            const test::Bytes app1 = test::exif_block(big_endian, {{0x010f, 2, 4, 0}, {orientation_tag, 3, 1, value}});
            // The block is placed in the file as the content's last field, next to 8 × 8
            // three-channel samples.
            test::JpegContent content{8, 8, 3, false, false, false, false, samples(8, 8, 3), app1};
            const Gathered got = gather(test::encode_jpeg(content));
            ASSERT_EQ(got.result, PictureResult::Read) << got.reading.problem;
            // The value reaches the sink's head as it is, so reading the orientation does not
            // depend on the entry being first.
            EXPECT_EQ(got.head.orientation, value) << (big_endian ? "MM " : "II ") << value;
        }
    }
}

// One EXIF block that must be read as orientation 1, with a name for the failure message.
struct BadExif {
    const char* name;
    test::Bytes block;
};

// Takes the bytes by value, so the caller's copy stays whole. Only the first size bytes are kept.
test::Bytes cut(test::Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Each bad block must give 1 both from jpeg_exif_orientation and from a full read, and it must
// never make the picture itself fail.
TEST(ExifOrientation, WhatCannotBeReadIsOne) {
    const test::Bytes good = test::exif_block(false, {{orientation_tag, 3, 1, 6}});
    test::Bytes bad_header = good;
    // Byte 6 is the first byte order mark after the six-byte "Exif\0\0" name, as the NotExif case
    // lays out. An 'X' there matches neither II nor MM.
    bad_header[6] = 'X';
    test::Bytes far_directory = good;
    // Bytes 10 to 13 hold the first directory's offset in little-endian order. Raising its low
    // byte to 0xf0 points beyond the short block.
    far_directory[10] = 0xf0;  // the first directory's offset past the end
    // More entries than the block holds, none of them the orientation.
    test::Bytes many_entries = test::exif_block(false, {{0x010f, 2, 4, 0}});
    // Overwriting byte 14 raises the directory's entry count past what the block holds.
    many_entries[14] = 0x40;
    // The cases cover a value outside 1 to 8, the wrong type (LONG instead of SHORT), a count of
    // two, a missing tag, a broken header, offsets and counts past the end, a cut entry, a block
    // that is not EXIF, and a name with nothing after it.
    const BadExif cases[] = {
        {"ValueZero", test::exif_block(false, {{orientation_tag, 3, 1, 0}})},
        {"ValueNine", test::exif_block(true, {{orientation_tag, 3, 1, 9}})},
        {"ALong", test::exif_block(false, {{orientation_tag, 4, 1, 6}})},
        {"TwoShorts", test::exif_block(false, {{orientation_tag, 3, 2, 6}})},
        {"NoTag", test::exif_block(false, {{0x010f, 2, 4, 0}})},
        {"NotTiff", bad_header},
        {"DirectoryPastTheEnd", far_directory},
        {"MoreEntriesThanTheBlock", many_entries},
        {"EntryCutShort", cut(good, good.size() - 10)},
        {"NotExif", cut(test::Bytes{'X', 'M', 'P', 0, 0, 0, 'I', 'I', 42, 0}, 10)},
        {"OnlyItsName", test::Bytes{'E', 'x', 'i', 'f', 0, 0}},
    };
    // Every case is wrapped in an otherwise valid JPEG, so the picture still reads.
    for (const BadExif& c : cases) {
        test::JpegContent content{8, 8, 3, false, false, false, false, samples(8, 8, 3), c.block};
        const test::Bytes file = test::encode_jpeg(content);
        // Checks the standalone parser on the whole file, apart from the sink path checked below.
        EXPECT_EQ(jpeg_exif_orientation(file), 1) << c.name;
        const Gathered got = gather(file);
        EXPECT_EQ(got.result, PictureResult::Read) << c.name;
        EXPECT_EQ(got.head.orientation, 1) << c.name;
    }
    // The good block itself is read, and a file that ends inside its segment
    // is 1 too.
    test::JpegContent content{8, 8, 3, false, false, false, false, samples(8, 8, 3), good};
    const test::Bytes file = test::encode_jpeg(content);
    // The control case: the same block before damage gives its value 6, so the failures above come
    // from the damage alone.
    EXPECT_EQ(jpeg_exif_orientation(file), 6);
    // Every prefix of fewer than 40 bytes is tried, from an empty file up to cuts inside the EXIF
    // segment.
    for (std::size_t size = 0; size < 40; ++size) EXPECT_EQ(jpeg_exif_orientation(cut(file, size)), 1) << size;
}

// --- GIF ---------------------------------------------------------------------------

using Colours = std::vector<std::array<std::uint8_t, 3>>;

// A three-channel ramp: for example, i=1 with seed 3 gives value 32, then 255-32 = 223, then 32
// XOR 0x55 = 117.
Colours colour_ramp(std::size_t count, std::uint8_t seed) {
    Colours colours;
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = static_cast<std::uint8_t>(i * 29 + seed);
        colours.push_back({value, static_cast<std::uint8_t>(255 - value), static_cast<std::uint8_t>(value ^ 0x55)});
    }
    return colours;
}

// An image of width × height indices placed at (left, top) on the screen, with no transparency or
// local table of its own.
test::GifImage gif_image(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height,
                         int colours_used) {
    test::GifImage image;
    image.left = left;
    image.top = top;
    image.width = width;
    image.height = height;
    // The index is (i*7 + row) % colours_used, where i/width is the row. Neighbouring pixels and
    // rows therefore differ, and colours_used can exceed the table, as IndexPastTheTable requires.
    for (std::uint32_t i = 0; i < std::uint32_t{width} * height; ++i)
        image.indices.push_back(
            static_cast<std::uint8_t>((i * 7 + i / width) % static_cast<std::uint32_t>(colours_used)));
    return image;
}

// The screen as the format says it is: transparent but where the first image
// covers it, each pixel there its colour from the image's table (or the
// global one), transparent for the transparent index, black past the table.
std::vector<std::uint8_t> gif_model(const test::GifContent& content) {
    // Starts all zero: pixels outside the first image stay transparent black, and a pixel past the
    // table keeps colour 0 with alpha 255.
    std::vector<std::uint8_t> rgba(std::size_t{4} * content.screen_width * content.screen_height, 0);
    // Only the first image counts. Later images in content.images are never read here.
    const test::GifImage& image = content.images.front();
    // A non-empty local table takes the place of the global one completely.
    const Colours& colours = image.local_colours.empty() ? content.global_colours : image.local_colours;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t screen_x = image.left + x;
            const std::uint32_t screen_y = image.top + y;
            // Clips an image that reaches past the screen. With left 6 and width 7 on a screen 10
            // wide, only columns 6 to 9 are kept.
            if (screen_x >= content.screen_width || screen_y >= content.screen_height) continue;
            const int index = image.indices[y * image.width + x];
            std::uint8_t* pixel = &rgba[4 * (std::size_t{screen_y} * content.screen_width + screen_x)];
            // The transparent index leaves both colour and alpha at zero.
            if (index == image.transparent) continue;
            if (static_cast<std::size_t>(index) < colours.size())
                std::copy_n(colours[static_cast<std::size_t>(index)].begin(), 3, pixel);
            // Any index that is not transparent is opaque, even one past the table, which stays
            // black.
            pixel[3] = 255;
        }
    }
    return rgba;
}

// A GIF case: a name, a builder for its content, and how many images the reading must report.
struct GifCase {
    const char* name;
    // A captureless lambda converts to this function pointer, so the table can hold each case's
    // setup as code.
    test::GifContent (*content)();
    // Must match content.images.size(). The reader counts every image even though only the first
    // is shown.
    std::uint32_t images;
};

// Lets gtest print a case by its name instead of its bytes.
std::ostream& operator<<(std::ostream& out, const GifCase& c) {
    return out << c.name;
}

const GifCase gif_cases[] = {
    {"CoveringTheScreen",
     [] {
         return test::GifContent{9, 5, colour_ramp(16, 3), {gif_image(0, 0, 9, 5, 16)}};
     },
     1},
    {"OffsetWithTransparency",
     [] {
         // The 5 × 4 image at (3, 2) leaves a border of uncovered, transparent screen around it.
         test::GifContent content{12, 9, colour_ramp(8, 5), {gif_image(3, 2, 5, 4, 8)}};
         content.images[0].transparent = 2;
         return content;
     },
     1},
    // 13 rows: every pass of the interlacing has rows, the last pass ends early.
    {"Interlaced",
     [] {
         // Rows are stored in interlaced order. The model still indexes them in display order, so
         // a reader that does not put rows back in place fails.
         test::GifContent content{7, 13, colour_ramp(32, 1), {gif_image(0, 0, 7, 13, 32)}};
         content.images[0].interlaced = true;
         return content;
     },
     1},
    {"InterlacedOffsetPastTheScreen",
     [] {
         // The image covers columns 6 to 12 and rows 3 to 13 of a 10 × 8 screen. Only columns 6 to
         // 9 and rows 3 to 7 show.
         test::GifContent content{10, 8, colour_ramp(4, 9), {gif_image(6, 3, 7, 11, 4)}};
         content.images[0].interlaced = true;
         return content;
     },
     1},
    {"LocalColoursOverGlobal",
     [] {
         // The image uses 8 indices. The global table has only 4, so reading from the global table
         // would show black where the local table has colours.
         test::GifContent content{6, 4, colour_ramp(4, 200), {gif_image(0, 0, 6, 4, 8)}};
         content.images[0].local_colours = colour_ramp(8, 17);
         return content;
     },
     1},
    {"LocalColoursWithoutGlobal",
     [] {
         // An empty global table: the image has only its own table.
         test::GifContent content{6, 4, {}, {gif_image(1, 1, 4, 3, 2)}};
         content.images[0].local_colours = colour_ramp(2, 40);
         return content;
     },
     1},
    {"IndexPastTheTable",
     [] {
         // Indices 4 to 6 fall past the four colours and must come out opaque black.
         return test::GifContent{8, 3, colour_ramp(4, 0), {gif_image(0, 0, 8, 3, 7)}};
     },
     1},
    // The transparency of later images does not reach the first.
    {"SeveralImages",
     [] {
         // The first image covers the whole screen, so the second image's transparent index 0 can
         // only show if the reader let it reach the first image.
         test::GifContent content{
             8, 6, colour_ramp(8, 77), {gif_image(0, 0, 8, 6, 8), gif_image(1, 1, 3, 3, 8), gif_image(2, 0, 4, 6, 8)}};
         content.images[1].transparent = 0;
         return content;
     },
     3},
};

// Runs once for each entry of gif_cases.
class GifReading : public testing::TestWithParam<GifCase> {};

TEST_P(GifReading, GivesTheFirstImageOnItsScreen) {
    // Each instance builds its own content from the case's function.
    const test::GifContent content = GetParam().content();
    const test::Bytes file = test::encode_gif(content);
    const Gathered got = gather(file);
    ASSERT_EQ(got.result, PictureResult::Read) << got.reading.problem;
    EXPECT_EQ(got.reading.kind, "GIF");
    // The count covers all images in the file, not only the one drawn.
    EXPECT_EQ(got.reading.images, GetParam().images);
    EXPECT_EQ(got.picture.width, content.screen_width);
    EXPECT_EQ(got.picture.height, content.screen_height);
    const std::vector<std::uint8_t> expected = gif_model(content);
    EXPECT_EQ(test::bytes_of(got.picture.rgba), expected);
    bool transparent = false;
    // Alpha is expected whenever any model pixel is not fully opaque. That includes uncovered
    // screen as well as the transparent index.
    for (std::size_t at = 3; at < expected.size(); at += 4) transparent = transparent || expected[at] != 255;
    EXPECT_EQ(got.reading.has_alpha, transparent);
}

// Instances are named after each case's name.
INSTANTIATE_TEST_SUITE_P(Pictures, GifReading, testing::ValuesIn(gif_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A screen of no size takes the image's right and bottom edges.
TEST(GifScreen, OfNoSizeTakesTheImagesEdges) {
    // The image at (2, 1), 3 wide and 2 high, ends at column 5 and row 3, so the picture is 5 × 3.
    test::GifContent content{0, 0, colour_ramp(4, 0), {gif_image(2, 1, 3, 2, 4)}};
    const Gathered got = gather(test::encode_gif(content));
    ASSERT_EQ(got.result, PictureResult::Read) << got.reading.problem;
    EXPECT_EQ(got.picture.width, 5u);
    EXPECT_EQ(got.picture.height, 3u);
    // The model needs the screen size the reader chose. Setting it here makes gif_model build the
    // same 5 × 3 grid.
    content.screen_width = 5;
    content.screen_height = 3;
    EXPECT_EQ(test::bytes_of(got.picture.rgba), gif_model(content));
}

// --- WebP --------------------------------------------------------------------------

// A picture with every kind of alpha: opaque, half and wholly transparent.
test::Bytes rgba_samples(std::uint32_t width, std::uint32_t height, bool alpha) {
    // Starts from four-channel samples and replaces only the alpha byte.
    test::Bytes rgba = samples(width, height, 4);
    for (std::size_t pixel = 0; pixel < std::size_t{width} * height; ++pixel)
        rgba[4 * pixel + 3] = !alpha ? 255 : pixel % 3 == 0 ? 255 : pixel % 3 == 1 ? 128 : 0;
    return rgba;
}

// One still WebP variant: lossy or lossless coding, with or without alpha.
struct WebpCase {
    const char* name;
    bool lossless;
    bool alpha;
};

// All four combinations of the two flags.
const WebpCase webp_cases[] = {
    {"Lossy", false, false},
    {"LossyWithAlpha", false, true},
    {"Lossless", true, false},
    {"LosslessWithAlpha", true, true},
};

// Runs once for each entry of webp_cases.
class WebpReading : public testing::TestWithParam<WebpCase> {};

TEST_P(WebpReading, GivesThePixelsOfLibwebpsOwnDecoder) {
    const WebpCase& c = GetParam();
    // A 23 × 17 size gives odd edges on both axes.
    const test::Bytes source = rgba_samples(23, 17, c.alpha);
    const test::Bytes file = test::encode_webp(23, 17, source, c.lossless);
    const Gathered got = gather(file);
    ASSERT_EQ(got.result, PictureResult::Read) << got.reading.problem;
    EXPECT_EQ(got.reading.kind, "WebP");
    // The alpha flag must follow the source. The opaque cases have alpha 255 everywhere.
    EXPECT_EQ(got.reading.has_alpha, c.alpha);
    const model::LibraryReading libwebp = model::read_webp_with_libwebp(file, 1u << 20);
    ASSERT_TRUE(libwebp.read);
    // As with JPEG, lossy pixels are checked against libwebp's own reading of the same bytes.
    EXPECT_EQ(test::bytes_of(got.picture.rgba), libwebp.rgba);
    if (c.lossless) {
        // Lossless keeps every pixel that shows.
        for (std::size_t pixel = 0; pixel < 23 * 17; ++pixel) {
            // Fully transparent pixels are skipped, since only pixels that show are promised; the
            // colour under alpha 0 may differ.
            if (source[4 * pixel + 3] == 0) continue;
            for (std::size_t c2 = 0; c2 < 4; ++c2)
                ASSERT_EQ(got.picture.rgba[4 * pixel + c2], source[4 * pixel + c2]) << pixel;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, WebpReading, testing::ValuesIn(webp_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebpAnimation, GivesItsFirstFrameOnItsCanvas) {
    // Three frames. Only the first, which has alpha, should be drawn, yet it is enough for
    // has_alpha to be true.
    const std::vector<test::Bytes> frames = {rgba_samples(19, 11, true), samples(19, 11, 4),
                                             rgba_samples(19, 11, false)};
    const test::Bytes file = test::encode_animated_webp(19, 11, frames);
    const Gathered got = gather(file);
    ASSERT_EQ(got.result, PictureResult::Read) << got.reading.problem;
    // All three frames are counted.
    EXPECT_EQ(got.reading.images, 3u);
    EXPECT_TRUE(got.reading.has_alpha);
    const model::LibraryReading libwebp = model::read_webp_with_libwebp(file, 1u << 20);
    ASSERT_TRUE(libwebp.read);
    EXPECT_EQ(test::bytes_of(got.picture.rgba), libwebp.rgba);
    for (std::size_t pixel = 0; pixel < 19 * 11; ++pixel) {
        // On pixels that show, the first channel must equal the first frame's source value
        // exactly.
        if (frames[0][4 * pixel + 3] == 0) continue;
        ASSERT_EQ(got.picture.rgba[4 * pixel], frames[0][4 * pixel]) << pixel;
    }
}

// --- As a user runs it -----------------------------------------------------------

TEST(ImageMode, AJpegBecomesTheTableOfLibjpegsPixels) {
    // A subsampled 21 × 19 JPEG in big-endian order, with orientation 6 in its EXIF block.
    test::JpegContent content{
        21, 19, 3, false, true, false, true, samples(21, 19, 3), test::exif_block(true, {{orientation_tag, 3, 1, 6}})};
    const test::Bytes file = test::encode_jpeg(content);
    test::TempDir dir;
    test::write_file(dir / "photo.jpg", file);
    // Runs the program in the temporary folder, so the output file lands beside photo.jpg.
    const test::RunResult result = test::run_basconst({"--image", "photo.jpg"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors,
              "basconst: photo.jpg: JPEG, 21 x 19 pixels, turned by its EXIF orientation (6)\n"
              "basconst: photo.jpg: wrote photo.bas (constant photo$, a plain constant)\n");
    ImageTableContents table;
    TableError error;
    // Parses the .bas file back into a table, as the program wrote it.
    ASSERT_TRUE(read_image_table(test::read_file(dir / "photo.bas"), table, error)) << error.reason;
    const model::LibraryReading libjpeg = model::read_jpeg_with_libjpeg(file, 1u << 20);
    ASSERT_TRUE(libjpeg.read);
    // Orientation 6 turns the 21 x 19 picture a quarter clockwise.
    const model::RgbaPicture turned =
        model::turn_picture(model::RgbaPicture{libjpeg.width, libjpeg.height, libjpeg.rgba}, 6, 0, 0);
    ASSERT_EQ(turned.width, 19u);
    EXPECT_EQ(table.width, 19u);
    // Three values per pixel. Turning the picture swaps width and height but not the number of
    // pixels.
    ASSERT_EQ(table.values.size(), std::size_t{3} * 21 * 19);
    for (std::size_t pixel = 0; pixel < 21 * 19; ++pixel) {
        // Each table value is the channel's top six bits. A red of 200, for example, is stored as
        // 50.
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(table.values[3 * pixel + c], turned.rgba[4 * pixel + c] >> 2);
    }
}

// Of an animation, the first picture, and the summary says so.
TEST(ImageMode, OfAnAnimationTheFirstPictureIsUsed) {
    // Two images. The first covers only 4 × 4 at (2, 1), leaving transparent screen for the
    // background to fill.
    test::GifContent gif{8, 6, colour_ramp(8, 77), {gif_image(2, 1, 4, 4, 8), gif_image(0, 0, 8, 6, 8)}};
    // Two WebP frames of 5 × 4, the second with alpha.
    const std::vector<test::Bytes> frames = {rgba_samples(5, 4, false), rgba_samples(5, 4, true)};
    test::TempDir dir;
    test::write_file(dir / "moving.gif", test::encode_gif(gif));
    test::write_file(dir / "moving.webp", test::encode_animated_webp(5, 4, frames));
    // The background 102030 is hexadecimal, matching the bytes 0x10, 0x20, 0x30 below.
    const test::RunResult from_gif = test::run_basconst({"--image", "moving.gif", "--background", "102030"}, dir.path);
    ASSERT_EQ(from_gif.status, 0) << from_gif.errors;
    EXPECT_EQ(from_gif.errors,
              "basconst: moving.gif: GIF, 8 x 6 pixels, transparency over 102030, only the first of its 2 pictures\n"
              "basconst: moving.gif: wrote moving.bas (constant moving$, a plain constant)\n");
    ImageTableContents table;
    TableError error;
    ASSERT_TRUE(read_image_table(test::read_file(dir / "moving.bas"), table, error)) << error.reason;
    // The model draws only the first image, which is what the table must show.
    const std::vector<std::uint8_t> model = gif_model(gif);
    const std::uint8_t background[] = {0x10, 0x20, 0x30};
    for (std::size_t pixel = 0; pixel < 8 * 6; ++pixel) {
        for (std::size_t c = 0; c < 3; ++c) {
            // Where the model is transparent, the table holds the background's top six bits.
            // Elsewhere it holds the image colour's top six bits.
            EXPECT_EQ(table.values[3 * pixel + c],
                      (model[4 * pixel + 3] == 0 ? background[c] : model[4 * pixel + c]) >> 2)
                << pixel;
        }
    }
    // With -o, the output file name and the constant name both come from webp.bas.
    const test::RunResult from_webp = test::run_basconst({"--image", "moving.webp", "-o", "webp.bas"}, dir.path);
    ASSERT_EQ(from_webp.status, 0) << from_webp.errors;
    EXPECT_EQ(from_webp.errors,
              "basconst: moving.webp: WebP, 5 x 4 pixels, only the first of its 2 pictures\n"
              "basconst: moving.webp: wrote webp.bas (constant webp$, a plain constant)\n");
}

// A broken file for --image and the message it must produce.
struct FormatRefusal {
    const char* name;
    test::Bytes (*file)();
    const char* message;  // the start of what follows "basconst: FILE: "
};

// Prints a case by its name in gtest output.
std::ostream& operator<<(std::ostream& out, const FormatRefusal& c) {
    return out << c.name;
}

// A valid 64 × 48 subsampled JPEG, baseline or progressive, used as the base for damage.
test::Bytes good_jpeg(bool progressive) {
    return test::encode_jpeg({64, 48, 3, false, progressive, false, true, samples(64, 48, 3), {}});
}

// A JPEG the tests wrote with the frame header's height and width changed.
test::Bytes with_frame_size(test::Bytes file, std::uint16_t width, std::uint16_t height) {
    // Starts after the two-byte start-of-image marker. It needs bytes up to at+8, so it stops
    // before at+9 reaches the end.
    for (std::size_t at = 2; at + 9 < file.size(); ++at) {
        const std::uint8_t marker = file[at + 1];
        // JPEG frame headers use the markers 0xC0 to 0xCF, except 0xC4 (Huffman tables), 0xC8
        // (reserved) and 0xCC (arithmetic conditioning).
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (file[at] != 0xff || !frame) continue;
        // After the marker come two bytes of length and one of precision, then the height and the
        // width in big-endian order.
        file[at + 5] = static_cast<std::uint8_t>(height >> 8);
        file[at + 6] = static_cast<std::uint8_t>(height);
        file[at + 7] = static_cast<std::uint8_t>(width >> 8);
        file[at + 8] = static_cast<std::uint8_t>(width);
        // Only the first frame header is changed.
        break;
    }
    return file;
}

// A valid 8 × 6 GIF with a four-colour global table and one image that covers the screen.
test::Bytes good_gif() {
    return test::encode_gif({8, 6, colour_ramp(4, 0), {gif_image(0, 0, 8, 6, 4)}});
}

// A valid 23 × 17 WebP with varied alpha.
test::Bytes good_webp(bool lossless) {
    return test::encode_webp(23, 17, rgba_samples(23, 17, true), lossless);
}

// The first byte of the first image's LZW data in a GIF the tests wrote
// (behind its separator, 9 bytes of descriptor, the code size and the first
// block's length).
std::size_t gif_data_at(const test::Bytes& file) {
    // Byte 10 is the screen's packed field. A set top bit means a global table of 3 × 2^(n+1)
    // bytes, where n is the low three bits. For good_gif's four colours that is 12 bytes, as
    // GifWithoutColours also assumes.
    const std::size_t global = (file[10] & 0x80) != 0 ? std::size_t{3} << ((file[10] & 7) + 1) : 0;
    // 13 bytes of header and screen descriptor, then the table, then 12 bytes of separator,
    // descriptor, code size and block length.
    return 13 + global + 12;
}

// Each case's file comes from a function, so every run gets fresh bytes.
const FormatRefusal format_refusals[] = {
    {"JpegCutShort", [] { return cut(good_jpeg(false), good_jpeg(false).size() * 2 / 3); },
     "not a JPEG picture basconst can read: libjpeg: Premature end of JPEG file"},
    {"ProgressiveJpegCutShort", [] { return cut(good_jpeg(true), good_jpeg(true).size() * 2 / 3); },
     "not a JPEG picture basconst can read: libjpeg: Premature end of JPEG file"},
    {"JpegWithoutItsEnd", [] { return cut(good_jpeg(false), good_jpeg(false).size() - 2); },
     "not a JPEG picture basconst can read: libjpeg: Premature end of JPEG file"},
    {"JpegOnlyItsStart",
     [] {
         // A start-of-image marker and one lone 0xFF, with nothing after it.
         return test::Bytes{0xff, 0xd8, 0xff};
     },
     "not a JPEG picture basconst can read: libjpeg: "},
    // 65,328 rows of 64 pixels: 65,328 blocks in a few kB.
    {"JpegClaimingMoreThanItHolds", [] { return with_frame_size(good_jpeg(false), 64, 65328); },
     "not a JPEG picture basconst can read: the header claims 64 x 65328 pixels, more than the file's"},
    // Arithmetic coding may rightly stop short: libjpeg would decode these
    // 3.6 billion pixels from zeros, without a warning.
    {"ArithmeticJpegPastItsFreeSize",
     [] {
         // Uses the arithmetic flag with no subsampling. 60000 × 60000 is the 3.6 billion pixels
         // named above.
         return with_frame_size(test::encode_jpeg({16, 16, 3, false, false, true, false, samples(16, 16, 3), {}}),
                                60000, 60000);
     },
     "not a JPEG picture basconst can read: the header claims 60000 x 60000 pixels, more than the file's"},
    {"GifWithoutImage",
     [] {
         // The image list is empty, so the file ends after its screen and table.
         return test::encode_gif({4, 4, colour_ramp(2, 0), {}});
     },
     "not a GIF picture basconst can read: it holds no image"},
    {"GifCutShort", [] { return cut(good_gif(), good_gif().size() - 6); },
     "not a GIF picture basconst can read: the file ends before its picture does"},
    {"GifCorruptData",
     [] {
         test::Bytes file = good_gif();
         // Six bytes of LZW data replaced with 0xFF.
         for (std::size_t at = gif_data_at(file); at < gif_data_at(file) + 6; ++at) file[at] = 0xff;
         return file;
     },
     "not a GIF picture basconst can read: giflib: "},
    {"GifWithoutColours",
     [] {
         // The global table of good_gif taken out.
         test::Bytes file = good_gif();
         // Clearing the top bit of the packed field says there is no global table. The 12 bytes of
         // the table are then removed, so the file stays consistent.
         file[10] &= 0x7f;
         file.erase(file.begin() + 13, file.begin() + 13 + 12);
         return file;
     },
     "not a GIF picture basconst can read: its first image has no colour table"},
    {"GifScreenClaimingMoreThanItHolds",
     [] {
         // A 1 × 1 image on a screen of 65535 × 65535, far more pixels than a few bytes of file
         // can describe.
         return test::encode_gif({65535, 65535, colour_ramp(2, 0), {gif_image(0, 0, 1, 1, 2)}});
     },
     "not a GIF picture basconst can read: the header claims 65535 x 65535 pixels, more than the file's"},
    {"WebpCutShort", [] { return cut(good_webp(false), good_webp(false).size() / 2); },
     "not a WebP picture basconst can read: the file ends before its picture does"},
    {"WebpCorrupt",
     [] {
         // Corrupts a lossless file, so the failure comes from libwebp's decoding and not from our
         // header checks.
         test::Bytes file = good_webp(true);
         // Flips bits in every third byte from offset 30, leaving the headers before it intact.
         for (std::size_t at = 30; at < file.size(); at += 3) file[at] ^= 0xa5;
         return file;
     },
     "not a WebP picture basconst can read: libwebp: "},
    // A flat picture costs libwebp next to nothing: a lossless WebP of a few
    // hundred bytes whose header says 16,383 x 16,383 (a gigabyte decoded).
    {"WebpClaimingMoreThanItHolds",
     [] {
         // A lossless file from good_webp, whose header bits are rewritten below.
         test::Bytes file = good_webp(true);
         // The lossless header's 14-bit width and height less one, after
         // its signature byte at 20.
         std::uint32_t bits = 0;
         for (std::size_t i = 0; i < 4; ++i) bits |= std::uint32_t{file[21 + i]} << (8 * i);
         // The top four bits (alpha and version) are kept. Width-1 and height-1 become 16382,
         // which read back as 16383.
         bits = (bits & 0xf0000000u) | 16382u | 16382u << 14;
         for (std::size_t i = 0; i < 4; ++i) file[21 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
         return file;
     },
     "not a WebP picture basconst can read: the header claims 16383 x 16383 pixels, more than the file's"},
    {"WebpOnlyItsHeader", [] { return cut(good_webp(true), 12); }, "not a WebP picture basconst can read: "},
};

// Runs once for each entry of format_refusals.
class FormatRefusalTest : public testing::TestWithParam<FormatRefusal> {};

TEST_P(FormatRefusalTest, HasItsMessageAndWritesNothing) {
    test::TempDir dir;
    // The .img extension says nothing about the format, so the program must recognise it from the
    // bytes.
    test::write_file(dir / "pic.img", GetParam().file());
    const test::RunResult result = test::run_basconst({"--image", "pic.img"}, dir.path);
    EXPECT_EQ(result.status, 1);
    // Only the start of the message is compared, since library messages and sizes may be followed
    // by more text.
    EXPECT_TRUE(result.errors.starts_with("basconst: pic.img: " + std::string(GetParam().message))) << result.errors;
    // A refused picture must leave behind no output file and no temporary file.
    EXPECT_EQ(test::folder_entries(dir.path), Args{"pic.img"});
}

// Instances are named after each case's name under the ImageMode prefix.
INSTANTIATE_TEST_SUITE_P(ImageMode, FormatRefusalTest, testing::ValuesIn(format_refusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
