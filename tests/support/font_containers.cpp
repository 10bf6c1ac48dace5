#include "font_containers.h"

#include <algorithm>
#include <stdexcept>

#include <zlib.h>

namespace test {

namespace {

// --- Bytes in either order ------------------------------------------------------

void put_be16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put_be32(Bytes& out, std::uint32_t value) {
    put_be16(out, value >> 16);
    put_be16(out, value & 0xFFFF);
}

void set_be32(Bytes& out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void put_le16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_le32(Bytes& out, std::uint32_t value) {
    put_le16(out, value & 0xFFFF);
    put_le16(out, value >> 16);
}

void set_le16(Bytes& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void set_le32(Bytes& out, std::size_t at, std::uint32_t value) {
    set_le16(out, at, value & 0xFFFF);
    set_le16(out, at + 2, value >> 16);
}

std::uint32_t be(const Bytes& in, std::size_t at, std::size_t count) {
    if (at + count > in.size()) throw std::runtime_error("the font file ends too early");
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = value << 8 | in[at + i];
    return value;
}

void pad_to(Bytes& out, std::size_t multiple) {
    while (out.size() % multiple != 0) out.push_back(0);
}

std::uint32_t size32(const Bytes& bytes) {
    return static_cast<std::uint32_t>(bytes.size());
}

// --- TrueType fonts -------------------------------------------------------------

struct SfntTable {
    std::uint32_t tag = 0;
    std::uint32_t checksum = 0;
    Bytes data;
};

// A TrueType or OpenType font file taken apart: its version, the three
// search fields of its offset table as they are, and its tables in the
// order of its table records.
struct Sfnt {
    std::uint32_t version = 0;
    Bytes search_fields;  // searchRange, entrySelector, rangeShift
    std::vector<SfntTable> tables;
};

Sfnt read_sfnt(const Bytes& font) {
    Sfnt sfnt;
    sfnt.version = be(font, 0, 4);
    const std::uint32_t count = be(font, 4, 2);
    sfnt.search_fields.assign(font.begin() + 6, font.begin() + 12);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + std::size_t{16} * i;
        SfntTable table;
        table.tag = be(font, record, 4);
        table.checksum = be(font, record + 4, 4);
        const std::uint32_t offset = be(font, record + 8, 4);
        const std::uint32_t length = be(font, record + 12, 4);
        if (std::size_t{offset} + length > font.size()) throw std::runtime_error("a table lies past the font's end");
        table.data.assign(font.begin() + offset, font.begin() + offset + length);
        sfnt.tables.push_back(std::move(table));
    }
    return sfnt;
}

// Appends `table`'s data at the next 4-byte boundary and fills in its record
// (tag, checksum, offset, length) at `record` of the table directory.
void put_sfnt_table(Bytes& out, std::size_t record, const SfntTable& table) {
    pad_to(out, 4);
    set_be32(out, record, table.tag);
    set_be32(out, record + 4, table.checksum);
    set_be32(out, record + 8, size32(out));
    set_be32(out, record + 12, size32(table.data));
    out.insert(out.end(), table.data.begin(), table.data.end());
}

}  // namespace

Bytes truetype_collection(const std::vector<Bytes>& fonts) {
    Bytes out;
    put_be32(out, 0x74746366);  // 'ttcf'
    put_be32(out, 0x00010000);
    put_be32(out, static_cast<std::uint32_t>(fonts.size()));
    const std::size_t font_offsets = out.size();
    out.resize(out.size() + 4 * fonts.size());
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        const Sfnt sfnt = read_sfnt(fonts[f]);
        pad_to(out, 4);
        set_be32(out, font_offsets + 4 * f, size32(out));
        put_be32(out, sfnt.version);
        put_be16(out, static_cast<std::uint32_t>(sfnt.tables.size()));
        out.insert(out.end(), sfnt.search_fields.begin(), sfnt.search_fields.end());
        const std::size_t records = out.size();
        out.resize(out.size() + 16 * sfnt.tables.size());
        for (std::size_t t = 0; t < sfnt.tables.size(); ++t) {
            put_sfnt_table(out, records + 16 * t, sfnt.tables[t]);
        }
    }
    pad_to(out, 4);
    return out;
}

Bytes cut_into_outlines(const Bytes& font, std::size_t kept) {
    const Sfnt sfnt = read_sfnt(font);
    const std::uint32_t glyf = 0x676C7966;  // 'glyf'
    Bytes out;
    put_be32(out, sfnt.version);
    put_be16(out, static_cast<std::uint32_t>(sfnt.tables.size()));
    out.insert(out.end(), sfnt.search_fields.begin(), sfnt.search_fields.end());
    const std::size_t records = out.size();
    out.resize(out.size() + 16 * sfnt.tables.size());
    std::size_t outlines = 0;
    for (const bool last : {false, true}) {
        for (std::size_t t = 0; t < sfnt.tables.size(); ++t) {
            const SfntTable& table = sfnt.tables[t];
            if ((table.tag == glyf) != last) continue;
            // The outlines go last, 4-byte aligned, so that a cut falls inside them.
            if (last) outlines = (out.size() + 3) / 4 * 4;
            put_sfnt_table(out, records + 16 * t, table);
        }
    }
    if (outlines == 0 || kept >= out.size() - outlines) throw std::runtime_error("no glyph outlines to cut into");
    out.resize(outlines + kept);
    return out;
}

Bytes woff_font(const Bytes& font) {
    Sfnt sfnt = read_sfnt(font);
    // The table directory is sorted by tag; the tables follow in its order.
    std::sort(sfnt.tables.begin(), sfnt.tables.end(),
              [](const SfntTable& a, const SfntTable& b) { return a.tag < b.tag; });
    const auto count = static_cast<std::uint32_t>(sfnt.tables.size());
    Bytes out(44 + std::size_t{20} * count, 0);
    std::uint32_t sfnt_size = 12 + 16 * count;
    for (std::uint32_t t = 0; t < count; ++t) {
        const SfntTable& table = sfnt.tables[t];
        uLongf packed_size = compressBound(static_cast<uLong>(table.data.size()));
        Bytes packed(packed_size);
        if (compress2(packed.data(), &packed_size, table.data.data(), static_cast<uLong>(table.data.size()),
                      Z_BEST_COMPRESSION) != Z_OK) {
            throw std::runtime_error("zlib cannot compress a table");
        }
        packed.resize(packed_size);
        const Bytes& stored = packed.size() < table.data.size() ? packed : table.data;
        const std::size_t entry = 44 + std::size_t{20} * t;
        set_be32(out, entry, table.tag);
        set_be32(out, entry + 4, size32(out));
        set_be32(out, entry + 8, size32(stored));
        set_be32(out, entry + 12, size32(table.data));
        set_be32(out, entry + 16, table.checksum);
        out.insert(out.end(), stored.begin(), stored.end());
        pad_to(out, 4);
        sfnt_size += (size32(table.data) + 3) & ~3u;
    }
    set_be32(out, 0, 0x774F4646);  // 'wOFF'
    set_be32(out, 4, sfnt.version);
    set_be32(out, 8, size32(out));
    out[12] = static_cast<std::uint8_t>(count >> 8);
    out[13] = static_cast<std::uint8_t>(count);
    set_be32(out, 16, sfnt_size);
    out[20] = 1;  // the font's version, 1.0; no metadata, no private data
    return out;
}

namespace {

// --- Bitmap-only TrueType fonts -------------------------------------------------

std::uint32_t tag(const char (&name)[5]) {
    return static_cast<std::uint32_t>(name[0]) << 24 | static_cast<std::uint32_t>(name[1]) << 16 |
           static_cast<std::uint32_t>(name[2]) << 8 | static_cast<std::uint32_t>(name[3]);
}

void put_i8(Bytes& out, std::int32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
}

void put_signed16(Bytes& out, std::int32_t value) {
    put_be16(out, static_cast<std::uint32_t>(value) & 0xFFFF);
}

// The sum of a table's big-endian 32-bit words, the last one padded with 0.
std::uint32_t sfnt_checksum(const Bytes& data) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < data.size(); at += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) word = word << 8 | (at + i < data.size() ? data[at + i] : 0u);
        sum += word;
    }
    return sum;
}

