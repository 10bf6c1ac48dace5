/*
 * Builds test picture files in memory with libjpeg, giflib and libwebp, returning each file as
 * Bytes. JPEG settings travel in JpegContent, and jpeg_of_kind fills one from a named JpegKind.
 * GIFs are described by GifContent, with a colour table and transparency for each image. WebPs are
 * made directly from RGBA buffers. exif_block makes the raw data of an EXIF APP1 segment, meant
 * for JpegContent::app1, and every library failure the code checks becomes std::runtime_error.
 */
#include "picture_files.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include <gif_lib.h>
#include <jpeglib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <stdexcept>

namespace test {

namespace {

// Appends the two bytes of value, high byte first when big_endian: 0x1234 gives 12 34, otherwise
// 34 12.
void put_u16(Bytes& out, std::uint16_t value, bool big_endian) {
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value);
    out.insert(out.end(), big_endian ? std::initializer_list<std::uint8_t>{high, low}
                                     : std::initializer_list<std::uint8_t>{low, high});
}

// Writes value as two 16-bit halves in file order: 0x11223344 gives 11 22 33 44 big-endian and 44
// 33 22 11 little-endian.
void put_u32(Bytes& out, std::uint32_t value, bool big_endian) {
    put_u16(out, static_cast<std::uint16_t>(big_endian ? value >> 16 : value), big_endian);
    put_u16(out, static_cast<std::uint16_t>(big_endian ? value : value >> 16), big_endian);
}

// Installed as libjpeg's error_exit, which must not return; throwing the formatted library message
// turns any libjpeg error into an exception that leaves encode_jpeg.
[[noreturn]] void jpeg_fails(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    throw std::runtime_error(message);
}

}  // namespace

// Fields follow JpegContent's declaration order: the size, the five choices of the kind, then the
// pixels and the APP1 data; kind.name is not carried over.
JpegContent jpeg_of_kind(const JpegKind& kind, std::uint32_t width, std::uint32_t height, Bytes samples, Bytes app1) {
    return JpegContent{width,           height,          kind.components,    kind.ycck,      kind.progressive,
                       kind.arithmetic, kind.subsampled, std::move(samples), std::move(app1)};
}

Bytes encode_jpeg(const JpegContent& content) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // error_exit is replaced only after jpeg_std_error has filled in the defaults, whose own
    // error_exit would end the process.
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jpeg_fails;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows buffer itself and updates size; the result is copied into file
    // and freed with free after compression finishes.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = content.width;
    info.image_height = content.height;
    info.input_components = content.components;
    // in_color_space must be set before jpeg_set_defaults, which picks the stored colour space and
    // component tables from it; any count other than 1 or 4 is treated as RGB.
    info.in_color_space = content.components == 1 ? JCS_GRAYSCALE : content.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    // Four components are stored as YCCK or as plain CMYK.
    if (content.components == 4) jpeg_set_colorspace(&info, content.ycck ? JCS_YCCK : JCS_CMYK);
    // Quality 85, with quantisation tables limited to baseline values.
    jpeg_set_quality(&info, 85, TRUE);
    // With subsampled, components 0 and 3 get 2 x 2 sampling and the others 1 x 1, which gives
    // 4:2:0 chroma; without it every component is 1 x 1, which gives 4:4:4.
    if (content.components >= 3) {
        for (int c = 0; c < info.num_components; ++c) {
            const bool full = c == 0 || c == 3 || !content.subsampled;
            info.comp_info[c].h_samp_factor = full && content.subsampled ? 2 : 1;
            info.comp_info[c].v_samp_factor = full && content.subsampled ? 2 : 1;
        }
    }
    // The progression script is built from the final component list, so it comes after the colour
    // space and sampling are set.
    if (content.progressive) jpeg_simple_progression(&info);
    info.arith_code = content.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    // The marker goes after jpeg_start_compress, which writes the JFIF or Adobe segment, and
    // before the first scanline.
    if (!content.app1.empty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, content.app1.data(), static_cast<unsigned>(content.app1.size()));
    // samples holds rows of width x components bytes from the top: width 3 in RGB gives rows of 9
    // bytes, so row 2 starts at byte 18.
    const std::size_t row_bytes = std::size_t{content.width} * static_cast<std::size_t>(content.components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(content.samples.data() + row_bytes * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    Bytes file(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return file;
}

// Lays out "Exif\0\0", an 8-byte TIFF header, then one directory: a 16-bit entry count, 12 bytes
// per entry and a zero link to the next directory. Two entries make 6 + 8 + 2 + 24 + 4 = 44 bytes.
Bytes exif_block(bool big_endian, const std::vector<ExifEntry>& entries) {
    Bytes block = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes header = big_endian ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    block.insert(block.end(), header.begin(), header.end());
    // The first directory's offset counts from the start of the TIFF header, so 8 places the
    // directory right after that header.
    put_u32(block, 8, big_endian);
    // The count is written in 16 bits, so entries.size() must stay below 65536.
    put_u16(block, static_cast<std::uint16_t>(entries.size()), big_endian);
    for (const ExifEntry& entry : entries) {
        put_u16(block, entry.tag, big_endian);
        put_u16(block, entry.type, big_endian);
        put_u32(block, entry.count, big_endian);
        if (entry.type == 3) {  // a SHORT sits in the first two bytes of the field
            put_u16(block, static_cast<std::uint16_t>(entry.value), big_endian);
            put_u16(block, 0, big_endian);
        } else {
            // Any type other than 3 fills the whole four-byte value field with value.
            put_u32(block, entry.value, big_endian);
        }
    }
    put_u32(block, 0, big_endian);  // no next directory
    return block;
}

namespace {

// This is giflib's output callback: UserData is the Bytes handed to EGifOpen, and returning length
// reports every byte as written.
int append_to(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// An empty list means no table and gives nullptr; giflib refuses a size that is not a power of
// two, and that refusal becomes an exception here.
ColorMapObject* colour_map(const std::vector<std::array<std::uint8_t, 3>>& colours) {
    if (colours.empty()) return nullptr;
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), nullptr);
    if (map == nullptr) throw std::runtime_error("giflib: bad colour table size");
    for (std::size_t i = 0; i < colours.size(); ++i) map->Colors[i] = {colours[i][0], colours[i][1], colours[i][2]};
    return map;
}

// The rows of an interlaced image in the order they are stored: every
// eighth from 0, every eighth from 4, every fourth from 2, every second from 1.
std::vector<int> stored_rows(int height, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    // For height 10 the stored order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < height; y += steps[pass]) rows.push_back(y);
    }
    return rows;
}

}  // namespace

