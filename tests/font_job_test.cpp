// --font on the fonts people have: bitmap fonts the tests write themselves
// (BDF, PCF made from it with bdftopcf, Windows FNT and FON, bitmap-only
// TrueType), TrueType from Debian's fonts-dejavu-core, collections and WOFF
// files the tests make of it, and BFF; each run as a user would, in a fresh
// folder, and the table read back with the table reader.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fixtures.h"
#include "font_containers.h"
#include "font/font_table.h"
#include "jobs/output_naming.h"
#include "run_program.h"

namespace {

using Args = std::vector<std::string>;
namespace fs = std::filesystem;

const char* const dejavu_mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const dejavu_serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

FontTableContents read_table(const fs::path& path) {
    FontTableContents table;
    TableError error;
    EXPECT_TRUE(read_font_table(test::read_file(path), table, error)) << "line " << error.line << ": " << error.reason;
    return table;
}

// Where a glyph's ink lies in its bitmap: its first column and row, and the
// ones after its last; all 0 for a glyph without ink.
struct InkBox {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

InkBox ink_box(const test::BdfGlyph& glyph) {
    InkBox box{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), 0, 0};
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(glyph.height()); ++y) {
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(glyph.width()); ++x) {
            if (glyph.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != '#') continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        }
    }
    return box.right == 0 ? InkBox{} : box;
}

// Where the grid puts the glyphs of a bitmap font: moved right by the largest
// overhang of ink left of the pen, and down from the cell's top by the
// highest reach above the baseline (the ascent, or a glyph's ink above it).
// Blank columns and rows of a bitmap count for nothing.
struct Placement {
    std::int32_t shift = 0;
    std::int32_t baseline = 0;
};

Placement placement(const std::vector<test::BdfGlyph>& glyphs, std::int32_t ascent) {
    Placement place{0, ascent};
    for (const test::BdfGlyph& glyph : glyphs) {
        const InkBox ink = ink_box(glyph);
        if (ink.right == 0) continue;
        place.shift = std::max(place.shift, -(glyph.x_offset + ink.left));
        place.baseline = std::max(place.baseline, glyph.y_offset + static_cast<std::int32_t>(glyph.height()) - ink.top);
    }
    return place;
}

std::size_t ink_of(const FontTableContents& table, std::size_t index) {
    std::size_t ink = 0;
    for (std::uint32_t y = 0; y < table.metrics.glyph_height; ++y) {
        for (std::uint32_t x = 0; x < table.metrics.glyph_width; ++x) {
            ink += glyph_pixel(table.record(index), table.metrics, x, y) ? 1 : 0;
        }
    }
    return ink;
}

// Every glyph's bitmap comes back bit for bit, at its place from the pen and
// on the one baseline, every advance width too, and no pixel besides.
void expect_bitmaps(const FontTableContents& table, const std::vector<test::BdfGlyph>& glyphs, std::int32_t ascent) {
    const Placement place = placement(glyphs, ascent);
    for (const test::BdfGlyph& glyph : glyphs) {
        const std::size_t index = glyph.code - 32;
        EXPECT_EQ(table.record(index)[0], glyph.advance) << "advance of " << glyph.code;
        std::size_t ink = 0;
        for (std::uint32_t y = 0; y < glyph.height(); ++y) {
            for (std::uint32_t x = 0; x < glyph.width(); ++x) {
                if (glyph.rows[y][x] != '#') continue;
                ++ink;
                const auto column =
                    static_cast<std::uint32_t>(place.shift + glyph.x_offset + static_cast<std::int32_t>(x));
                const auto row = static_cast<std::uint32_t>(place.baseline - glyph.y_offset -
                                                            static_cast<std::int32_t>(glyph.height()) +
                                                            static_cast<std::int32_t>(y));
                EXPECT_TRUE(glyph_pixel(table.record(index), table.metrics, column, row))
                    << "code " << glyph.code << " pixel (" << x << ", " << y << ")";
            }
        }
        EXPECT_EQ(ink_of(table, index), ink) << "code " << glyph.code;
    }
}

