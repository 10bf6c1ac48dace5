#include "image/jpeg_reader.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <new>
#include <stdexcept>
#include <string>

#include "image/exif_orientation.h"

namespace {

// Every 8 x 8 block of the picture costs at least one bit of Huffman-coded
// data (a DC difference; two with its end of block in a sequential scan).
constexpr std::uint64_t huffman_blocks_per_byte = 8;
// An arithmetic-coded picture of up to this many pixels is read whatever
// its size.
constexpr std::uint64_t arithmetic_free_pixels = std::uint64_t{1} << 24;

// What libjpeg's error callbacks work with, through client_data. It holds
// nothing with a destructor, so a long jump out of libjpeg leaves nothing
// behind.
struct JpegState {
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};  // libjpeg's reason
    bool out_of_memory = false;          // past jpeg_memory_limit
};

[[noreturn]] void fail(j_common_ptr info) {
    auto* state = static_cast<JpegState*>(info->client_data);
    (*info->err->format_message)(info, state->message);
    const int code = info->err->msg_code;
    state->out_of_memory = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE;
    std::longjmp(state->jump, 1);
}

// Warnings are corrupt data libjpeg passes over, as its own decoder does,
// except the end of the data before the picture's: libjpeg would fill the
// rest with grey, and such a picture is refused.
void on_message(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) fail(info);
}

void no_output(j_common_ptr) {}

// libjpeg's decompression object, destroyed however the reading ends (an
// exception from the sink included).
struct JpegDecompression {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    bool created = false;
    JpegDecompression() = default;
    JpegDecompression(const JpegDecompression&) = delete;
    JpegDecompression& operator=(const JpegDecompression&) = delete;
    ~JpegDecompression() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

enum class Step { Done, Refused, NoMemory };

// The part that libjpeg may leave by a long jump: what it fills lives in the
// caller.
Step decode(jpeg_decompress_struct& info, JpegState& state, std::span<const std::uint8_t> file, const PictureSink& sink,
            ByteBuffer& samples, ByteBuffer& rgb, std::string& problem) {
    if (setjmp(state.jump) != 0) return Step::Refused;
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    const JDIMENSION width = info.image_width;
    const JDIMENSION height = info.image_height;
    // The sink's limit: a table's 65,535 a side, unless the picture is to be
    // resized.
    problem = picture_refusal(sink, PictureHead{width, height, PixelLayout::Rgb});
    if (!problem.empty()) return Step::Refused;
    // Arithmetic coding states a flat block in next to nothing, and its
    // data may rightly stop short (zeros are then decoded, without a
    // warning), so a few bytes can describe billions of pixels: such a
    // picture is held to the Huffman rule past arithmetic_free_pixels.
    const std::uint64_t blocks = (std::uint64_t{width} + 7) / 8 * ((std::uint64_t{height} + 7) / 8);
    const bool free_of_the_rule = info.arith_code && std::uint64_t{width} * height <= arithmetic_free_pixels;
    if (!free_of_the_rule && blocks > huffman_blocks_per_byte * file.size()) {
        problem = "the header claims " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels, more than the file's " + std::to_string(file.size()) + " bytes can hold";
        return Step::Refused;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const int components = cmyk ? 4 : 3;
    if (info.output_components != components || info.output_width != width || info.output_height != height) {
        problem = "libjpeg gave rows of an unexpected layout";
        return Step::Refused;
    }
    const auto rows_at_once = static_cast<std::size_t>(info.rec_outbuf_height);
    const std::size_t sample_row = std::size_t{width} * static_cast<std::size_t>(components);
    try {
        samples.resize(sample_row * rows_at_once);
        if (cmyk) rgb.resize(std::size_t{3} * width);
    } catch (const std::bad_alloc&) {
        return Step::NoMemory;
    }
    JSAMPROW rows[16];
    if (rows_at_once > sizeof rows / sizeof rows[0]) return Step::Refused;
    for (std::size_t row = 0; row < rows_at_once; ++row) rows[row] = samples.data() + sample_row * row;
    sink.begin(PictureHead{width, height, PixelLayout::Rgb, jpeg_exif_orientation(file)});
    while (info.output_scanline < height) {
        const JDIMENSION got = jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(rows_at_once));
        for (JDIMENSION row = 0; row < got; ++row) {
            const std::uint8_t* in = rows[row];
            if (!cmyk) {
                sink.row(std::span<const std::uint8_t>(in, sample_row));
                continue;
            }
            // Adobe's CMYK is stored inverted: C is the red left, K the
            // light, so the red is C x K / 255, rounded.
            for (std::size_t x = 0; x < width; ++x, in += 4) {
                const unsigned light = in[3];
                for (std::size_t c = 0; c < 3; ++c)
                    rgb[3 * x + c] = static_cast<std::uint8_t>((in[c] * light + 127) / 255);
            }
            sink.row(rgb);
        }
    }
    jpeg_finish_decompress(&info);
    return Step::Done;
}

}  // namespace

bool is_jpeg(std::span<const std::uint8_t> file) {
    return file.size() >= 3 && file[0] == 0xff && file[1] == 0xd8 && file[2] == 0xff;
}

PictureResult read_jpeg_rows(std::span<const std::uint8_t> file, const PictureSink& sink, PictureReading& reading) {
    JpegState state;
    Step step = Step::NoMemory;
    std::string problem;
    try {
        JpegDecompression jpeg;
        ByteBuffer samples;
        ByteBuffer rgb;
        jpeg.info.err = jpeg_std_error(&jpeg.errors);
        jpeg.errors.error_exit = fail;
        jpeg.errors.emit_message = on_message;
        jpeg.errors.output_message = no_output;
        jpeg.info.client_data = &state;
        if (setjmp(state.jump) == 0) {
            jpeg_create_decompress(&jpeg.info);
            jpeg.created = true;
            jpeg.info.mem->max_memory_to_use = jpeg_memory_limit;
            step = decode(jpeg.info, state, file, sink, samples, rgb, problem);
        } else {
            step = Step::Refused;  // no memory for libjpeg's own structures
        }
    } catch (const std::bad_alloc&) {
        step = Step::NoMemory;
    } catch (const std::length_error&) {
        step = Step::NoMemory;
    }
    if (step == Step::Done) return PictureResult::Read;
    if (step == Step::NoMemory) {
        reading.problem = "no memory for the picture";
        return PictureResult::NoMemory;
    }
    if (!problem.empty()) {
        reading.problem = problem;
    } else if (state.out_of_memory) {
        reading.problem = "decoding it takes more than the " + std::to_string(jpeg_memory_limit >> 20) +
                          " MB basconst gives a JPEG (libjpeg: " + state.message + ")";
    } else {
        reading.problem = std::string("libjpeg: ") + state.message;
    }
    return PictureResult::Refused;
}