// A font file of `tables`: the offset table, the table records sorted by
// tag, the tables 4-byte aligned, and the head table's checkSumAdjustment.
Bytes sfnt_file(std::uint32_t version, std::vector<SfntTable> tables) {
    std::sort(tables.begin(), tables.end(), [](const SfntTable& a, const SfntTable& b) { return a.tag < b.tag; });
    const auto count = static_cast<std::uint32_t>(tables.size());
    std::uint32_t power = 1;  // the largest power of 2 not above the count
    std::uint32_t selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    Bytes out;
    put_be32(out, version);
    put_be16(out, count);
    put_be16(out, 16 * power);
    put_be16(out, selector);
    put_be16(out, 16 * (count - power));
    const std::size_t records = out.size();
    out.resize(out.size() + std::size_t{16} * count);
    std::size_t head = 0;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const SfntTable& table = tables[t];
        const std::size_t record = records + 16 * t;
        if (table.tag == tag("head")) head = out.size();
        set_be32(out, record, table.tag);
        set_be32(out, record + 4, sfnt_checksum(table.data));
        set_be32(out, record + 8, size32(out));
        set_be32(out, record + 12, size32(table.data));
        out.insert(out.end(), table.data.begin(), table.data.end());
        pad_to(out, 4);
    }
    set_be32(out, head + 8, 0xB1B0AFBAu - sfnt_checksum(out));
    return out;
}

