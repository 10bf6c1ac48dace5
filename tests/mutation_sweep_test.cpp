// Deterministic mutation sweeps: a valid 24-bit BMP and a valid BFF font, with
// every header byte set in turn to 0, to 255, to its complement and to each of
// its single-bit flips, and each file cut at every length up to its header
// and one row. Every variant goes through the real job, in this process (so a
// sanitizer build watches it) and with real files, and must end cleanly:
// either the table, identical to what the in-memory pipeline makes of the
// same bytes, or a refusal with the message that pipeline calls for, an
// earlier table left as it was and no temporary file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "font/c_array.h"
#include "jobs/classic_font_job.h"
#include "font/font_table.h"
#include "font/glyph_packer.h"
#include "bmp/bmp.h"
#include "bmp/bmp_picture.h"
#include "cli/classic_command_line.h"
#include "cli/command_line.h"
#include "jobs/image_job.h"
#include "models.h"
#include "jobs/classic_image_job.h"
#include "image/bmp_image_table.h"
#include "image/image_table.h"
#include "fixtures.h"
#include "models.h"
#include "run_program.h"
#include "io/text_output.h"

namespace {

// The image table writer that takes a BMP image.
constexpr bool (*write_bmp_table)(const BmpImage&, std::string_view, TextOutput&) = write_image_table;

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr std::size_t bmp_header_size = 54;
constexpr const char* earlier_table = "an earlier table";

// 5 x 3 pixels of distinct colours: rows of 15 bytes padded to 16.
Bytes base_bmp() {
    test::TempDir dir;
    const BmpImagePtr image(bmp_new(5, 3, 24));
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 5; ++x) {
            bmp_put_pixel_rgb(image.get(), x, y, static_cast<std::uint8_t>(50 * x), static_cast<std::uint8_t>(80 * y),
                              static_cast<std::uint8_t>(255 - 20 * x - y));
        }
    }
    bmp_save(image.get(), (dir / "base.bmp").string().c_str());
    const std::string bytes = test::read_file(dir / "base.bmp");
    return Bytes(bytes.begin(), bytes.end());
}

// The two 9 x 9 cells, with advance widths spread over the whole width table.
Bytes base_font() {
    test::FontPicture font = test::two_cell_font();
    for (std::size_t code = 0; code < font.header.char_widths.size(); ++code) {
        font.header.char_widths[code] = static_cast<std::uint8_t>(code % 13);
    }
    return font.file();
}

// A PNG of 6 x 4 RGBA pixels: its signature, IHDR and the start of its IDAT
// are swept, each variant's chunk CRCs made to fit again, so that the
// mutations reach libpng's reading of the header and the pixel data rather
// than stopping at a CRC.
Bytes base_png() {
    test::PngContent content;
    content.width = 6;
    content.height = 4;
    content.colour_type = 6;
    for (std::uint16_t i = 0; i < 6 * 4 * 4; ++i) content.samples.push_back(static_cast<std::uint16_t>(i * 41 % 256));
    return test::encode_png(content);
}

