/*
 * Decodes a WebP file with libwebp into rows handed to a picture sink. read_webp_rows first asks
 * libwebp for the bitstream's features and then takes one of two paths. A still picture is checked
 * with size_problem and decoded whole into a buffer by read_still. An animation is opened with the
 * demuxer, its canvas is checked, and only its first frame is decoded by read_animation. Both
 * paths set reading.has_alpha from the decoded pixels and end in hand_over, and memory failures,
 * whether thrown or reported by libwebp, become NoMemory with one fixed reason.
 */
#include "image/webp_reader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Turns a libwebp status into the words stored in reading.problem; any status not listed,
// out-of-memory from WebPGetFeatures included, keeps its number in the words.
std::string libwebp_words(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "the file ends before its picture does";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "libwebp: it uses a feature libwebp does not support";
        case VP8_STATUS_BITSTREAM_ERROR:
            return "libwebp: its data are corrupt";
        default:
            return "libwebp: it cannot be decoded (status " + std::to_string(static_cast<int>(status)) + ")";
    }
}

// The sink's limit (a table's 65,535 a side, unless the picture is to be
// resized), then libwebp's own and what the file can hold.
std::string size_problem(const PictureSink& sink, std::uint32_t width, std::uint32_t height, std::uint64_t file_size) {
    if (std::string refused = picture_refusal(sink, PictureHead{width, height, PixelLayout::Rgba}); !refused.empty()) {
        return refused;
    }
    // Formed in 64 bits: a 65,535 x 65,535 picture that the sink accepts has about 4.3 billion
    // pixels, which would wrap a 32-bit product.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels > webp_most_pixels) {
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels; basconst reads a WebP of at most 16,383 x 16,383 pixels";
    }
    // Both conditions must hold to refuse. Up to webp_free_pixels (16,777,216) any file passes; a
    // 4,096 x 8,192 picture (33,554,432 pixels) needs at least 33,554,432 / 512 = 65,536 bytes of
    // file.
    if (pixels > webp_free_pixels && pixels > webp_most_pixels_per_byte * file_size) {
        return "the header claims " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, more than the file's " + std::to_string(file_size) + " bytes can hold";
    }
    return {};
}

// Alpha is every fourth byte from index 3; the scan stops at the first one below 255, and an empty
// span gives false.
bool any_transparent(std::span<const std::uint8_t> rgba) {
    for (std::size_t at = 3; at < rgba.size(); at += 4) {
        if (rgba[at] != 255) return true;
    }
    return false;
}

// Hands over the rows of a whole decoded picture.
void hand_over(const PictureSink& sink, std::uint32_t width, std::uint32_t height, PixelLayout layout,
               const std::uint8_t* pixels) {
    sink.begin(PictureHead{width, height, layout});
    const std::size_t row_bytes = bytes_per_pixel(layout) * width;
    // Rows follow one another with no padding, since read_still gives libwebp a stride of exactly
    // row_bytes.
    for (std::uint32_t y = 0; y < height; ++y) sink.row(std::span(pixels + row_bytes * y, row_bytes));
}

PictureResult read_still(std::span<const std::uint8_t> file, const WebPBitstreamFeatures& features,
                         const PictureSink& sink, PictureReading& reading) {
    const auto width = static_cast<std::uint32_t>(features.width);
    const auto height = static_cast<std::uint32_t>(features.height);
    // Always RGBA: a lossless stream whose header says it has no alpha may
    // still decode to some, and libwebp gives it.
    const PixelLayout layout = PixelLayout::Rgba;
    // Formed in 64 bits and checked against max_size before resizing; the new bytes are left
    // uninitialised and are used only after WebPDecode returns OK.
    const std::uint64_t bytes = std::uint64_t{width} * height * bytes_per_pixel(layout);
    ByteBuffer pixels;
    if (bytes > pixels.max_size()) return PictureResult::NoMemory;
    pixels.resize(static_cast<std::size_t>(bytes));
    // libwebp's full call, into the buffer: the same pixels as its simple
    // ones (WebPDecodeRGBA), and a reason when it fails.
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0) return PictureResult::NoMemory;
    config.output.colorspace = MODE_RGBA;
    // With external memory libwebp writes into the ByteBuffer instead of allocating, so
    // WebPFreeDecBuffer, which is called whatever the status, does not free these pixels.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.data();
    config.output.u.RGBA.stride = static_cast<int>(bytes_per_pixel(layout) * width);
    config.output.u.RGBA.size = pixels.size();
    // The whole file is decoded again here; WebPGetFeatures read only its headers.
    const VP8StatusCode status = WebPDecode(file.data(), file.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_OUT_OF_MEMORY) return PictureResult::NoMemory;
    if (status != VP8_STATUS_OK) {
        reading.problem = libwebp_words(status);
        return PictureResult::Refused;
    }
    reading.has_alpha = any_transparent(pixels);
    hand_over(sink, width, height, layout, pixels.data());
    return PictureResult::Read;
}