// Appends `count` bits of `value`, the highest first, to a bit stream whose
// next bit is `bit` (a new byte begins when it is a multiple of 8).
void put_bits(Bytes& out, std::size_t& bit, std::uint32_t value, std::uint32_t count) {
    for (std::uint32_t i = count; i-- > 0; ++bit) {
        if (bit % 8 == 0) out.push_back(0);
        if ((value >> i & 1) != 0) out.back() = static_cast<std::uint8_t>(out.back() | 0x80u >> (bit % 8));
    }
}

// A pixel's intensity, given as a hex digit.
std::uint32_t intensity(char digit, std::uint32_t levels) {
    const std::string digits = "0123456789abcdef";
    const std::size_t value = digits.find(digit);
    if (value >= levels) throw std::runtime_error(std::string("no intensity of this depth: ") + digit);
    return static_cast<std::uint32_t>(value);
}

// EBDT: its header, then each glyph's small metrics and pixels. `offsets`
// gets where each glyph begins, from the first, and where the last ends.
Bytes ebdt_table(const StrikeFont& font, std::vector<std::uint32_t>& offsets) {
    const std::uint32_t levels = 1u << font.bit_depth;
    Bytes out;
    put_be16(out, 2);
    put_be16(out, 0);
    for (const BdfGlyph& glyph : font.glyphs) {
        offsets.push_back(size32(out) - 4);
        out.push_back(static_cast<std::uint8_t>(glyph.height()));
        out.push_back(static_cast<std::uint8_t>(glyph.width()));
        put_i8(out, glyph.x_offset);
        put_i8(out, glyph.y_offset + static_cast<std::int32_t>(glyph.height()));  // top, above the baseline
        out.push_back(static_cast<std::uint8_t>(glyph.advance));
        std::size_t bit = 0;
        for (const std::string& row : glyph.rows) {
            for (const char pixel : row) put_bits(out, bit, intensity(pixel, levels), font.bit_depth);
            if (!font.bit_aligned) bit = (bit + 7) / 8 * 8;
        }
    }
    offsets.push_back(size32(out) - 4);
    return out;
}