// Recomputes the CRC of every chunk whose length still fits the file.
void fit_png_crcs(Bytes& file) {
    for (std::size_t at = 8; file.size() >= at + 12;) {
        const std::size_t length = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                                   std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (length > file.size() - at - 12) return;
        const std::uint32_t crc = model::png_chunk_crc(std::span(file).subspan(at + 4, length + 4));
        for (std::size_t i = 0; i < 4; ++i) file[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

struct Subject {
    const char* name;
    Bytes (*make)();
    std::size_t header_size;
    std::size_t row_size;  // bytes of one stored row of the picture
    // What is wrong with the job's handling of `bytes`, or "".
    std::string (*check)(const test::TempDir& dir, const Bytes& bytes);
    bool png = false;  // CRCs to fit after each mutation
};

enum class Mutation { SetToZero, SetTo255, Complement, SingleBitFlips, Truncation };

struct Variant {
    std::string label;
    Bytes bytes;
};

std::vector<Variant> variants(const Subject& subject, Mutation mutation) {
    const Bytes base = subject.make();
    std::vector<Variant> out;
    if (mutation == Mutation::Truncation) {
        for (std::size_t length = 0; length <= subject.header_size + subject.row_size; ++length) {
            out.push_back({"cut to " + std::to_string(length) + " bytes",
                           Bytes(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(length))});
        }
        return out;
    }
    for (std::size_t at = 0; at < subject.header_size; ++at) {
        if (subject.png && at >= 8 && at < 12) continue;  // a chunk length: the CRCs could not follow
        std::vector<std::uint8_t> values;
        switch (mutation) {
            case Mutation::SetToZero:
                values = {0};
                break;
            case Mutation::SetTo255:
                values = {255};
                break;
            case Mutation::Complement:
                values = {static_cast<std::uint8_t>(~base[at])};
                break;
            default:
                for (int bit = 0; bit < 8; ++bit) values.push_back(static_cast<std::uint8_t>(base[at] ^ (1u << bit)));
        }
        for (const std::uint8_t value : values) {
            Variant variant{"byte " + std::to_string(at) + " set to " + std::to_string(value), base};
            variant.bytes[at] = value;
            if (subject.png) fit_png_crcs(variant.bytes);
            out.push_back(std::move(variant));
        }
    }
    return out;
}

// What `writer` makes of `source` (an image or a packed font) in memory.
template <typename Writer, typename Source>
std::string in_memory(Writer writer, const Source& source, std::string_view name) {
    std::string text;
    TextOutput out = text_output_open(string_sink(text));
    writer(source, name, out);
    EXPECT_TRUE(text_output_flush(out));
    return text;
}

// Runs the command line with `option` and NAME `name` in this process; returns
// its exit status and what it printed.
std::pair<int, std::string> run_job(const char* option, const std::string& name) {
    const std::vector<std::string> arguments = {"basconst", option, name};
    testing::internal::CaptureStdout();
    const int status = run_classic_command_line(arguments);
    return {status, testing::internal::GetCapturedStdout()};
}

// What is wrong with the image job's handling of `bytes`, or "".
std::string check_image_job(const test::TempDir& dir, const Bytes& bytes) {
    const std::string name = (dir / "job").string();
    test::write_file(dir / "job.bmp", bytes);
    test::write_file(dir / "job.bas", std::string(earlier_table));
    const auto [status, printed] = run_job("-b", name);

    const BmpImagePtr image(bmp_load_from_memory(bytes));
    std::string expected_message;
    if (!image) {
        expected_message = "\nCant open file " + name + ".bmp";
    } else if (image->depth != 24) {
        expected_message = "\nColour depth is not 24!";
    } else if (image->width > 65535 || image->height > 65535) {
        expected_message = "\nImage too large for the table " + name + ".bmp";
    }
    if (printed != expected_message) return "printed \"" + printed + "\", not \"" + expected_message + "\"";
    if (test::folder_entries(dir.path) != std::vector<std::string>{"job.bas", "job.bmp"}) return "left other files";
    const std::string table = test::read_file(dir / "job.bas");
    if (!expected_message.empty()) {
        if (status != 1) return "refused with status " + std::to_string(status);
        return table == earlier_table ? "" : "changed the earlier table";
    }
    if (status != 0) return "accepted with status " + std::to_string(status);
    if (table != in_memory(write_bmp_table, *image, name)) return "wrote another table than the writer makes";
    const auto values = static_cast<std::size_t>(std::count(table.begin(), table.end(), ',')) + 1;
    if (!table.ends_with(" }\n") || values != 4 + std::size_t{3} * image->width * image->height) {
        return "wrote a table without its values";
    }
    return "";
}

// What is wrong with the font job's handling of `bytes`, or "".
std::string check_font_job(const test::TempDir& dir, const Bytes& bytes) {
    const std::string name = (dir / "job").string();
    test::write_file(dir / "job.bff", bytes);
    test::write_file(dir / "job.bas", std::string(earlier_table));
    const auto [status, printed] = run_job("-f", name);

    PackedFont font;
    const PackResult expected = pack_font(bytes, font);
    if (expected != PackResult::Packed && expected != PackResult::InvalidFont)
        return "packing neither packed nor refused";
    const std::string expected_message = expected == PackResult::Packed ? "" : "\nInvalid font file " + name + ".bff";
    if (printed != expected_message) return "printed \"" + printed + "\", not \"" + expected_message + "\"";
    if (status != (expected == PackResult::Packed ? 0 : 1)) return "ended with status " + std::to_string(status);
    if (test::folder_entries(dir.path) != std::vector<std::string>{"job.bas", "job.bff"}) return "left other files";
    const std::string table = test::read_file(dir / "job.bas");
    if (expected != PackResult::Packed) return table == earlier_table ? "" : "changed the earlier table";
    if (table != in_memory(write_font_table, font, name)) return "wrote another table than the writer makes";
    const auto values = static_cast<std::size_t>(std::count(table.begin(), table.end(), 'x'));
    if (!table.ends_with("00 }\n ") || values != 4 + 9 + font.glyphs.size()) return "wrote a table without its values";
    if (!in_memory(write_font_c_array, font, "job").ends_with("00\n };\n")) return "wrote an unclosed C array";
    return "";
}

// What is wrong with the --image job's handling of `bytes`, or "": it must
// write what converting the bytes in memory makes, or refuse with its reason.
std::string check_picture_job(const test::TempDir& dir, const Bytes& bytes) {
    const std::string input = (dir / "job.png").string();
    test::write_file(dir / "job.png", bytes);
    test::write_file(dir / "job.bas", std::string(earlier_table));
    testing::internal::CaptureStderr();
    const int status = run_command_line(std::vector<std::string>{"basconst", "--image", input, "--dither"});
    const std::string printed = testing::internal::GetCapturedStderr();

    ImageFileOptions options;
    options.dither = true;
    ImageConversion conversion;
    std::string expected;
    JobReport report;
    const JobResult result = convert_image_bytes(bytes, "job", options, string_sink(expected), conversion, report);
    if (test::folder_entries(dir.path) != std::vector<std::string>{"job.bas", "job.png"}) return "left other files";
    const std::string table = test::read_file(dir / "job.bas");
    if (result != JobResult::Done) {
        const std::string message = "basconst: " + input + ": " + report.reason + "\n";
        if (status != 1 || printed != message) return "printed \"" + printed + "\", not \"" + message + "\"";
        return table == earlier_table ? "" : "changed the earlier table";
    }
    if (status != 0) return "accepted with status " + std::to_string(status);
    return table == expected ? "" : "wrote another table than converting in memory makes";
}

struct SweepCase {
    const Subject* subject;
    Mutation mutation;
    const char* mutation_name;
};

std::ostream& operator<<(std::ostream& out, const SweepCase& c) {
    return out << c.subject->name << c.mutation_name;
}

class MutationSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(MutationSweep, EveryVariantEndsCleanly) {
    const SweepCase& c = GetParam();
    const std::vector<Variant> all = variants(*c.subject, c.mutation);
    ASSERT_FALSE(all.empty());
    test::TempDir dir;
    std::vector<std::string> problems;
    std::size_t accepted = 0;
    for (const Variant& variant : all) {
        const std::string problem = c.subject->check(dir, variant.bytes);
        if (!problem.empty()) problems.push_back(variant.label + ": " + problem);
        if (test::read_file(dir / "job.bas") != earlier_table) ++accepted;
        // Removed rather than overwritten: cutting a file short makes some
        // file systems write it out at once, which would slow the sweep down.
        for (const auto& entry : fs::directory_iterator(dir.path)) fs::remove(entry.path());
    }
    std::string listed;
    for (std::size_t i = 0; i < problems.size() && i < 10; ++i) listed += "\n  " + problems[i];
    EXPECT_TRUE(problems.empty()) << problems.size() << " of " << all.size() << " variants went wrong:" << listed;
    if (c.mutation == Mutation::Truncation) {
        // Every cut ends before the last pixel byte the job reads.
        EXPECT_EQ(accepted, 0u);
    } else {
        // Both outcomes occur, so neither check above was idle.
        EXPECT_GT(accepted, 0u);
        EXPECT_LT(accepted, all.size());
    }
}

const Subject bmp_subject{"Bmp", base_bmp, bmp_header_size, 16, check_image_job};
const Subject font_subject{"Font", base_font, bff_header_size, 18 * 3, check_font_job};
const Subject png_subject{"Png", base_png, 8 + 25 + 8 + 12, 1 + 6 * 4, check_picture_job, true};

const SweepCase sweep_cases[] = {
    {&bmp_subject, Mutation::SetToZero, "HeaderBytesSetToZero"},
    {&bmp_subject, Mutation::SetTo255, "HeaderBytesSetTo255"},
    {&bmp_subject, Mutation::Complement, "HeaderBytesComplemented"},
    {&bmp_subject, Mutation::SingleBitFlips, "HeaderBitsFlipped"},
    {&bmp_subject, Mutation::Truncation, "CutShort"},
    {&font_subject, Mutation::SetToZero, "HeaderBytesSetToZero"},
    {&font_subject, Mutation::SetTo255, "HeaderBytesSetTo255"},
    {&font_subject, Mutation::Complement, "HeaderBytesComplemented"},
    {&font_subject, Mutation::SingleBitFlips, "HeaderBitsFlipped"},
    {&font_subject, Mutation::Truncation, "CutShort"},
    {&png_subject, Mutation::SetToZero, "HeaderBytesSetToZero"},
    {&png_subject, Mutation::SetTo255, "HeaderBytesSetTo255"},
    {&png_subject, Mutation::Complement, "HeaderBytesComplemented"},
    {&png_subject, Mutation::SingleBitFlips, "HeaderBitsFlipped"},
    {&png_subject, Mutation::Truncation, "CutShort"},
};

INSTANTIATE_TEST_SUITE_P(Sweeps, MutationSweep, testing::ValuesIn(sweep_cases), [](const auto& info) {
    return std::string(info.param.subject->name) + info.param.mutation_name;
});

// --- The wider BMP reader ----------------------------------------------------------
//
// A 32-bit bit-field BMP with alpha and the 108-byte header (masks inside
// it), and an RLE8 file with transparent pixels, swept as above through
// their header and palette and cut at every length up to a row of pixels
// (the RLE file: its whole data), through bmp_read_picture_from_memory. Every
// variant must end cleanly: a whole picture, or a refusal with a reason and
// no picture; and as the plain decoder of tests/models says.

Bytes base_argb_bmp() {
    test::RgbaPicture picture{5, 3, {}};
    for (std::uint32_t i = 0; i < 15; ++i) {
        picture.pixels.push_back({static_cast<std::uint8_t>(17 * i), static_cast<std::uint8_t>(255 - 9 * i),
                                  static_cast<std::uint8_t>(i * i),
                                  static_cast<std::uint8_t>(i % 3 == 0 ? 255 : 40 * i)});
    }
    return test::encode_bmp(picture, {108, 32, 3, false, {0xff0000, 0xff00, 0xff, 0xff000000}, {}}).bytes();
}

const std::vector<std::string> rle_rows = {"aaab.cdd", "........", "ab..cccc", "dcbadcba"};

Bytes base_rle_bmp() {
    const std::vector<test::Rgba> palette = {
        {200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 255}, {90, 90, 90, 255}};
    test::RgbaPicture picture{8, 4, {}};
    for (const std::string& row : rle_rows) {
        for (const char c : row)
            picture.pixels.push_back(c == '.' ? test::Rgba{0, 0, 0, 0} : palette.at(std::size_t(c - 'a')));
    }
    return test::encode_bmp(picture, {40, 8, 1, false, {}, palette}).bytes();
}

// The RLE data but their last byte: every cut the sweep makes is short of the
// end-of-bitmap code.
std::size_t rle_data_but_one() {
    return base_rle_bmp().size() - 54 - 16 - 1;
}

// What is wrong with the reader's handling of `bytes`, or "".
std::string check_picture_read(const Bytes& bytes) {
    BmpPicture picture;
    std::string reason;
    const BmpStatus status = bmp_read_picture_from_memory(bytes, picture, reason);
    const model::BmpPictureReading reading = model::decode_bmp_picture(bytes);
    if (static_cast<int>(status) != reading.status) {
        return "status " + std::to_string(static_cast<int>(status)) + " (" + reason + "), the plain decoder's " +
               std::to_string(reading.status);
    }
    if (status != BmpStatus::Success) {
        if (reason.empty()) return "refused without a reason";
        if (picture.width != 0 || picture.height != 0 || !picture.rgba.empty()) return "refused, but left a picture";
        return "";
    }
    if (!reason.empty()) return "read, with a reason: " + reason;
    if (picture.width == 0 || picture.height == 0 ||
        picture.rgba.size() != std::size_t{picture.width} * picture.height * 4) {
        return "read a picture without its bytes";
    }
    if (picture.width != reading.width || picture.height != reading.height ||
        !std::ranges::equal(picture.rgba, reading.rgba)) {
        return "read other pixels than the plain decoder";
    }
    return "";
}

// The wider reader's sweeps check each variant against the plain decoder; the
// folder goes unused.
const Subject argb_subject{"ArgbBmp", base_argb_bmp, 14 + 108, 5 * 4,
                           [](const test::TempDir&, const Bytes& bytes) { return check_picture_read(bytes); }};
const Subject rle_subject{"RleBmp", base_rle_bmp, 54 + 16, rle_data_but_one(),
                          [](const test::TempDir&, const Bytes& bytes) { return check_picture_read(bytes); }};

class PictureMutationSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(PictureMutationSweep, EveryVariantEndsCleanly) {
    const SweepCase& c = GetParam();
    const std::vector<Variant> all = variants(*c.subject, c.mutation);
    ASSERT_FALSE(all.empty());
    const test::TempDir dir;
    std::vector<std::string> problems;
    std::size_t accepted = 0;
    for (const Variant& variant : all) {
        const std::string problem = c.subject->check(dir, variant.bytes);
        if (!problem.empty()) problems.push_back(variant.label + ": " + problem);
        BmpPicture picture;
        std::string reason;
        if (bmp_read_picture_from_memory(variant.bytes, picture, reason) == BmpStatus::Success) ++accepted;
    }
    std::string listed;
    for (std::size_t i = 0; i < problems.size() && i < 10; ++i) listed += "\n  " + problems[i];
    EXPECT_TRUE(problems.empty()) << problems.size() << " of " << all.size() << " variants went wrong:" << listed;
    if (c.mutation == Mutation::Truncation) {
        // Every cut ends before the last pixel, or the end-of-bitmap code.
        EXPECT_EQ(accepted, 0u);
    } else {
        EXPECT_GT(accepted, 0u);
        EXPECT_LT(accepted, all.size());
    }
}

const SweepCase picture_sweep_cases[] = {
    {&argb_subject, Mutation::SetToZero, "HeaderBytesSetToZero"},
    {&argb_subject, Mutation::SetTo255, "HeaderBytesSetTo255"},
    {&argb_subject, Mutation::Complement, "HeaderBytesComplemented"},
    {&argb_subject, Mutation::SingleBitFlips, "HeaderBitsFlipped"},
    {&argb_subject, Mutation::Truncation, "CutShort"},
    {&rle_subject, Mutation::SetToZero, "HeaderBytesSetToZero"},
    {&rle_subject, Mutation::SetTo255, "HeaderBytesSetTo255"},
    {&rle_subject, Mutation::Complement, "HeaderBytesComplemented"},
    {&rle_subject, Mutation::SingleBitFlips, "HeaderBitsFlipped"},
    {&rle_subject, Mutation::Truncation, "CutShort"},
};

INSTANTIATE_TEST_SUITE_P(Sweeps, PictureMutationSweep, testing::ValuesIn(picture_sweep_cases), [](const auto& info) {
    return std::string(info.param.subject->name) + info.param.mutation_name;
});

// --- Tables read back ------------------------------------------------------------

// The font table and an image table of two lines of pixels, each byte in turn
// replaced by bytes that mean something in a table, or deleted, and each cut
// at every length. Every variant goes through --preview in this process and
// must end as reading it in memory says: the preview written, or a refusal
// with its line and reason, no PNG made and an earlier one kept.
struct TableSubject {
    const char* name;
    std::string (*text)();
};

std::string image_table_text() {
    BmpImagePtr image(bmp_new(7, 2, 24));
    for (std::uint32_t x = 0; x < 7; ++x) {
        bmp_put_pixel_rgb(image.get(), x, 0, static_cast<std::uint8_t>(40 * x), 7, 255);
        bmp_put_pixel_rgb(image.get(), x, 1, 3, static_cast<std::uint8_t>(200 - 9 * x), 64);
    }
    return in_memory(write_bmp_table, *image, "job");
}

std::string font_table_text() {
    std::string text = test::tiny_font_table;
    text.replace(text.find("tiny$"), 4, "job");
    return text;
}

// What reading `text` in memory says: "" when it is a table, else the line
// --preview prints.
std::string expected_refusal(const std::string& text) {
    TableError error;
    if (text.empty()) return "basconst: job.bas: it is empty\n";
    if (text.starts_with("// KL_UNIT2")) {
        FontTableContents table;
        if (read_font_table(text, table, error)) return "";
    } else if (text.starts_with("\n") || text.starts_with("\r\n")) {
        ImageTableContents table;
        if (read_image_table(text, table, error)) return "";
    } else {
        return "basconst: job.bas: not a table that basconst writes: a font table begins with \"// KL_UNIT2 type font "
               "file\", an image table with an empty line and \"constant\"\n";
    }
    return "basconst: job.bas: line " + std::to_string(error.line) + ": " + error.reason + "\n";
}

class TableMutationSweep : public testing::TestWithParam<TableSubject> {};

TEST_P(TableMutationSweep, EveryVariantEndsCleanly) {
    const std::string text = GetParam().text();
    std::vector<std::string> variants;
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (const char replacement : std::string_view("09x, \\\n\r}$")) {
            if (text[at] == replacement) continue;
            std::string variant = text;
            variant[at] = replacement;
            variants.push_back(variant);
        }
        variants.push_back(text.substr(0, at) + text.substr(at + 1));
        variants.push_back(text.substr(0, at));
    }
    test::TempDir dir;
    const std::string job = (dir / "job.bas").string();
    std::vector<std::string> problems;
    std::size_t accepted = 0;
    for (const std::string& variant : variants) {
        test::write_file(dir / "job.bas", variant);
        test::write_file(dir / "job.png", std::string("an earlier preview"));
        const std::string refusal = expected_refusal(variant);
        testing::internal::CaptureStderr();
        const int status = run_command_line(std::vector<std::string>{"basconst", "--preview", job});
        std::string printed = testing::internal::GetCapturedStderr();
        const std::string png = test::read_file(dir / "job.png");
        std::string problem;
        if (refusal.empty()) {
            ++accepted;
            if (status != 0 || test::decode_png(png).width == 0) problem = "accepted, but no preview written";
        } else {
            // The message names the file as given; the expectation by its name.
            if (const std::size_t at = printed.find(job); at != std::string::npos)
                printed.replace(at, job.size(), "job.bas");
            if (status != 1 || printed != refusal) problem = "printed \"" + printed + "\", not \"" + refusal + "\"";
            if (png != "an earlier preview") problem += " and changed the earlier preview";
        }
        if (test::folder_entries(dir.path) != std::vector<std::string>{"job.bas", "job.png"})
            problem += " left other files";
        if (!problem.empty()) problems.push_back(problem);
    }
    std::string listed;
    for (std::size_t i = 0; i < problems.size() && i < 10; ++i) listed += "\n  " + problems[i];
    EXPECT_TRUE(problems.empty()) << problems.size() << " of " << variants.size() << " variants went wrong:" << listed;
    // Both outcomes occur, so neither check above was idle.
    EXPECT_GT(accepted, 0u);
    EXPECT_LT(accepted, variants.size());
}

const TableSubject table_subjects[] = {
    {"FontTable", font_table_text},
    {"ImageTable", image_table_text},
};

INSTANTIATE_TEST_SUITE_P(Sweeps, TableMutationSweep, testing::ValuesIn(table_subjects),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
