// Writes the fuzzers' seed corpora: valid BMP images and BFF fonts of several
// shapes, drawn with the project's own BMP module and BFF encoder, the packed
// tables of those fonts for the writers' target, and the fonts behind a few
// parameter bytes for the file layer's target.
// The table readers' target gets the tables written from both, the font
// sources' target BDF fonts behind a size byte, the wider BMP reader's target
// BMP files of every variant (written by the tests' encoder), the PNG
// target small PNG files, the JPEG, GIF and WebP targets small files of
// each variant, written with each format's library (tests/support/picture_files.h),
// and the geometry target option bytes and pixels.
// Usage: make_fuzz_seeds FOLDER
//        (fills FOLDER/bmp, bmp_picture, font, font_tables, files, tables, font_sources, png, jpeg, gif, webp,
//        geometry)
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "fixtures.h"
#include "picture_files.h"
#include "font/bff.h"
#include "font/font_table.h"
#include "font/glyph_packer.h"
#include "image/bmp_image_table.h"
#include "image/image_table.h"
#include "io/output_file.h"
#include "io/text_output.h"

namespace {

namespace fs = std::filesystem;

struct ImageShape {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint16_t depth;
    std::uint32_t gap;         // bytes between the header (and palette) and the pixels
    bool size_field_left_out;  // image_size written as 0
};

// Padded and unpadded rows, one row or one column, the three depths, a gap
// before the pixels and an image size of 0.
constexpr ImageShape image_shapes[] = {
    {"1x1", 1, 1, 24, 0, false},     {"2x2", 2, 2, 24, 0, false},       {"3x5", 3, 5, 24, 0, false},
    {"4x3", 4, 3, 24, 0, false},     {"7x2", 7, 2, 24, 0, false},       {"17x1", 17, 1, 24, 0, false},
    {"1x17", 1, 17, 24, 0, false},   {"6x6-gap", 6, 6, 24, 10, false},  {"5x4-nosize", 5, 4, 24, 0, true},
    {"3x3-8bit", 3, 3, 8, 0, false}, {"2x2-32bit", 2, 2, 32, 0, false}, {"20x12", 20, 12, 24, 0, false},
};

bool write_image(const fs::path& folder, const ImageShape& shape) {
    const BmpImagePtr image(bmp_new(shape.width, shape.height, shape.depth));
    if (!image) return false;
    for (std::uint32_t y = 0; y < shape.height; ++y) {
        for (std::uint32_t x = 0; x < shape.width; ++x) {
            const auto value = static_cast<std::uint8_t>(37 * x + 91 * y);
            if (shape.depth == 8) {
                bmp_put_pixel_index(image.get(), x, y, value);
            } else {
                bmp_put_pixel_rgb(image.get(), x, y, value, static_cast<std::uint8_t>(value ^ 0x5a),
                                  static_cast<std::uint8_t>(255 - value));
            }
        }
    }
    if (shape.depth == 8) {
        for (unsigned entry = 0; entry < 256; ++entry) {
            const auto level = static_cast<std::uint8_t>(entry);
            bmp_put_palette_entry(image.get(), level, level, static_cast<std::uint8_t>(255 - level), 128);
        }
    }
    image->pixel_offset += shape.gap;
    image->total_size += shape.gap;
    if (shape.size_field_left_out) image->image_size = 0;
    return write_file_with(folder / (std::string(shape.name) + ".bmp"),
                           [&image](const ByteSink& sink) { return bmp_encode(*image, sink); });
}

struct PictureShape {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    test::BmpEncoding encoding;
};

constexpr std::array<std::uint32_t, 4> argb = {0xff0000, 0xff00, 0xff, 0xff000000};

// Every header size, palettes full and short, 16 and 32-bit masks with and
// without alpha, top-down rows, and RLE with transparent pixels.
const PictureShape picture_shapes[] = {
    {"core-1bit", 9, 3, {12, 1, 0, false, {}, {}}},
    {"core-24bit", 3, 2, {12, 24, 0, false, {}, {}}},
    {"4bit-short-palette", 7, 3, {40, 4, 0, false, {}, {}}},
    {"8bit", 5, 4, {40, 8, 0, false, {}, {}}},
    {"52-8bit", 3, 3, {52, 8, 0, false, {}, {}}},
    {"56-4bit", 4, 2, {56, 4, 0, false, {}, {}}},
    {"108-1bit", 17, 2, {108, 1, 0, false, {}, {}}},
    {"124-8bit-top-down", 3, 3, {124, 8, 0, true, {}, {}}},
    {"16bit-555", 5, 3, {40, 16, 0, false, {}, {}}},
    {"16bit-565", 3, 3, {40, 16, 3, false, {0xf800, 0x07e0, 0x001f, 0}, {}}},
    {"16bit-4444", 3, 2, {56, 16, 3, false, {0x0f00, 0x00f0, 0x000f, 0xf000}, {}}},
    {"24bit-108", 4, 3, {108, 24, 0, false, {}, {}}},
    {"32bit", 3, 2, {40, 32, 0, false, {}, {}}},
    {"32bit-argb-108", 4, 3, {108, 32, 3, false, argb, {}}},
    {"32bit-alpha-fields", 3, 2, {40, 32, 6, false, argb, {}}},
    {"32bit-top-down-124", 2, 3, {124, 32, 3, true, argb, {}}},
    {"rle8", 12, 5, {40, 8, 1, false, {}, {}}},
    {"rle4", 11, 4, {40, 4, 2, false, {}, {}}},
    {"rle8-108", 20, 3, {108, 8, 1, false, {}, {}}},
};

std::vector<std::uint8_t> picture_seed(PictureShape shape) {
    const bool indexed = shape.encoding.depth <= 8;
    const bool rle = shape.encoding.compression == 1 || shape.encoding.compression == 2;
    // Short palettes at 4 bits, full ones otherwise.
    const std::size_t entries = shape.encoding.depth == 4 ? 5 : indexed ? std::size_t{1} << shape.encoding.depth : 0;
    for (std::size_t i = 0; i < entries; ++i) {
        shape.encoding.palette.push_back({static_cast<std::uint8_t>(29 * i), static_cast<std::uint8_t>(255 - 7 * i),
                                          static_cast<std::uint8_t>(i * i), 255});
    }
    test::RgbaPicture picture{shape.width, shape.height, {}};
    for (std::uint32_t y = 0; y < shape.height; ++y) {
        for (std::uint32_t x = 0; x < shape.width; ++x) {
            // Runs of equal pixels, mixed ones, and (RLE) transparent ones.
            const std::uint32_t value = (x / 3 + y) % 4 == 0 ? 7 : x * x + 3 * y;
            if (rle && (x + y) % 5 == 4) {
                picture.pixels.push_back({0, 0, 0, 0});
            } else if (indexed) {
                picture.pixels.push_back(shape.encoding.palette[value % entries]);
            } else {
                picture.pixels.push_back(
                    {static_cast<std::uint8_t>(40 * value), static_cast<std::uint8_t>(value ^ 0x5a),
                     static_cast<std::uint8_t>(255 - value), static_cast<std::uint8_t>(value % 2 == 0 ? 255 : 60 * x)});
            }
        }
    }
    return test::encode_bmp(picture, shape.encoding).bytes();
}

struct FontShape {
    const char* name;
    std::uint32_t columns;
    std::uint32_t rows;
    std::uint32_t cell_width;
    std::uint32_t cell_height;
    std::uint8_t first_char;
};

// Rows that fill bytes exactly or run on, cells lower than a byte, one pixel
// wide cells, first characters below 32, past 129 and near 255, and a grid
// with a partial cell at its edges.
constexpr FontShape font_shapes[] = {
    {"9x9-two", 2, 1, 9, 9, 32},     {"8x8-grid", 4, 3, 8, 8, 32},      {"4x8-runon", 3, 2, 4, 8, 65},
    {"2x17-tail", 5, 1, 2, 17, 48},  {"8x4-low", 4, 2, 8, 4, 32},       {"1x9-narrow", 3, 1, 1, 9, 32},
    {"5x7-first0", 4, 2, 5, 7, 0},   {"6x6-first200", 3, 3, 6, 6, 200}, {"3x3-first250", 8, 1, 3, 3, 250},
    {"16x12-big", 2, 1, 16, 12, 32},
};

std::vector<std::uint8_t> draw_font(const FontShape& shape, bool partial_edge) {
    BffHeader header =
        bff_grid_header(shape.columns, shape.rows, shape.cell_width, shape.cell_height, shape.first_char);
    if (partial_edge) {
        header.image_width += 1;
        header.image_height += 1;
    }
    for (std::size_t code = 0; code < header.char_widths.size(); ++code) {
        header.char_widths[code] = static_cast<std::uint8_t>(code * 7 % 23);
    }
    std::vector<std::uint8_t> pixels(std::size_t{3} * header.image_width * header.image_height);
    for (std::size_t pixel = 0; pixel < pixels.size() / 3; ++pixel) {
        const bool set = (pixel * 2654435761u >> 7) % 3 == 0;
        pixels[3 * pixel] = static_cast<std::uint8_t>(pixel);  // never looked at
        pixels[3 * pixel + 2] = set ? 255 : 0;
    }
    return bff_encode(header, pixels);
}

// The writers' target takes the table header's figures, the first character
// and a block size byte, then the records.
std::vector<std::uint8_t> table_seed(const std::vector<std::uint8_t>& font_file) {
    PackedFont font;
    if (pack_font(font_file, font) != PackResult::Packed) return {};
    const std::array<std::uint8_t, 9> header = font_table_header(font.layout.metrics);
    std::vector<std::uint8_t> seed(header.begin(), header.end() - 1);
    seed.push_back(font.layout.header.first_char);
    seed.push_back(static_cast<std::uint8_t>(font.glyphs.size()));
    seed.insert(seed.end(), font.glyphs.begin(), font.glyphs.end());
    return seed;
}

// The font table written from a font.
std::vector<std::uint8_t> font_table_seed(const std::vector<std::uint8_t>& font_file) {
    PackedFont font;
    if (pack_font(font_file, font) != PackResult::Packed) return {};
    std::string text;
    TextOutput out = text_output_open(string_sink(text), std::size_t{1} << 12);
    write_font_table(font, "seed", out);
    text_output_flush(out);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The image table of a 24-bit picture of that shape.
std::vector<std::uint8_t> image_table_seed(const ImageShape& shape) {
    const BmpImagePtr image(bmp_new(shape.width, shape.height, 24));
    if (!image) return {};
    for (std::uint32_t y = 0; y < shape.height; ++y) {
        for (std::uint32_t x = 0; x < shape.width; ++x) {
            bmp_put_pixel_rgb(image.get(), x, y, static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 30),
                              200);
        }
    }
    std::string text;
    TextOutput out = text_output_open(string_sink(text), std::size_t{1} << 12);
    write_image_table(*image, "seed", out);
    text_output_flush(out);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The file layer's target takes six parameter bytes (read limits, the
// expected size, the bytes already buffered, whether to commit, the chunk
// size), then the file.
std::vector<std::uint8_t> file_seed(const std::vector<std::uint8_t>& font_file, std::uint8_t variant) {
    std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(40 + variant),
                                      static_cast<std::uint8_t>(9 * variant),
                                      static_cast<std::uint8_t>(255 - variant),
                                      variant,
                                      variant,
                                      11};
    seed.insert(seed.end(), font_file.begin(), font_file.end());
    return seed;
}

// Samples that change from pixel to pixel, `components` a pixel.
std::vector<std::uint8_t> seed_samples(std::uint32_t width, std::uint32_t height, std::uint32_t components) {
    std::vector<std::uint8_t> samples;
    for (std::uint32_t i = 0; i < width * height * components; ++i)
        samples.push_back(static_cast<std::uint8_t>(i * 53 + i / (width * components) * 17));
    return samples;
}

// JPEG files of each kind the reader knows, one with an EXIF orientation;
// GIF files with an offset, transparent, interlaced image and a second one;
// WebP files lossy and lossless, with alpha, and an animation.
bool write_picture_seeds(const fs::path& seeds) {
    bool ok = true;
    const test::JpegKind jpegs[] = {
        {"baseline", 3, false, false, false, true},   {"progressive", 3, false, true, false, true},
        {"arithmetic", 3, false, false, true, false}, {"grey", 1, false, false, false, false},
        {"cmyk", 4, false, false, false, false},      {"ycck", 4, true, true, false, true}};
    for (const test::JpegKind& seed : jpegs) {
        const test::Bytes exif =
            std::string(seed.name) == "baseline" ? test::exif_block(true, {{0x0112, 3, 1, 6}}) : test::Bytes{};
        const test::JpegContent content =
            test::jpeg_of_kind(seed, 13, 9, seed_samples(13, 9, static_cast<std::uint32_t>(seed.components)), exif);
        ok = write_file_bytes(seeds / "jpeg" / seed.name, test::encode_jpeg(content)) && ok;
    }
    test::GifContent gif{12, 9, {}, {}};
    for (std::uint8_t entry = 0; entry < 8; ++entry)
        gif.global_colours.push_back(
            {static_cast<std::uint8_t>(entry * 30), 99, static_cast<std::uint8_t>(255 - entry)});
    test::GifImage image;
    image.left = 2;
    image.top = 1;
    image.width = 7;
    image.height = 6;
    image.transparent = 3;
    for (std::uint8_t i = 0; i < 42; ++i) image.indices.push_back(static_cast<std::uint8_t>(i * 5 % 8));
    gif.images = {image};
    ok = write_file_bytes(seeds / "gif" / "offset-transparent", test::encode_gif(gif)) && ok;
    gif.images[0].interlaced = true;
    gif.images[0].local_colours = {{1, 2, 3}, {200, 100, 50}, {9, 9, 9}, {0, 0, 0},
                                   {4, 4, 4}, {5, 5, 5},      {6, 6, 6}, {7, 7, 7}};
    gif.images.push_back(image);
    ok = write_file_bytes(seeds / "gif" / "interlaced-two", test::encode_gif(gif)) && ok;
    for (const bool lossless : {false, true}) {
        for (const bool alpha : {false, true}) {
            std::vector<std::uint8_t> rgba = seed_samples(11, 7, 4);
            for (std::size_t pixel = 0; pixel < 77; ++pixel) rgba[4 * pixel + 3] = alpha ? rgba[4 * pixel + 3] : 255;
            ok = write_file_bytes(
                     seeds / "webp" / (std::string(lossless ? "lossless" : "lossy") + (alpha ? "-alpha" : "")),
                     test::encode_webp(11, 7, rgba, lossless)) &&
                 ok;
        }
    }
    ok = write_file_bytes(seeds / "webp" / "animation",
                          test::encode_animated_webp(6, 5, {seed_samples(6, 5, 4), seed_samples(6, 5, 4)})) &&
         ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_fuzz_seeds FOLDER\n", stderr);
        return 2;
    }
    const fs::path seeds(argv[1]);
    bool ok = true;
    for (const char* target : {"bmp", "bmp_picture", "font", "font_tables", "files", "tables", "font_sources", "png",
                               "jpeg", "gif", "webp", "geometry"}) {
        std::error_code error;
        fs::create_directories(seeds / target, error);
        ok = ok && !error;
    }
    for (const ImageShape& shape : image_shapes) {
        ok = write_image(seeds / "bmp", shape) && ok;
        ok = write_file_bytes(seeds / "tables" / (std::string(shape.name) + ".bas"), image_table_seed(shape)) && ok;
    }
    for (const PictureShape& shape : picture_shapes) {
        ok = write_file_bytes(seeds / "bmp_picture" / (std::string(shape.name) + ".bmp"), picture_seed(shape)) && ok;
    }
    std::uint8_t variant = 0;
    for (const FontShape& shape : font_shapes) {
        for (const bool partial_edge : {false, true}) {
            const std::string name = std::string(shape.name) + (partial_edge ? "-edge" : "");
            const std::vector<std::uint8_t> font = draw_font(shape, partial_edge);
            ok = write_file_bytes(seeds / "font" / (name + ".bff"), font) && ok;
            ok = write_file_bytes(seeds / "font_tables" / name, table_seed(font)) && ok;
            ok = write_file_bytes(seeds / "files" / name, file_seed(font, variant++)) && ok;
            ok = write_file_bytes(seeds / "tables" / (name + ".bas"), font_table_seed(font)) && ok;
        }
    }
    // BDF fonts of random glyphs, 9 pixels high: at their strike's size (9)
    // and as their first strike (a first byte from 128 on). Each has the blank
    // and every fourth character after it, 24 glyphs of the sizes, offsets
    // and advances all 95 would have: FreeType reads and draws every glyph of
    // every input twice (for the grid and for the target's count of its
    // ink), and with a quarter of the glyphs the fuzzer runs about twice as
    // many inputs.
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        std::vector<test::BdfGlyph> glyphs = test::random_bdf_glyphs(seed);
        std::erase_if(glyphs, [](const test::BdfGlyph& glyph) { return glyph.code % 4 != 0; });
        const std::string bdf = test::bdf_font(glyphs, 7, 2);
        for (const std::uint8_t size_byte : {std::uint8_t{3}, std::uint8_t{200}}) {
            std::vector<std::uint8_t> bytes{size_byte};
            bytes.insert(bytes.end(), bdf.begin(), bdf.end());
            ok = write_file_bytes(
                     seeds / "font_sources" / ("bdf-" + std::to_string(seed) + "-" + std::to_string(size_byte)),
                     bytes) &&
                 ok;
        }
    }
    // Small PNG files of every colour type, some interlaced, some with tRNS.
    const int png_kinds[][3] = {{0, 1, 0}, {0, 4, 1}, {0, 16, 0}, {2, 8, 1}, {2, 16, 0},
                                {3, 2, 1}, {3, 8, 0}, {4, 8, 0},  {6, 8, 1}, {6, 16, 0}};
    for (const auto& kind : png_kinds) {
        test::PngContent content;
        content.width = 7;
        content.height = 5;
        content.colour_type = kind[0];
        content.bit_depth = kind[1];
        content.interlaced = kind[2] != 0;
        const int channels = kind[0] == 0 || kind[0] == 3 ? 1 : kind[0] == 4 ? 2 : kind[0] == 2 ? 3 : 4;
        const int largest = (1 << kind[1]) - 1;
        for (int i = 0; i < 7 * 5 * channels; ++i)
            content.samples.push_back(static_cast<std::uint16_t>(i * 37 % (largest + 1)));
        if (kind[0] == 3) {
            for (int entry = 0; entry <= largest; ++entry) {
                content.palette.push_back(
                    {static_cast<std::uint8_t>(entry), 90, static_cast<std::uint8_t>(255 - entry)});
            }
            if (content.interlaced) content.palette_alpha = {0, 128};
        } else if (content.interlaced && (kind[0] == 0 || kind[0] == 2)) {
            content.transparent.assign(content.samples.begin(), content.samples.begin() + (kind[0] == 0 ? 1 : 3));
        }
        const std::string name = "png-" + std::to_string(kind[0]) + "-" + std::to_string(kind[1]) +
                                 (content.interlaced ? "-interlaced" : "");
        ok = write_file_bytes(seeds / "png" / name, test::encode_png(content)) && ok;
    }
    ok = write_picture_seeds(seeds) && ok;
    // Geometry: option bytes (sides, layout, orientation, rotate, flip,
    // resize, fit, filter) then pixels, for every orientation and fit, both
    // filters, one side and both.
    for (std::uint8_t orientation = 1; orientation <= 8; ++orientation) {
        for (std::uint8_t fit = 0; fit < 3; ++fit) {
            const std::uint8_t filter = orientation % 2;
            std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(5 + orientation),
                                              static_cast<std::uint8_t>(3 + fit),
                                              static_cast<std::uint8_t>(orientation / 2 % 2),
                                              orientation,
                                              static_cast<std::uint8_t>(fit + orientation),
                                              fit,
                                              static_cast<std::uint8_t>(4 + 3 * orientation),
                                              static_cast<std::uint8_t>(fit == 2 ? 0 : 9 + fit),
                                              fit,
                                              filter};
            for (int i = 0; i < 37; ++i) seed.push_back(static_cast<std::uint8_t>(i * 53 + orientation));
            ok = write_file_bytes(
                     seeds / "geometry" / ("geometry-" + std::to_string(orientation) + "-" + std::to_string(fit)),
                     seed) &&
                 ok;
        }
    }
    if (!ok) std::fputs("make_fuzz_seeds: a seed could not be written\n", stderr);
    return ok ? 0 : 1;
}
