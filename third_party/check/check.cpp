// Consumer check of the third-party libraries: FreeType renders 'A' in mono
// from font bytes in memory (as is and through FreeType's gzip stream, the
// path of .pcf.gz fonts, over our zlib), libpng writes the bitmap as a PNG in
// memory and reads it back. The report is plain text, the same on every
// target when the libraries work, so run.sh compares a cross build's report
// with that of a native build against Debian's binary packages.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GZIP_H
#include FT_MODULE_H
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<unsigned char>;

void need(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

// The glyph 'A' at 24 pixels, monochrome: one byte per pixel, 1 = ink.
struct Glyph {
    size_t width = 0, rows = 0;
    std::vector<unsigned char> ink;
};

Glyph render_a(FT_Face face) {
    need(FT_Set_Pixel_Sizes(face, 0, 24) == 0, "FT_Set_Pixel_Sizes");
    need(FT_Load_Char(face, 'A', FT_LOAD_TARGET_MONO) == 0, "FT_Load_Char 'A'");
    need(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0, "FT_Render_Glyph mono");
    const FT_Bitmap& b = face->glyph->bitmap;
    need(b.pixel_mode == FT_PIXEL_MODE_MONO && b.pitch > 0, "bitmap is not mono, top row first");
    const auto pitch = static_cast<size_t>(b.pitch);
    Glyph g{b.width, b.rows, {}};
    for (size_t y = 0; y < g.rows; ++y)
        for (size_t x = 0; x < g.width; ++x) g.ink.push_back((b.buffer[y * pitch + x / 8] >> (7 - x % 8)) & 1);
    return g;
}

Bytes gzip(const Bytes& in) {
    z_stream z{};
    need(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK, "deflateInit2");
    Bytes out(deflateBound(&z, in.size()) + 32);
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    need(rc == Z_STREAM_END, "deflate");
    out.resize(z.total_out);
    return out;
}

// 1-bit grey PNG, ink black on white. libpng reports errors by longjmp: no
// object with a destructor lives in the frames between setjmp and libpng.
void png_append(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
bool png_encode(const Glyph& g, Bytes* out, Bytes* rows) {
    const size_t stride = (g.width + 7) / 8;
    rows->assign(stride * g.rows, 0);  // bits past the width stay 0, as libpng reads them
    for (size_t y = 0; y < g.rows; ++y)
        for (size_t x = 0; x < g.width; ++x)
            if (!g.ink[y * g.width + x]) (*rows)[y * stride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, png_append, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(g.width), static_cast<png_uint_32>(g.rows), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (size_t y = 0; y < g.rows; ++y) png_write_row(png, rows->data() + y * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct Reader {
    const Bytes* in;
    size_t pos;
};
void png_take(png_structp png, png_bytep data, size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (n > r->in->size() - r->pos) png_error(png, "PNG ends early");
    std::memcpy(data, r->in->data() + r->pos, n);
    r->pos += n;
}
bool png_decode(const Bytes& in, png_uint_32* w, png_uint_32* h, Bytes* rows) {
    Reader reader{&in, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, png_take);
    png_read_info(png, info);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    const size_t stride = png_get_rowbytes(png, info);
    rows->assign(stride * *h, 0);
    for (png_uint_32 y = 0; y < *h; ++y) png_read_row(png, rows->data() + y * stride, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
}  // namespace

// FreeType's allocator interface over malloc, for the gzip stream.
static FT_MemoryRec_ heap{nullptr, [](FT_Memory, long n) { return std::malloc(static_cast<size_t>(n)); },
                          [](FT_Memory, void* p) { std::free(p); },
                          [](FT_Memory, long, long n, void* p) { return std::realloc(p, static_cast<size_t>(n)); }};

// Runs every check on the font's bytes; the report goes to `report`, the PNG
// to `png`. Throws std::runtime_error naming the first check that failed.
void run_checks(const Bytes& font, std::string& report, Bytes& png) {
    std::ostringstream r;
    FT_Library lib = nullptr;
    need(FT_Init_FreeType(&lib) == 0, "FT_Init_FreeType");
    FT_Int major, minor, patch;
    FT_Library_Version(lib, &major, &minor, &patch);
    r << "FreeType " << major << '.' << minor << '.' << patch << ", libpng " << png_get_libpng_ver(nullptr) << ", zlib "
      << zlibVersion() << '\n';

    // Modules that basconst needs; a trimmed ftmodule.h must keep them all.
    const char* names[] = {"truetype", "cff",      "type1",      "t1cid",   "type42", "pfr", "sfnt", "psnames",
                           "psaux",    "pshinter", "autofitter", "raster1", "smooth", "bdf", "pcf",  "winfonts"};
    for (const char* name : names) need(FT_Get_Module(lib, name) != nullptr, std::string("module ") + name);
    r << "modules: all " << std::size(names) << " present\n";

    FT_Face face = nullptr;
    need(FT_New_Memory_Face(lib, font.data(), static_cast<FT_Long>(font.size()), 0, &face) == 0, "FT_New_Memory_Face");
    r << "face: " << face->family_name << ' ' << face->style_name << ", " << face->num_glyphs << " glyphs\n";
    const Glyph g = render_a(face);
    FT_Done_Face(face);
    need(g.width > 0 && g.rows > 0, "empty bitmap for 'A'");
    r << "'A' at 24 px, mono: " << g.width << 'x' << g.rows << '\n';
    for (size_t y = 0; y < g.rows; ++y) {
        for (size_t x = 0; x < g.width; ++x) r << (g.ink[y * g.width + x] ? '#' : '.');
        r << '\n';
    }

    // The same face through the gzip stream (what FreeType does for .pcf.gz).
    const Bytes gz = gzip(font);
    FT_StreamRec source{};  // a memory stream; the gzip stream allocates through its `memory`
    source.base = const_cast<unsigned char*>(gz.data());
    source.size = static_cast<unsigned long>(gz.size());
    source.memory = &heap;
    FT_StreamRec unzipped{};
    need(FT_Stream_OpenGzip(&unzipped, &source) == 0, "FT_Stream_OpenGzip");
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &unzipped;
    need(FT_Open_Face(lib, &args, 0, &face) == 0, "FT_Open_Face on the gzip stream");
    const Glyph g2 = render_a(face);
    FT_Done_Face(face);
    unzipped.close(&unzipped);
    need(g2.width == g.width && g2.rows == g.rows && g2.ink == g.ink, "gzip stream renders another 'A'");
    r << "gzip stream (" << gz.size() << " bytes): same 'A'\n";
    FT_Done_FreeType(lib);

    Bytes rows, back;
    png.clear();
    need(png_encode(g, &png, &rows), "PNG encoding");
    png_uint_32 w = 0, h = 0;
    need(png_decode(png, &w, &h, &back), "PNG decoding");
    need(w == static_cast<png_uint_32>(g.width) && h == static_cast<png_uint_32>(g.rows) && back == rows,
         "PNG read back differs");
    r << "PNG " << png.size() << " bytes, crc32 " << std::hex << crc32(0, png.data(), static_cast<uInt>(png.size()))
      << std::dec << ", read back equal\n";
    report = r.str();
}

#ifdef __EMSCRIPTEN__
#include <emscripten/bind.h>
#include <emscripten/val.h>

// check(fontBytes: Uint8Array) -> { report: string, png: Uint8Array } or
// { error: string }.
emscripten::val check(emscripten::val font_bytes) {
    using emscripten::val;
    val result = val::object();
    try {
        std::string report;
        Bytes png;
        run_checks(emscripten::convertJSArrayToNumberVector<unsigned char>(font_bytes), report, png);
        result.set("report", report);
        result.set("png", val::global("Uint8Array").new_(emscripten::typed_memory_view(png.size(), png.data())));
    } catch (const std::exception& e) {
        result.set("error", std::string(e.what()));
    }
    return result;
}
EMSCRIPTEN_BINDINGS(third_party_check) {
    emscripten::function("check", &check);
}
#else
// third_party_check FONT [PNG]: prints the report, writes the PNG if asked.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FONT [PNG]\n", argv[0]);
        return 2;
    }
    Bytes font;
    if (FILE* f = std::fopen(argv[1], "rb")) {
        unsigned char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) font.insert(font.end(), buf, buf + n);
        std::fclose(f);
    } else {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    try {
        std::string report;
        Bytes png;
        run_checks(font, report, png);
        std::fputs(report.c_str(), stdout);
        if (argc == 3) {
            FILE* f = std::fopen(argv[2], "wb");
            if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size() || std::fclose(f) != 0) {
                std::fprintf(stderr, "cannot write %s\n", argv[2]);
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "check failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
#endif