// EBLC: its header, the one strike's record, its index subtable array of
// one entry, and that index subtable (format 1: 32-bit offsets into EBDT).
Bytes eblc_table(const StrikeFont& font, const std::vector<std::uint32_t>& offsets) {
    const auto last_glyph = static_cast<std::uint32_t>(font.glyphs.size());
    std::uint32_t widest = 0;
    for (const BdfGlyph& glyph : font.glyphs) widest = std::max(widest, glyph.width());
    Bytes out;
    put_be16(out, 2);
    put_be16(out, 0);
    put_be32(out, 1);                                      // strikes
    put_be32(out, 8 + 48);                                 // where the index subtable array is
    put_be32(out, 8 + 8 + 4 * (last_glyph + 1));           // its size with the subtables
    put_be32(out, 1);                                      // index subtables
    put_be32(out, 0);                                      // colorRef
    for (int direction = 0; direction < 2; ++direction) {  // line metrics across, then down: the same
        put_i8(out, font.ascent);
        put_i8(out, -font.descent);
        out.push_back(static_cast<std::uint8_t>(widest));
        out.insert(out.end(), {1, 0, 0, 0, 0, 0, 0, 0, 0});  // caret upright, the rest unset
    }
    put_be16(out, 1);  // the strike's first glyph
    put_be16(out, last_glyph);
    const auto ppem = static_cast<std::uint8_t>(font.ascent + font.descent);
    out.insert(out.end(), {ppem, ppem, font.bit_depth, 1});  // horizontal metrics
    put_be16(out, 1);
    put_be16(out, last_glyph);
    put_be32(out, 8);  // the subtable, from the array
    put_be16(out, 1);  // index format 1
    put_be16(out, font.bit_aligned ? 2 : 1);
    put_be32(out, 4);  // the images begin after EBDT's header
    for (const std::uint32_t offset : offsets) put_be32(out, offset);
    return out;
}

// A format 4 cmap subtable (Windows, Unicode BMP or symbol) mapping each
// glyph's code to it: a segment for each, and the closing one.
Bytes cmap_table(const StrikeFont& font) {
    const auto segments = static_cast<std::uint32_t>(font.glyphs.size() + 1);
    std::uint32_t power = 1;
    std::uint32_t selector = 0;
    while (power * 2 <= segments) {
        power *= 2;
        ++selector;
    }
    Bytes out;
    put_be16(out, 0);                    // version
    put_be16(out, 1);                    // encoding records
    put_be16(out, 3);                    // Windows
    put_be16(out, font.symbol ? 0 : 1);  // symbol, or Unicode BMP
    put_be32(out, 12);
    put_be16(out, 4);
    put_be16(out, 16 + 8 * segments);
    put_be16(out, 0);  // any language
    put_be16(out, 2 * segments);
    put_be16(out, 2 * power);
    put_be16(out, selector);
    put_be16(out, 2 * (segments - power));
    for (const BdfGlyph& glyph : font.glyphs) put_be16(out, glyph.code);
    put_be16(out, 0xFFFF);
    put_be16(out, 0);  // reservedPad
    for (const BdfGlyph& glyph : font.glyphs) put_be16(out, glyph.code);
    put_be16(out, 0xFFFF);
    for (std::uint32_t g = 0; g < font.glyphs.size(); ++g) put_be16(out, (g + 1 - font.glyphs[g].code) & 0xFFFF);
    put_be16(out, 1);
    for (std::uint32_t s = 0; s < segments; ++s) put_be16(out, 0);  // idRangeOffset: glyph = code + idDelta
    return out;
}