// libwebp's animation structures, deleted however the reading ends.
struct Animation {
    WebPDemuxer* demux = nullptr;
    WebPAnimDecoder* decoder = nullptr;
    Animation() = default;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
    // Either pointer may still be null after an early return, so each is deleted only if it was
    // created.
    ~Animation() {
        if (decoder != nullptr) WebPAnimDecoderDelete(decoder);
        if (demux != nullptr) WebPDemuxDelete(demux);
    }
};

PictureResult read_animation(std::span<const std::uint8_t> file, const PictureSink& sink, PictureReading& reading) {
    const WebPData data{file.data(), file.size()};
    Animation animation;
    // The canvas is judged before the animation decoder allocates two of it.
    animation.demux = WebPDemux(&data);
    if (animation.demux == nullptr) {
        reading.problem = "libwebp: its animation cannot be read";
        return PictureResult::Refused;
    }
    // The canvas size comes from the demuxer, so size_problem can judge it before
    // WebPAnimDecoderNew allocates for it.
    const std::uint32_t width = WebPDemuxGetI(animation.demux, WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t height = WebPDemuxGetI(animation.demux, WEBP_FF_CANVAS_HEIGHT);
    reading.problem = size_problem(sink, width, height, file.size());
    if (!reading.problem.empty()) return PictureResult::Refused;
    WebPAnimDecoderOptions options;
    if (WebPAnimDecoderOptionsInit(&options) == 0) return PictureResult::NoMemory;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    animation.decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    if (animation.decoder == nullptr || WebPAnimDecoderGetInfo(animation.decoder, &info) == 0) {
        reading.problem = "libwebp: its animation cannot be read";
        return PictureResult::Refused;
    }
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    // GetNext is called only once, for the first frame. The frame it gives belongs to the decoder
    // and is freed with it when this function returns, so it is handed over before returning.
    if (WebPAnimDecoderGetNext(animation.decoder, &frame, &timestamp) == 0 || frame == nullptr) {
        reading.problem = "libwebp: its first frame cannot be decoded";
        return PictureResult::Refused;
    }
    // Counts every frame in the animation, although only the first is decoded.
    reading.images = info.frame_count;
    // size_problem has already limited width x height to webp_most_pixels, so 4 x 16,383 x 16,383
    // (about 1.07 billion) fits even a 32-bit size_t.
    const std::span<const std::uint8_t> rgba(frame, std::size_t{4} * width * height);
    reading.has_alpha = any_transparent(rgba);
    hand_over(sink, width, height, PixelLayout::Rgba, frame);
    return PictureResult::Read;
}

}  // namespace

// Only bytes 0 to 3 and 8 to 11 are compared; the four size bytes between them are not checked.
bool is_webp(std::span<const std::uint8_t> file) {
    return file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0 &&
           std::memcmp(file.data() + 8, "WEBP", 4) == 0;
}

PictureResult read_webp_rows(std::span<const std::uint8_t> file, const PictureSink& sink, PictureReading& reading) {
    PictureResult result = PictureResult::NoMemory;
    try {
        WebPBitstreamFeatures features;
        const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &features);
        if (status != VP8_STATUS_OK) {
            reading.problem = libwebp_words(status);
            return PictureResult::Refused;
        }
        // An animation's canvas is checked inside read_animation, while a still picture is checked
        // here before its buffer is allocated.
        if (features.has_animation != 0) {
            result = read_animation(file, sink, reading);
        } else if (reading.problem = size_problem(sink, static_cast<std::uint32_t>(features.width),
                                                  static_cast<std::uint32_t>(features.height), file.size());
                   !reading.problem.empty()) {
            return PictureResult::Refused;
        } else {
            result = read_still(file, features, sink, reading);
        }
    } catch (const std::bad_alloc&) {
        result = PictureResult::NoMemory;
    } catch (const std::length_error&) {
        result = PictureResult::NoMemory;
    }
    // Replaces any reason already set with the fixed one, and has_alpha is cleared for any result
    // that reaches here other than Read.
    if (result == PictureResult::NoMemory) reading.problem = "no memory for the picture";
    if (result != PictureResult::Read) reading.has_alpha = false;
    return result;
}