Bytes encode_gif(const GifContent& content) {
    Bytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, append_to, &error);
    if (gif == nullptr) throw std::runtime_error("giflib: cannot open");
    // Asks for a GIF89a file, which the graphics control extension needs.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = colour_map(content.global_colours);
    // The colour resolution is 8 bits and the background index is 0; a null global map gives a
    // screen with no global table.
    EGifPutScreenDesc(gif, content.screen_width, content.screen_height, 8, 0, global);
    GifFreeMapObject(global);
    for (const GifImage& image : content.images) {
        // A negative transparent value writes no graphics control extension.
        if (image.transparent >= 0) {
            GraphicsControlBlock control{};
            control.DisposalMode = DISPOSAL_UNSPECIFIED;
            control.TransparentColor = image.transparent;
            GifByteType extension[4];
            // EGifGCBToExtension packs the control block into the extension bytes and returns how
            // many it used.
            const std::size_t length = EGifGCBToExtension(&control, extension);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
        }
        ColorMapObject* local = colour_map(image.local_colours);
        // giflib forgets the last image's table when the next has none.
        if (local == nullptr && gif->Image.ColorMap != nullptr) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlaced, local);
        GifFreeMapObject(local);
        // Rows are taken from indices in stored order: with width 4, row 2 is indices 8 to 11, so
        // indices must hold width x height bytes.
        for (const int y : stored_rows(image.height, image.interlaced)) {
            Bytes row(image.indices.begin() + static_cast<std::ptrdiff_t>(y) * image.width,
                      image.indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * image.width);
            if (EGifPutLine(gif, row.data(), image.width) != GIF_OK) throw std::runtime_error("giflib: bad line");
        }
    }
    // Writes the trailer and releases gif; its error code is not checked.
    EGifCloseFile(gif, &error);
    return file;
}

// The stride is 4 bytes per pixel with no padding, and lossy encoding uses quality 80. libwebp
// allocates output, which is copied and released with WebPFree; a size of 0 means encoding failed.
Bytes encode_webp(std::uint32_t width, std::uint32_t height, const Bytes& rgba, bool lossless) {
    std::uint8_t* output = nullptr;
    const int stride = static_cast<int>(width * 4);
    const std::size_t size =
        lossless
            ? WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height), stride, &output)
            : WebPEncodeRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height), stride, 80, &output);
    if (size == 0) throw std::runtime_error("libwebp: cannot encode");
    Bytes file(output, output + size);
    WebPFree(output);
    return file;
}

// Frames start 100 ms apart, at 0, 100, 200 ms and so on. The closing call with no picture ends
// the last frame at the next timestamp, so it also lasts 100 ms. Every frame is lossless.
Bytes encode_animated_webp(std::uint32_t width, std::uint32_t height, const std::vector<Bytes>& frames) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(static_cast<int>(width), static_cast<int>(height), &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const Bytes& frame : frames) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = static_cast<int>(width);
        picture.height = static_cast<int>(height);
        // frame must hold width x height x 4 bytes; the imported copy belongs to picture, which is
        // freed after WebPAnimEncoderAdd.
        WebPPictureImportRGBA(&picture, frame.data(), static_cast<int>(width * 4));
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    // The assembled file is copied out, and then both data and the encoder are released.
    WebPAnimEncoderAssemble(encoder, &data);
    Bytes file(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return file;
}

}  // namespace test