// A name table of the family and "Regular", in UTF-16 for Windows.
Bytes name_table(const StrikeFont& font) {
    const std::string names[] = {font.family, "Regular"};
    Bytes strings;
    Bytes out;
    put_be16(out, 0);
    put_be16(out, 2);
    put_be16(out, 6 + 2 * 12);
    for (std::uint32_t id = 1; id <= 2; ++id) {
        const std::string& name = names[id - 1];
        put_be16(out, 3);
        put_be16(out, 1);
        put_be16(out, 0x409);  // English, United States
        put_be16(out, id);
        put_be16(out, 2 * static_cast<std::uint32_t>(name.size()));
        put_be16(out, size32(strings));
        for (const char c : name) put_be16(strings, static_cast<unsigned char>(c));
    }
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

}  // namespace

Bytes bitmap_only_font(const StrikeFont& font) {
    if (font.bit_depth != 1 && font.bit_depth != 2 && font.bit_depth != 4) {
        throw std::runtime_error("a strike of 1, 2 or 4 bits a pixel");
    }
    // Font units of a hundredth of the strike's pixel.
    constexpr std::int32_t unit = 100;
    const std::int32_t ppem = font.ascent + font.descent;
    const auto glyphs = static_cast<std::uint32_t>(font.glyphs.size() + 1);  // .notdef first, with no bitmap
    std::int32_t widest = 0;
    for (const BdfGlyph& glyph : font.glyphs) widest = std::max(widest, static_cast<std::int32_t>(glyph.advance));

    Bytes head;
    put_be32(head, 0x00010000);  // version
    put_be32(head, 0x00010000);  // font revision
    put_be32(head, 0);           // checkSumAdjustment, set with the file
    put_be32(head, 0x5F0F3CF5);
    put_be16(head, 0x000B);  // baseline at 0, left bearing at 0, whole ppem
    put_signed16(head, ppem * unit);
    head.resize(head.size() + 16, 0);  // created, modified
    put_be16(head, 0);
    put_signed16(head, -font.descent * unit);
    put_signed16(head, widest * unit);
    put_signed16(head, font.ascent * unit);
    put_be16(head, 0);         // macStyle
    put_signed16(head, ppem);  // lowestRecPPEM
    put_be16(head, 2);         // fontDirectionHint
    put_be16(head, 0);         // short loca offsets, if there were a loca
    put_be16(head, 0);         // glyphDataFormat

    Bytes hhea;
    put_be32(hhea, 0x00010000);
    put_signed16(hhea, font.ascent * unit);
    put_signed16(hhea, -font.descent * unit);
    put_be16(hhea, 0);  // line gap
    put_signed16(hhea, widest * unit);
    hhea.resize(hhea.size() + 6, 0);  // bearings and extent
    put_be16(hhea, 1);                // caret upright
    hhea.resize(hhea.size() + 14, 0);
    put_be16(hhea, glyphs);

    Bytes hmtx(4, 0);  // .notdef
    for (const BdfGlyph& glyph : font.glyphs) {
        put_signed16(hmtx, static_cast<std::int32_t>(glyph.advance) * unit);
        put_signed16(hmtx, glyph.x_offset * unit);
    }

    Bytes maxp;
    put_be32(maxp, 0x00010000);
    put_be16(maxp, glyphs);
    maxp.resize(maxp.size() + 8, 0);  // no points or contours
    put_be16(maxp, 1);                // maxZones
    maxp.resize(maxp.size() + 16, 0);

    Bytes post;
    put_be32(post, 0x00030000);  // no glyph names
    post.resize(32, 0);

    std::vector<std::uint32_t> offsets;
    const Bytes ebdt = ebdt_table(font, offsets);
    const Bytes eblc = eblc_table(font, offsets);
    return sfnt_file(0x00010000, {{tag("head"), 0, head},
                                  {tag("hhea"), 0, hhea},
                                  {tag("hmtx"), 0, hmtx},
                                  {tag("maxp"), 0, maxp},
                                  {tag("cmap"), 0, cmap_table(font)},
                                  {tag("name"), 0, name_table(font)},
                                  {tag("post"), 0, post},
                                  {tag("EBLC"), 0, eblc},
                                  {tag("EBDT"), 0, ebdt}});
}