TEST(FontSources, ABdfFontsBitmapsComeBackBitForBitOnOneBaseline) {
    test::TempDir dir;
    const std::vector<test::BdfGlyph> glyphs = test::random_bdf_glyphs(7);
    test::write_file(dir / "random.bdf", test::bdf_font(glyphs, 7, 2));
    const test::RunResult result = test::run_basconst({"--font", "random.bdf"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    const FontTableContents table = read_table(dir / "random.bas");
    EXPECT_EQ(table.name, "random");
    expect_bitmaps(table, glyphs, 7);
    // The cell: the widest reach of ink, and the one unsampled column.
    const Placement place = placement(glyphs, 7);
    std::int32_t right = 0;
    for (const test::BdfGlyph& glyph : glyphs) {
        const InkBox ink = ink_box(glyph);
        if (ink.right != 0) right = std::max(right, place.shift + glyph.x_offset + ink.right);
    }
    EXPECT_EQ(table.metrics.glyph_width, right);
}

// A glyph with ink left of its pen moves the whole font right by that much:
// none of its ink is lost, and every glyph keeps its shape.
TEST(FontSources, ANegativeLeftBearingLosesNoInk) {
    std::vector<test::BdfGlyph> glyphs;
    for (std::uint32_t code = 32; code <= 126; ++code) {
        glyphs.push_back({code, 5, 0, 0, {"##", "#."}});
    }
    glyphs['j' - 32] = {'j', 4, -3, -2, {"...#", "...#", "...#", "#..#", ".##."}};
    test::TempDir dir;
    test::write_file(dir / "overhang.bdf", test::bdf_font(glyphs, 5, 2));
    ASSERT_EQ(test::run_basconst({"--font", "overhang.bdf"}, dir.path).status, 0);
    const FontTableContents table = read_table(dir / "overhang.bas");
    expect_bitmaps(table, glyphs, 5);
    EXPECT_EQ(table.metrics.glyph_width, 5);  // 3 columns of overhang, then 2 of ink
}

// Only ink counts: a bitmap that begins left of the pen, or reaches above
// the ascent or below the descent, with blank columns or rows (FreeType draws
// some glyphs of an oblique font so) neither moves the font nor enlarges the
// cell.
TEST(FontSources, BlankEdgesOfABitmapMoveNothing) {
    std::vector<test::BdfGlyph> glyphs;
    for (std::uint32_t code = 32; code <= 126; ++code) {
        glyphs.push_back({code, 5, 0, 0, {"##", "#."}});
    }
    glyphs['p' - 32] = {'p', 4, -2, -2, {"....", "..##", "..#.", "...."}};
    glyphs['_' - 32] = {'_', 4, 0, -3, {"..", "..", "..", "..", "..", "##", "..", "..", ".."}};
    test::TempDir dir;
    test::write_file(dir / "edges.bdf", test::bdf_font(glyphs, 5, 2));
    ASSERT_EQ(test::run_basconst({"--font", "edges.bdf"}, dir.path).status, 0);
    const FontTableContents table = read_table(dir / "edges.bas");
    expect_bitmaps(table, glyphs, 5);
    EXPECT_EQ(table.metrics.glyph_width, 2);
    EXPECT_EQ(table.metrics.glyph_height, 7);
}

TEST(FontSources, ACharacterTheFontLacksIsDrawnBlankAndNamed) {
    std::vector<test::BdfGlyph> glyphs = test::random_bdf_glyphs(3);
    glyphs.erase(glyphs.begin() + ('~' - 32));
    glyphs.erase(glyphs.begin() + ('A' - 32));
    test::TempDir dir;
    test::write_file(dir / "partial.bdf", test::bdf_font(glyphs, 7, 2));
    const test::RunResult result = test::run_basconst({"--font", "partial.bdf"}, dir.path);
    ASSERT_EQ(result.status, 0);
    EXPECT_NE(result.errors.find("basconst: partial.bdf: warning: the font has no glyph for 2 characters, drawn blank: "
                                 "0x41 'A', 0x7e '~'\n"),
              std::string::npos)
        << result.errors;
    const FontTableContents table = read_table(dir / "partial.bas");
    EXPECT_EQ(ink_of(table, 'A' - 32), 0u);
    EXPECT_EQ(table.record('A' - 32)[0], 0);
}

// Up to a dozen missing characters are named in the warning; more are
// counted, and the first eight named.
TEST(FontSources, ManyMissingCharactersAreCountedAndTheFirstNamed) {
    struct Case {
        std::uint32_t missing;  // codes from 33 on
        const char* warning;
    };
    const Case cases[] = {
        {12,
         "the font has no glyph for 12 characters, drawn blank: 0x21 '!', 0x22 '\"', 0x23 '#', 0x24 '$', 0x25 '%', "
         "0x26 '&', 0x27 ''', 0x28 '(', 0x29 ')', 0x2a '*', 0x2b '+', 0x2c ','\n"},
        {13,
         "the font has no glyph for 13 characters, drawn blank: 0x21 '!', 0x22 '\"', 0x23 '#', 0x24 '$', 0x25 '%', "
         "0x26 '&', 0x27 ''', 0x28 '(' and 5 more\n"},
        {90,
         "the font has no glyph for 90 characters, drawn blank: 0x21 '!', 0x22 '\"', 0x23 '#', 0x24 '$', 0x25 '%', "
         "0x26 '&', 0x27 ''', 0x28 '(' and 82 more\n"},
    };
    for (const Case& c : cases) {
        std::vector<test::BdfGlyph> glyphs = test::random_bdf_glyphs(3);
        glyphs.erase(glyphs.begin() + 1, glyphs.begin() + 1 + c.missing);
        test::TempDir dir;
        test::write_file(dir / "partial.bdf", test::bdf_font(glyphs, 7, 2));
        const test::RunResult result = test::run_basconst({"--font", "partial.bdf"}, dir.path);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.errors.find(std::string("basconst: partial.bdf: warning: ") + c.warning), std::string::npos)
            << result.errors;
    }
}

// The same bitmap font as BDF, as PCF (bdftopcf) and as gzipped PCF gives the
// same table.
TEST(FontSources, PcfAndGzippedPcfGiveTheTableOfTheirBdf) {
#ifdef _WIN32
    GTEST_SKIP() << "bdftopcf and gzip are Debian's programs";
#endif
    // std::system gives the shell's wait status, not its exit code: a
    // missing program shows only as a status other than 0.
    if (std::system("command -v bdftopcf > /dev/null 2>&1") != 0 ||
        std::system("command -v gzip > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "bdftopcf or gzip is not installed (Debian: xfonts-utils, gzip)";
    }
    test::TempDir dir;
    test::write_file(dir / "font.bdf", test::bdf_font(test::random_bdf_glyphs(11), 8, 3));
    const std::string folder = dir.path.string();
    ASSERT_EQ(
        std::system(
            ("cd '" + folder + "' && bdftopcf -o font.pcf font.bdf && cp font.pcf gz.pcf && gzip gz.pcf").c_str()),
        0);
    for (const char* file : {"font.bdf", "font.pcf", "gz.pcf.gz"}) {
        const test::RunResult result =
            test::run_basconst({"--font", file, "--name", "font", "-o", "out.bas"}, dir.path);
        ASSERT_EQ(result.status, 0) << file << ": " << result.errors;
        const std::string table = test::read_file(dir / "out.bas");
        if (std::string(file) == "font.bdf") {
            fs::rename(dir / "out.bas", dir / "bdf.bas");
        } else {
            EXPECT_EQ(table, test::read_file(dir / "bdf.bas")) << file;
        }
    }
    // Beside the gzipped font, the table drops both its extensions.
    ASSERT_EQ(test::run_basconst({"--font", "gz.pcf.gz"}, dir.path).status, 0);
    EXPECT_EQ(read_table(dir / "gz.bas").name, "gz");
}

TEST(FontSources, AGzippedFontsTableDropsBothExtensions) {
    const std::pair<const char*, const char*> names[] = {
        {"jis.pcf.gz", "jis.bas"},
        {"fonts/helvR12.bdf.gz", "fonts/helvR12.bas"},
        {"X.PCF.GZ", "X.bas"},
        {"notes.txt.gz", "notes.txt.bas"},
        {"fonts/.pcf.gz", "fonts/.pcf.bas"},
        {"a.pcf.gz/font", "a.pcf.gz/font.bas"},
    };
    for (const auto& [input, output] : names) EXPECT_EQ(output_beside(input, ".bas"), output) << input;
}

// A TrueType font: every glyph's ink is FreeType's monochrome rendering of it
// (nothing clipped), its advance the hinted one; all in cells of one size.
TEST(FontSources, TrueTypeGlyphsAreFreeTypesMonochromeRendering) {
    if (!fs::exists(dejavu_mono)) GTEST_SKIP() << dejavu_mono << " is not installed (Debian: fonts-dejavu-core)";
    test::TempDir dir;
    fs::copy_file(dejavu_mono, dir / "mono.ttf");
    const test::RunResult result = test::run_basconst({"--font", "mono.ttf", "--size", "12"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    const FontTableContents table = read_table(dir / "mono.bas");

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, dejavu_mono, 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 12), 0);
    for (std::uint32_t code = 32; code <= 126; ++code) {
        ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_TARGET_MONO | FT_LOAD_RENDER), 0);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        std::size_t ink = 0;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            for (unsigned x = 0; x < bitmap.width; ++x)
                ink += (bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x / 8] >> (7 - x % 8)) & 1;
        }
        EXPECT_EQ(ink_of(table, code - 32), ink) << "code " << code;
        EXPECT_EQ(table.record(code - 32)[0], (face->glyph->advance.x + 32) >> 6) << "code " << code;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Windows raster fonts, version 2 (16-bit glyph offsets) and 3 (32-bit),
