/*
 * Decodes JPEG with libjpeg and WebP with libwebp into whole RGBA pictures, refusing any file
 * whose header announces more than max_pixels before a pixel buffer is made. libjpeg's error and
 * message hooks are replaced, and both reach a JpegFailure through client_data: a fatal error
 * formats its message and long-jumps back into decode_jpeg, and early-end warnings are noted.
 * read_jpeg_with_libjpeg creates the decompressor before decode_jpeg runs and destroys it after,
 * whether decoding finished or jumped out.
 */
#include "library_readings.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <csetjmp>

namespace model {

namespace {

struct JpegFailure {
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    bool data_ended = false;
};

// Replaces error_exit, which must not return: the message goes into the shared buffer and control
// jumps to the setjmp in decode_jpeg, which then returns false.
[[noreturn]] void jpeg_fails(j_common_ptr info) {
    auto* failure = static_cast<JpegFailure*>(info->client_data);
    (*info->err->format_message)(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// Replaces emit_message, where a negative level is a warning. Only a premature end of data and a
// marker met inside the data are noted; every other message is dropped unprinted.
void jpeg_warns(j_common_ptr info, int level) {
    auto* failure = static_cast<JpegFailure*>(info->client_data);
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) failure->data_ended = true;
}

// Decodes into `reading`, which lives in the caller, away from the long jump.
bool decode_jpeg(jpeg_decompress_struct& info, JpegFailure& failure, std::span<const std::uint8_t> file,
                 std::uint64_t max_pixels, LibraryReading& reading, std::vector<std::uint8_t>& row) {
    if (setjmp(failure.jump) != 0) return false;
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // Stored before the pixel check so that a refused file still reports the header's sides.
    reading.width = info.image_width;
    reading.height = info.image_height;
    if (std::uint64_t{info.image_width} * info.image_height > max_pixels) return false;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    reading.width = info.output_width;
    reading.height = info.output_height;
    const auto components = static_cast<std::size_t>(info.output_components);
    reading.rgba.resize(std::size_t{4} * reading.width * reading.height);
    row.resize(components * reading.width);
    std::uint8_t* out = reading.rgba.data();
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (std::size_t x = 0; x < reading.width; ++x, out += 4) {
            const std::uint8_t* in = &row[components * x];
            for (std::size_t c = 0; c < 3; ++c) {
                // CMYK samples are combined with K: C 200 and K 128 give round(200 x 128 / 255) =
                // 100.
                out[c] = cmyk ? static_cast<std::uint8_t>(static_cast<double>(in[c]) * in[3] / 255.0 + 0.5) : in[c];
            }
            out[3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

LibraryReading read_jpeg_with_libjpeg(std::span<const std::uint8_t> file, std::uint64_t max_pixels) {
    LibraryReading reading;
    std::vector<std::uint8_t> row;
    JpegFailure failure;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jpeg_fails;
    errors.emit_message = jpeg_warns;
    info.client_data = &failure;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = 256L << 20;
    reading.read = decode_jpeg(info, failure, file, max_pixels, reading, row);
    // Runs whether decode_jpeg finished or jumped out; a partial picture is then cleared below.
    jpeg_destroy_decompress(&info);
    reading.data_ended = failure.data_ended;
    reading.message = failure.message;
    if (!reading.read) reading.rgba.clear();
    return reading;
}

LibraryReading read_webp_with_libwebp(std::span<const std::uint8_t> file, std::uint64_t max_pixels) {
    LibraryReading reading;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK) return reading;
    if (!features.has_animation) {
        // Checked on the bitstream's sides before WebPDecodeRGBA allocates the picture; its buffer
        // is then copied and freed with WebPFree.
        if (std::uint64_t(features.width) * static_cast<std::uint64_t>(features.height) > max_pixels) return reading;
        int width = 0;
        int height = 0;
        std::uint8_t* pixels = WebPDecodeRGBA(file.data(), file.size(), &width, &height);
        if (pixels == nullptr) return reading;
        reading.width = static_cast<std::uint32_t>(width);
        reading.height = static_cast<std::uint32_t>(height);
        reading.rgba.assign(pixels, pixels + std::size_t{4} * reading.width * reading.height);
        WebPFree(pixels);
        reading.read = true;
        return reading;
    }
    const WebPData data{file.data(), file.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    // The demuxer only supplies the canvas sides, so no animation decoder is built for a canvas
    // past max_pixels.
    WebPDemuxer* demux = WebPDemux(&data);
    if (demux == nullptr) return reading;
    const std::uint64_t pixels =
        std::uint64_t{WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH)} * WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
    WebPDemuxDelete(demux);
    if (pixels > max_pixels) return reading;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr) return reading;
    WebPAnimInfo info;
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    // Only the first frame, composited on the canvas, is kept; the decoder owns that buffer, so it
    // is copied before the decoder is deleted.
    if (WebPAnimDecoderGetInfo(decoder, &info) && WebPAnimDecoderGetNext(decoder, &frame, &timestamp)) {
        reading.width = info.canvas_width;
        reading.height = info.canvas_height;
        reading.rgba.assign(frame, frame + std::size_t{4} * reading.width * reading.height);
        reading.read = true;
    }
    WebPAnimDecoderDelete(decoder);
    return reading;
}

}  // namespace model