FntFont random_fnt_font(std::uint16_t version, std::uint8_t first, std::uint8_t last, std::uint16_t pixel_height,
                        std::uint16_t ascent, std::uint32_t seed) {
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    FntFont font;
    font.version = version;
    font.pixel_height = pixel_height;
    font.ascent = ascent;
    font.face_name = "Test Raster";
    for (std::uint32_t code = first; code <= last; ++code) {
        BdfGlyph glyph;
        glyph.code = code;
        const std::uint32_t width = code == 32 ? 5 : 1 + next(17);
        glyph.advance = width;
        glyph.y_offset = static_cast<std::int32_t>(ascent) - static_cast<std::int32_t>(pixel_height);
        for (std::uint32_t y = 0; y < pixel_height; ++y) {
            std::string row;
            for (std::uint32_t x = 0; x < width; ++x) row += code != 32 && next(2) == 0 ? '#' : '.';
            glyph.rows.push_back(row);
        }
        font.glyphs.push_back(glyph);
    }
    return font;
}

Bytes fnt_file(const FntFont& font) {
    const bool wide_offsets = font.version == 0x300;
    const std::size_t header_size = wide_offsets ? 148 : 118;
    const std::size_t entry_size = wide_offsets ? 6 : 4;
    if (font.glyphs.empty()) throw std::runtime_error("an FNT font needs a glyph");
    const std::uint32_t first = font.glyphs.front().code;
    const std::uint32_t last = font.glyphs.back().code;
    std::uint32_t widths = 0;
    std::uint32_t max_width = 0;
    for (const BdfGlyph& glyph : font.glyphs) {
        if (glyph.height() != font.pixel_height || glyph.width() != glyph.advance || glyph.x_offset != 0) {
            throw std::runtime_error("an FNT glyph is as high as the font and as wide as its advance");
        }
        widths += glyph.width();
        max_width = std::max(max_width, glyph.width());
    }

    // The glyphs' bits after the character table, which has an entry more
    // than there are glyphs: a blank one of 8 columns, the font's space of
    // absolute width.
    Bytes out(header_size + entry_size * (font.glyphs.size() + 1), 0);
    const auto add_glyph = [&](std::size_t index, const BdfGlyph& glyph) {
        const std::size_t entry = header_size + entry_size * index;
        set_le16(out, entry, glyph.width());
        if (wide_offsets) {
            set_le32(out, entry + 2, size32(out));
        } else {
            if (out.size() > 0xFFFF) throw std::runtime_error("a version 2 FNT font ends at 64 KiB");
            set_le16(out, entry + 2, size32(out));
        }
        // Columns in strips of eight, each strip row by row from the top,
        // the leftmost pixel in the top bit.
        for (std::uint32_t strip = 0; strip * 8 < glyph.width(); ++strip) {
            for (const std::string& row : glyph.rows) {
                std::uint8_t byte = 0;
                for (std::uint32_t x = strip * 8; x < std::min(glyph.width(), strip * 8 + 8); ++x) {
                    if (row[x] == '#') byte = static_cast<std::uint8_t>(byte | 0x80 >> (x % 8));
                }
                out.push_back(byte);
            }
        }
    };
    const std::size_t bits_offset = out.size();
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) add_glyph(i, font.glyphs[i]);
    add_glyph(font.glyphs.size(), BdfGlyph{0, 8, 0, 0, std::vector<std::string>(font.pixel_height, "........")});
    const std::size_t face_offset = out.size();
    out.insert(out.end(), font.face_name.begin(), font.face_name.end());
    out.push_back(0);

    Bytes header;
    put_le16(header, font.version);
    put_le32(header, size32(out));
    std::string copyright = "made by basconst's tests";
    copyright.resize(60, '\0');
    header.insert(header.end(), copyright.begin(), copyright.end());
    put_le16(header, 0);                  // a raster font
    put_le16(header, font.pixel_height);  // its nominal size in points, at
    put_le16(header, 72);                 // 72 dots an inch down
    put_le16(header, 72);                 // and across
    put_le16(header, font.ascent);
    put_le16(header, 0);                     // internal leading
    put_le16(header, 0);                     // external leading
    header.insert(header.end(), {0, 0, 0});  // not italic, underlined or struck out
    put_le16(header, 400);                   // regular weight
    header.push_back(0);                     // the ANSI character set
    put_le16(header, 0);                     // variable pitch: no one width
    put_le16(header, font.pixel_height);
    header.push_back(1);  // variable pitch, any family
    put_le16(header, widths / static_cast<std::uint32_t>(font.glyphs.size()));
    put_le16(header, max_width);
    header.push_back(static_cast<std::uint8_t>(first));
    header.push_back(static_cast<std::uint8_t>(last));
    header.push_back(0);  // the default character: the first
    header.push_back(static_cast<std::uint8_t>(first <= 32 && last >= 32 ? 32 - first : 0));  // the break character
    put_le16(header, (max_width + 15) / 16 * 2);  // bytes in a row of the widest glyph, even
    put_le32(header, 0);                          // no device name
    put_le32(header, static_cast<std::uint32_t>(face_offset));
    put_le32(header, 0);
    put_le32(header, static_cast<std::uint32_t>(bits_offset));
    header.push_back(0);
    if (wide_offsets) {
        put_le32(header, 2);  // proportional
        put_le16(header, 0);  // no A, B or C space
        put_le16(header, 0);
        put_le16(header, 0);
        put_le32(header, 0);  // no colour table
        header.resize(header.size() + 16, 0);
    }
    if (header.size() != header_size) throw std::runtime_error("the FNT header is laid out wrongly");
    std::copy(header.begin(), header.end(), out.begin());
    return out;
}