// glyphs up to three 8-column strips wide: every glyph's bits come back bit
// for bit, each advance is the glyph's width, and a code outside the font's
// range of characters is blank.
struct FntCase {
    const char* name;
    std::uint16_t version;
    std::uint8_t first;
    std::uint8_t last;
    std::uint16_t pixel_height;
    std::uint16_t ascent;
};

std::ostream& operator<<(std::ostream& out, const FntCase& c) {
    return out << c.name;
}

class FntTest : public testing::TestWithParam<FntCase> {};

TEST_P(FntTest, BitmapsAndWidthsComeBackBitForBit) {
    const FntCase& c = GetParam();
    const test::FntFont font = test::random_fnt_font(c.version, c.first, c.last, c.pixel_height, c.ascent, c.first);
    test::TempDir dir;
    test::write_file(dir / "raster.fnt", test::fnt_file(font));
    const test::RunResult result = test::run_basconst({"--font", "raster.fnt"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    const FontTableContents table = read_table(dir / "raster.bas");
    expect_bitmaps(table, font.glyphs, c.ascent);
    std::uint32_t widest = 0;
    for (const test::BdfGlyph& glyph : font.glyphs) widest = std::max(widest, glyph.width());
    EXPECT_EQ(table.metrics.glyph_width, widest);
    EXPECT_EQ(table.metrics.glyph_height, c.pixel_height);
    const std::uint32_t outside = 95 - (c.last - c.first + 1u);
    for (std::uint32_t code = 32; code <= 126; ++code) {
        if (code >= c.first && code <= c.last) continue;
        EXPECT_EQ(ink_of(table, code - 32), 0u) << "code " << code;
        EXPECT_EQ(table.record(code - 32)[0], 0) << "code " << code;
    }
    if (outside != 0) {
        EXPECT_NE(result.errors.find("the font has no glyph for " + std::to_string(outside) + " characters"),
                  std::string::npos)
            << result.errors;
    }
}

const FntCase fnt_cases[] = {
    {"Version2AllCodes", 0x200, 32, 126, 12, 9},
    {"Version3AllCodes", 0x300, 32, 126, 13, 10},
    {"Version2FromZeroToZ", 0x200, '0', 'Z', 9, 7},
};

INSTANTIATE_TEST_SUITE_P(FontSources, FntTest, testing::ValuesIn(fnt_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A bitmap-only TrueType font whose strike stores 1, 2 or 4 bits a pixel
// (FreeType gives its glyphs as MONO, GRAY2 or GRAY4 bitmaps), its rows
// packed byte by byte or bit by bit: a pixel is ink from half intensity on,
// every glyph bit for bit at its place, with its advance.
struct StrikeCase {
    const char* name;
    std::uint8_t bit_depth;
    bool bit_aligned;
};

std::ostream& operator<<(std::ostream& out, const StrikeCase& c) {
    return out << c.name;
}

// '0' (descending), 'A' and 'B' (left of the pen), their pixels going
// through the depth's intensities one after another.
std::vector<test::BdfGlyph> graded_glyphs(std::uint32_t levels) {
    std::vector<test::BdfGlyph> glyphs = {{'0', 10, 0, -2, std::vector<std::string>(6, std::string(9, ' '))},
                                          {'A', 6, 0, 0, std::vector<std::string>(7, std::string(5, ' '))},
                                          {'B', 3, -1, 0, std::vector<std::string>(4, std::string(3, ' '))}};
    std::uint32_t shade = 0;
    for (test::BdfGlyph& glyph : glyphs) {
        for (std::string& row : glyph.rows) {
            for (char& pixel : row) pixel = "0123456789abcdef"[shade++ % levels];
        }
    }
    return glyphs;
}

class StrikeTest : public testing::TestWithParam<StrikeCase> {};

TEST_P(StrikeTest, InkIsEveryPixelFromHalfIntensityOn) {
    const StrikeCase& c = GetParam();
    const std::uint32_t levels = 1u << c.bit_depth;
    const test::StrikeFont font{c.bit_depth, c.bit_aligned, 8, 2, "Test Strike", graded_glyphs(levels)};
    test::TempDir dir;
    test::write_file(dir / "strike.otb", test::bitmap_only_font(font));
    const test::RunResult result = test::run_basconst({"--font", "strike.otb"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    std::vector<test::BdfGlyph> ink = font.glyphs;
    for (test::BdfGlyph& glyph : ink) {
        for (std::string& row : glyph.rows) {
            for (char& pixel : row) pixel = std::stoul(std::string(1, pixel), nullptr, 16) >= levels / 2 ? '#' : '.';
        }
    }
    const FontTableContents table = read_table(dir / "strike.bas");
    EXPECT_EQ(table.metrics.glyph_height, 10);
    expect_bitmaps(table, ink, 8);
}

const StrikeCase strike_cases[] = {
    {"OneBitBitAligned", 1, true},
    {"TwoBitsByteAligned", 2, false},
    {"TwoBitsBitAligned", 2, true},
    {"FourBitsByteAligned", 4, false},
};

INSTANTIATE_TEST_SUITE_P(FontSources, StrikeTest, testing::ValuesIn(strike_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two Windows raster fonts, of 10 px (version 2) and 14 px (version 3).
std::vector<test::Bytes> two_raster_sizes() {
    return {test::fnt_file(test::random_fnt_font(0x200, 32, 126, 10, 8, 5)),
            test::fnt_file(test::random_fnt_font(0x300, 32, 126, 14, 11, 6))};
}

// The faces of a file that holds several: without --face and with --face 0
// the table of the first face's own file, with --face 1 that of the second;
// a face past the last is refused and nothing is written.
struct CollectionCase {
    const char* name;
    const char* collection;      // the file holding the faces
    const char* face_extension;  // of each face's own file
    Args size;
    // Each face's own file; none when the fonts it is made of are not
    // installed.
    std::function<std::vector<test::Bytes>()> faces;
    std::function<test::Bytes(const std::vector<test::Bytes>&)> collect;
};

std::ostream& operator<<(std::ostream& out, const CollectionCase& c) {
    return out << c.name;
}

class CollectionTest : public testing::TestWithParam<CollectionCase> {};

TEST_P(CollectionTest, EachFaceGivesTheTableOfItsOwnFile) {
    const CollectionCase& c = GetParam();
    const std::vector<test::Bytes> faces = c.faces();
    if (faces.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    test::TempDir dir;
    const std::string first = std::string("first") + c.face_extension;
    const std::string second = std::string("second") + c.face_extension;
    test::write_file(dir / first, faces[0]);
    test::write_file(dir / second, faces[1]);
    test::write_file(dir / c.collection, c.collect(faces));
    const auto convert = [&](Args arguments) {
        arguments.insert(arguments.end(), c.size.begin(), c.size.end());
        arguments.insert(arguments.end(), {"--name", "font", "-o", "out.bas"});
        const test::RunResult result = test::run_basconst(arguments, dir.path);
        EXPECT_EQ(result.status, 0) << arguments[1] << ": " << result.errors;
        std::string table = result.status == 0 ? test::read_file(dir / "out.bas") : "";
        fs::remove(dir / "out.bas");
        return table;
    };
    const std::string first_table = convert({"--font", first});
    const std::string second_table = convert({"--font", second});
    ASSERT_NE(first_table, second_table);
    EXPECT_EQ(convert({"--font", c.collection}), first_table);
    EXPECT_EQ(convert({"--font", c.collection, "--face", "0"}), first_table);
    EXPECT_EQ(convert({"--font", c.collection, "--face", "1"}), second_table);

    const Args before = test::folder_entries(dir.path);
    Args past = {"--font", c.collection, "--face", "2"};
    past.insert(past.end(), c.size.begin(), c.size.end());
    const test::RunResult result = test::run_basconst(past, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, std::string("basconst: ") + c.collection +
                                 ": the file has 2 faces, numbered from 0; there is no face 2\n");
    EXPECT_EQ(test::folder_entries(dir.path), before);
}

const CollectionCase collection_cases[] = {
    {"TrueTypeCollection",
     "fonts.ttc",
     ".ttf",
     {"--size", "12"},
     [] {
         if (!fs::exists(dejavu_mono) || !fs::exists(dejavu_serif)) return std::vector<test::Bytes>{};
         return std::vector<test::Bytes>{test::read_bytes(dejavu_mono), test::read_bytes(dejavu_serif)};
     },
     test::truetype_collection},
    {"WindowsFon", "fonts.fon", ".fnt", {}, two_raster_sizes, test::fon_file},
};

INSTANTIATE_TEST_SUITE_P(FontSources, CollectionTest, testing::ValuesIn(collection_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A TrueType font as WOFF, its tables zlib-compressed (the small ones stored
// as they are): the table of the TrueType font itself.
TEST(FontSources, WoffGivesTheTableOfItsTrueTypeFont) {
    if (!fs::exists(dejavu_sans)) GTEST_SKIP() << dejavu_sans << " is not installed (Debian: fonts-dejavu-core)";
    test::TempDir dir;
    const test::Bytes truetype = test::read_bytes(dejavu_sans);
    const test::Bytes woff = test::woff_font(truetype);
    ASSERT_LT(woff.size(), truetype.size());
    test::write_file(dir / "sans.ttf", truetype);
    test::write_file(dir / "sans.woff", woff);
    for (const char* file : {"sans.ttf", "sans.woff"}) {
        const test::RunResult result = test::run_basconst(
            {"--font", file, "--size", "11", "--name", "sans", "-o", std::string(file) + ".bas"}, dir.path);
        ASSERT_EQ(result.status, 0) << file << ": " << result.errors;
    }
    EXPECT_EQ(test::read_file(dir / "sans.woff.bas"), test::read_file(dir / "sans.ttf.bas"));
}

TEST(FontSources, TheBffFileConvertsWithDashFToTheSameTable) {
    if (!fs::exists(dejavu_mono)) GTEST_SKIP() << dejavu_mono << " is not installed (Debian: fonts-dejavu-core)";
    test::TempDir dir;
    fs::copy_file(dejavu_mono, dir / "mono.ttf");
    const test::RunResult result = test::run_basconst({"--font", "mono.ttf", "--size", "16", "--bff"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(test::folder_entries(dir.path), (Args{"mono.bas", "mono.bff", "mono.ttf"}));
    const std::string table = test::read_file(dir / "mono.bas");
    fs::rename(dir / "mono.bas", dir / "drawn.bas");
    ASSERT_EQ(test::run_basconst({"-f", "mono"}, dir.path).status, 0);
    EXPECT_EQ(test::read_file(dir / "mono.bas"), table);
}

// With --bff the table and the BFF file come together or not at all: a file
// size limit that the table fits but the BFF file (the 16 px font's grid,
// 3 bytes a pixel) does not leaves the earlier table and no new file.
TEST(FontSources, WithBffBothFilesOrNeither) {
    if (!fs::exists(dejavu_mono)) GTEST_SKIP() << dejavu_mono << " is not installed (Debian: fonts-dejavu-core)";
    if (!test::file_size_limit_supported) GTEST_SKIP() << "no file size limit on this platform";
    test::TempDir dir;
    fs::copy_file(dejavu_mono, dir / "mono.ttf");
    test::write_file(dir / "mono.bas", std::string("the table of an earlier run"));
    test::RunOptions limit;
    limit.file_size_limit = 20000;
    const test::RunResult result = test::run_basconst({"--font", "mono.ttf", "--size", "16", "--bff"}, dir.path, limit);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.errors.ends_with("basconst: mono.ttf: cannot write mono.bff\n")) << result.errors;
    EXPECT_EQ(test::folder_entries(dir.path), (Args{"mono.bas", "mono.ttf"}));
    EXPECT_EQ(test::read_file(dir / "mono.bas"), "the table of an earlier run");
}

// A BFF font goes through the BFF reader and packer as -f takes it: the same
// table, apart from its name.
TEST(FontSources, ABffFontGivesTheTableOfDashF) {
    test::TempDir dir;
    fs::copy_file(BASCONST_SOURCE_DIR "/examples/sample_font.bff", dir / "sample_font.bff");
    ASSERT_EQ(test::run_basconst({"-f", "sample_font"}, dir.path).status, 0);
    const std::string classic = test::read_file(dir / "sample_font.bas");
    const test::RunResult result =
        test::run_basconst({"--font", "sample_font.bff", "--name", "sample_font", "-o", "new.bas"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(test::read_file(dir / "new.bas"), classic);
    EXPECT_EQ(test::run_basconst({"--font", "SAMPLE.BFF"}, dir.path).errors, "basconst: SAMPLE.BFF: cannot open it\n");
}

// A symbol font, whose only map is Microsoft's symbol map with its glyphs at
// U+F020 and up, draws code c from U+F000 + c, as Windows does: the table of
// the same font mapped from Unicode, and a warning naming the map.
TEST(FontSources, ASymbolFontDrawsCodeCFromUF000PlusC) {
    test::StrikeFont unicode{1, false, 8, 2, "Test Symbol", graded_glyphs(2)};
    test::StrikeFont symbol = unicode;
    symbol.symbol = true;
    for (test::BdfGlyph& glyph : symbol.glyphs) glyph.code += 0xF000;
    test::TempDir dir;
    test::write_file(dir / "unicode.ttf", test::bitmap_only_font(unicode));
    test::write_file(dir / "symbol.ttf", test::bitmap_only_font(symbol));
    for (const char* file : {"unicode.ttf", "symbol.ttf"}) {
        const test::RunResult result =
            test::run_basconst({"--font", file, "--name", "font", "-o", std::string(file) + ".bas"}, dir.path);
        ASSERT_EQ(result.status, 0) << file << ": " << result.errors;
    }
    EXPECT_EQ(test::read_file(dir / "symbol.ttf.bas"), test::read_file(dir / "unicode.ttf.bas"));
    EXPECT_EQ(ink_of(read_table(dir / "symbol.ttf.bas"), 'A' - 32), 7u * 5 / 2);
}

// A font with no Unicode map draws its own codes, and says so, naming its
// encoding: a BDF or PCF font's charset registry and encoding, a Windows
// raster font's character set, or the symbol map.
struct EncodingCase {
    const char* name;
    const char* file;
    std::function<test::Bytes()> font;
    const char* encoding;  // named in the warning; none for a Unicode font
};

std::ostream& operator<<(std::ostream& out, const EncodingCase& c) {
    return out << c.name;
}

test::Bytes bdf_bytes(const test::BdfProperties& properties) {
    const std::string text = test::bdf_font(test::random_bdf_glyphs(5), 7, 2, properties);
    return test::Bytes(text.begin(), text.end());
}

class EncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, IsNamedWhenItIsNotUnicode) {
    const EncodingCase& c = GetParam();
    test::TempDir dir;
    test::write_file(dir / c.file, c.font());
    const test::RunResult result = test::run_basconst({"--font", c.file, "--size", "10"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    const std::string warning = std::string("basconst: ") + c.file +
                                ": warning: the font has no Unicode map, so codes 32 to 126 are its own codes, in ";
    if (c.encoding == nullptr) {
        EXPECT_EQ(result.errors.find("no Unicode map"), std::string::npos) << result.errors;
    } else {
        EXPECT_NE(result.errors.find(warning + c.encoding + "\n"), std::string::npos) << result.errors;
    }
}

const EncodingCase encoding_cases[] = {
    {"JisX0201Bdf", "jis.bdf",
     [] {
         return bdf_bytes({10, "JISX0201.1976", "0"});
     },
     "its encoding JISX0201.1976-0 (CHARSET_REGISTRY-CHARSET_ENCODING)"},
    {"Latin1Bdf", "latin1.bdf",
     [] {
         return bdf_bytes({10, "ISO8859", "1"});
     },
     nullptr},
    {"UnicodeBdf", "unicode.bdf",
     [] {
         return bdf_bytes({10, "ISO10646", "1"});
     },
     nullptr},
    {"AnsiFnt", "ansi.fnt", [] { return test::fnt_file(test::random_fnt_font(0x300, 32, 126, 10, 8, 3)); },
     "its Windows character set 0 (ANSI, Windows-1252)"},
    {"Symbol", "symbol.ttf",
     [] {
         test::StrikeFont font{1, false, 8, 2, "Test Symbol", graded_glyphs(2), true};
         for (test::BdfGlyph& glyph : font.glyphs) glyph.code += 0xF000;
         return test::bitmap_only_font(font);
     },
     "Microsoft's symbol map (code c at U+F000 + c, as Windows draws it)"},
};

INSTANTIATE_TEST_SUITE_P(FontSources, EncodingTest, testing::ValuesIn(encoding_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A bitmap strike is found by its pixel size, the em size BDF and PCF state
// as PIXEL_SIZE, and else by its height (ascent and descent): a 12 px font
// 14 px high draws the same table either way, and is named at 12 px.
TEST(FontSources, AStrikeIsFoundByPixelSizeOrHeight) {
    test::TempDir dir;
    test::write_file(dir / "font.bdf", test::bdf_font(test::random_bdf_glyphs(9), 11, 3, {12}));
    std::string first;
    for (const char* size : {"12", "14"}) {
        const test::RunResult result = test::run_basconst({"--font", "font.bdf", "--size", size}, dir.path);
        ASSERT_EQ(result.status, 0) << size << ": " << result.errors;
        EXPECT_NE(result.errors.find(" at 12 px: 95 characters in cells of "), std::string::npos) << result.errors;
        const std::string table = test::read_file(dir / "font.bas");
        if (first.empty()) first = table;
        EXPECT_EQ(table, first) << size;
    }
}

struct FontRefusal {
    const char* name;
    Args arguments;
    std::function<void(const fs::path&)> arrange;
    const char* message;  // after "basconst: FILE: "
};

std::ostream& operator<<(std::ostream& out, const FontRefusal& c) {
    return out << c.name;
}

void copy_dejavu(const fs::path& folder, const char* name) {
    if (fs::exists(dejavu_mono)) fs::copy_file(dejavu_mono, folder / name);
}

// A FON file of two sizes, each a face: 10 px, then 14 px.
void write_sizes_fon(const fs::path& folder) {
    test::write_file(folder / "sizes.fon", test::fon_file(two_raster_sizes()));
}

// A collection of a bitmap-only font of one 10 px strike (face 0) and DejaVu
// Sans Mono (face 1); nothing when DejaVu is not installed.
void write_mixed_collection(const fs::path& folder) {
    if (!fs::exists(dejavu_mono)) return;
    const test::StrikeFont strike{1, false, 8, 2, "Test Strike", graded_glyphs(2)};
    test::write_file(folder / "mixed.ttc",
                     test::truetype_collection({test::bitmap_only_font(strike), test::read_bytes(dejavu_mono)}));
}

const FontRefusal font_refusals[] = {
    {"NotAFont",
     {"--font", "junk.dat", "--size", "8"},
     [](const fs::path& f) { test::write_file(f / "junk.dat", std::string(1000, 'x')); },
     "FreeType cannot open it: unknown file format"},
    {"Missing", {"--font", "none.ttf", "--size", "8"}, [](const fs::path&) {}, "cannot open it"},
    {"ScalableWithoutASize",
     {"--font", "mono.ttf"},
     [](const fs::path& f) { copy_dejavu(f, "mono.ttf"); },
     "a scalable font needs --size PX, the pixel size to draw it at"},
    {"NoSuchStrike",
     {"--font", "bitmap.bdf", "--size", "12"},
     [](const fs::path& f) { test::write_file(f / "bitmap.bdf", test::bdf_font(test::random_bdf_glyphs(1), 7, 2)); },
     "the font has no strike of 12 px; it has 9 px"},
    {"StrikeInAnotherFace",
     {"--font", "sizes.fon", "--size", "14"},
     write_sizes_fon,
     "face 0 has no strike of 14 px, only 10 px; face 1 has one: give --face 1"},
    {"StrikeInNoFace",
     {"--font", "sizes.fon", "--size", "12", "--face", "1"},
     write_sizes_fon,
     "no face has a strike of 12 px: face 0 has 10 px, face 1 has 14 px"},
    {"StrikeInAScalableFace",
     {"--font", "mixed.ttc", "--size", "14"},
     write_mixed_collection,
     "face 0 has no strike of 14 px, only 10 px; face 1 is scalable: give --face 1"},
    {"CellsTooLarge",
     {"--font", "mono.ttf", "--size", "400"},
     [](const fs::path& f) { copy_dejavu(f, "mono.ttf"); },
     "at 400 px the cells would be 242 x 468 pixels, 65,536 or more; the largest size that fits is 304 px"},
    {"DamagedTrueType",
     {"--font", "cut.ttf", "--size", "12"},
     [](const fs::path& f) {
         if (fs::exists(dejavu_mono))
             test::write_file(f / "cut.ttf", test::cut_into_outlines(test::read_bytes(dejavu_mono), 1000));
     },
     "the font draws nothing for codes 33 to 126: the file may be damaged, the font may have no Latin characters, "
     "or another face of the file (--face N) may have them"},
    {"NoLatinCharacters",
     {"--font", "kana.bdf"},
     [](const fs::path& f) {
         test::write_file(f / "kana.bdf", test::bdf_font({{32, 4, 0, 0, {}}, {0x3042, 8, 0, 0, {"##", "##"}}}, 7, 2));
     },
     "the font draws nothing for codes 33 to 126: the file may be damaged, the font may have no Latin characters, "
     "or another face of the file (--face N) may have them"},
    {"NoSuchPixelSize",
     {"--font", "bitmap.bdf", "--size", "13"},
     [](const fs::path& f) {
         test::write_file(f / "bitmap.bdf", test::bdf_font(test::random_bdf_glyphs(1), 11, 3, {12}));
     },
     "the font has no strike of 13 px; it has 12 px (14 px high)"},
    {"BffShorterThanItsHeader",
     {"--font", "short.bff"},
     [](const fs::path& f) { test::write_file(f / "short.bff", std::string(100, '\0')); },
     "not a BFF font the converter can pack: the file has 100 bytes, fewer than the 276 of a BFF header (see "
     "docs/formats.md, the BFF font file)"},
    {"BffCellsWithoutWidth",
     {"--font", "thin.bff"},
     [](const fs::path& f) {
         test::FontPicture font = test::two_cell_font();
         font.header.cell_width = 0;
         test::write_file(f / "thin.bff", font.file());
     },
     "not a BFF font the converter can pack: its cells are 0 x 9 pixels: a side of 0 (see docs/formats.md, the BFF "
     "font file)"},
    {"BffCellsTooLarge",
     {"--font", "huge.bff"},
     [](const fs::path& f) {
         test::FontPicture font = test::two_cell_font();
         font.header.cell_width = font.header.cell_height = 256;
         test::write_file(f / "huge.bff", font.file());
     },
     "not a BFF font the converter can pack: its cells are 256 x 256 pixels, 65,536 or more (see docs/formats.md, "
     "the BFF font file)"},
    {"BffPictureCutShort",
     {"--font", "cut.bff"},
     [](const fs::path& f) {
         test::Bytes file = test::two_cell_font().file();
         file.resize(file.size() - 4);
         test::write_file(f / "cut.bff", file);
     },
     "not a BFF font the converter can pack: its pixel data end after 482 bytes, but packing reads 483 (see "
     "docs/formats.md, the BFF font file)"},
    {"NoSuchFace",
     {"--font", "mono.ttf", "--size", "8", "--face", "2"},
     [](const fs::path& f) { copy_dejavu(f, "mono.ttf"); },
     "the file has 1 face, numbered from 0; there is no face 2"},
    {"ANameThatNeedsName",
     {"--font", "8bit.bdf"},
     [](const fs::path& f) { test::write_file(f / "8bit.bdf", test::bdf_font(test::random_bdf_glyphs(1), 7, 2)); },
     "the table's constant would be named '8bit', which does not begin with a letter; give a name with --name"},
    {"ANameThatIsNone",
     {"--font", "ok.bdf", "--name", "my font"},
     [](const fs::path& f) { test::write_file(f / "ok.bdf", test::bdf_font(test::random_bdf_glyphs(1), 7, 2)); },
     "--name 'my font' is not a constant's name: letters, digits and _, beginning with a letter"},
};

class FontRefusalTest : public testing::TestWithParam<FontRefusal> {};

TEST_P(FontRefusalTest, HasItsMessageAndWritesNothing) {
    const FontRefusal& c = GetParam();
    test::TempDir dir;
    c.arrange(dir.path);
    if ((c.arguments[1] == "mono.ttf" || c.arguments[1] == "mixed.ttc" || c.arguments[1] == "cut.ttf") &&
        !fs::exists(dejavu_mono)) {
        GTEST_SKIP() << dejavu_mono << " is not installed";
    }
    const Args before = test::folder_entries(dir.path);
    const test::RunResult result = test::run_basconst(c.arguments, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "basconst: " + c.arguments[1] + ": " + c.message + "\n");
    EXPECT_EQ(test::folder_entries(dir.path), before);
}

INSTANTIATE_TEST_SUITE_P(FontSources, FontRefusalTest, testing::ValuesIn(font_refusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