Bytes fon_file(const std::vector<Bytes>& fonts) {
    constexpr std::uint32_t new_header = 64;      // where the New Executable header starts
    constexpr std::uint32_t resource_table = 64;  // from the New Executable header
    constexpr std::uint32_t shift = 4;            // resources start at multiples of 16 bytes
    Bytes out(new_header, 0);
    out[0] = 'M';
    out[1] = 'Z';
    set_le32(out, 0x3C, new_header);

    Bytes executable(resource_table, 0);
    executable[0] = 'N';
    executable[1] = 'E';
    // The resource table: its alignment, one type (RT_FONT) with an entry
    // for each font, and the end of the types; then the resident names.
    Bytes resources;
    put_le16(resources, shift);
    put_le16(resources, 0x8008);
    put_le16(resources, static_cast<std::uint32_t>(fonts.size()));
    put_le32(resources, 0);
    const std::size_t entries = resources.size();
    resources.resize(resources.size() + 12 * fonts.size(), 0);
    put_le16(resources, 0);
    set_le16(executable, 0x24, resource_table);
    set_le16(executable, 0x26, resource_table + size32(resources));
    const std::string module = "TESTFONT";
    resources.push_back(static_cast<std::uint8_t>(module.size()));
    resources.insert(resources.end(), module.begin(), module.end());
    put_le16(resources, 0);
    resources.push_back(0);
    executable.insert(executable.end(), resources.begin(), resources.end());
    out.insert(out.end(), executable.begin(), executable.end());

    const std::size_t table_entries = new_header + resource_table + entries;
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        pad_to(out, 1u << shift);
        const std::size_t entry = table_entries + 12 * f;
        set_le16(out, entry, size32(out) >> shift);
        set_le16(out, entry + 2, (size32(fonts[f]) + (1u << shift) - 1) >> shift);
        set_le16(out, entry + 4, 0x1030);  // moveable, pure, discardable
        set_le16(out, entry + 6, 0x8001 + static_cast<std::uint32_t>(f));
        out.insert(out.end(), fonts[f].begin(), fonts[f].end());
    }
    pad_to(out, 1u << shift);
    return out;
}

}  // namespace test
