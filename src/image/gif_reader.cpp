/*
 * Decodes the first image of a GIF held in memory through giflib and hands it to a PictureSink as
 * RGBA rows the size of the logical screen, top row first, then counts the images that follow.
 * read_gif_rows opens giflib over a GifInput cursor, and read_records walks the records, taking a
 * transparent index from a graphics control extension seen before the first image.
 * read_first_image checks the claimed sizes against the file's length and the sink's limits, then
 * emits every screen row, with compose_row filling the margins around the image as transparent.
 * Later images are only passed over to be counted. A fault after the first image ends the
 * counting, while one before it refuses the file.
 */
#include "image/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// The cursor giflib reads through, reached via the handle's UserData; `at` never passes
// file.size().
struct GifInput {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
};

// giflib asks for `length` bytes and takes fewer as the end of the file.
int read_bytes(GifFileType* gif, GifByteType* out, int length) {
    auto* input = static_cast<GifInput*>(gif->UserData);
    // A negative request is taken as 0, and the count is cut to what is left. With 10 bytes and at
    // = 8, a request for 5 gives 2.
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(length, 0)), input->file.size() - input->at);
    std::memcpy(out, input->file.data() + input->at, count);
    input->at += count;
    return static_cast<int>(count);
}

std::string giflib_words(int error) {
    // A short count from read_bytes only ever means the bytes ran out, so this error gets words of
    // its own.
    if (error == D_GIF_ERR_READ_FAILED) return "the file ends before its picture does";
    const char* words = GifErrorString(error);
    return std::string("giflib: ") + (words != nullptr ? words : "error " + std::to_string(error));
}

// giflib's reading, closed however the reading ends.
struct GifReading {
    GifFileType* gif = nullptr;
    GifReading() = default;
    GifReading(const GifReading&) = delete;
    GifReading& operator=(const GifReading&) = delete;
    // Runs on every way out of read_gif_rows' try block, exceptions included; the close's own
    // error code is dropped.
    ~GifReading() {
        int error = 0;
        if (gif != nullptr) DGifCloseFile(gif, &error);
    }
};

// What the screen's rows are made of: the first image's place, colours and
// transparent index.
struct Screen {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t image_width = 0;
    std::uint32_t image_height = 0;
    const ColorMapObject* colours = nullptr;
    int transparent = -1;
};

// A screen row: transparent, with the image's row `indices` (if any) where
// it falls.
void compose_row(const Screen& screen, const std::uint8_t* indices, ByteBuffer& row, bool& has_alpha) {
    // Zero bytes are fully transparent pixels, so every pixel the image does not cover stays
    // transparent.
    std::fill(row.begin(), row.end(), std::uint8_t{0});
    const std::uint32_t end = std::min(screen.width, screen.left + screen.image_width);
    if (indices == nullptr || screen.left >= end) {
        has_alpha = true;
        return;
    }
    // An image narrower than the screen, or placed off its left edge, leaves transparent pixels on
    // every row it touches.
    if (screen.left > 0 || end < screen.width) has_alpha = true;
    for (std::uint32_t x = screen.left; x < end; ++x) {
        const int index = indices[x - screen.left];
        std::uint8_t* pixel = &row[std::size_t{4} * x];
        if (index == screen.transparent) {
            has_alpha = true;
            continue;
        }
        // An index past the colour table's end keeps red, green and blue at 0 but is made opaque,
        // so it shows as black.
        if (index < screen.colours->ColorCount) {
            const GifColorType& colour = screen.colours->Colors[index];
            pixel[0] = colour.Red;
            pixel[1] = colour.Green;
            pixel[2] = colour.Blue;
        }
        pixel[3] = 255;
    }
}

enum class Step { Done, Refused, NoMemory };

// Reads the first image, its descriptor just read, and hands the screen's
// rows to the sink.
Step read_first_image(GifFileType* gif, std::uint64_t file_size, int transparent, const PictureSink& sink,
                      bool& has_alpha, std::string& problem) {
    const GifImageDesc& image = gif->Image;
    Screen screen;
    // Negative descriptor values are taken as 0.
    screen.left = static_cast<std::uint32_t>(std::max(image.Left, 0));
    screen.top = static_cast<std::uint32_t>(std::max(image.Top, 0));
    screen.image_width = static_cast<std::uint32_t>(std::max(image.Width, 0));
    screen.image_height = static_cast<std::uint32_t>(std::max(image.Height, 0));
    // A screen side of 0 falls back to the image's right or bottom edge, capped at
    // picture_max_side.
    screen.width = gif->SWidth > 0 ? static_cast<std::uint32_t>(gif->SWidth)
                                   : std::min<std::uint32_t>(screen.left + screen.image_width, picture_max_side);
    screen.height = gif->SHeight > 0 ? static_cast<std::uint32_t>(gif->SHeight)
                                     : std::min<std::uint32_t>(screen.top + screen.image_height, picture_max_side);
    screen.colours = image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap;
    screen.transparent = transparent;
    const auto claim = [&](std::uint32_t width, std::uint32_t height) {
        return "the header claims " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, more than the file's " + std::to_string(file_size) + " bytes can hold";
    };
    // Both areas are checked against gif_most_pixels_per_byte times the file size before anything
    // is allocated. For a 1000-byte file, neither the image nor the screen may exceed that many
    // pixels per byte times 1000.
    if (std::uint64_t{screen.image_width} * screen.image_height > gif_most_pixels_per_byte * file_size) {
        problem = claim(screen.image_width, screen.image_height);
        return Step::Refused;
    }
    if (std::uint64_t{screen.width} * screen.height > gif_most_pixels_per_byte * file_size) {
        problem = claim(screen.width, screen.height);
        return Step::Refused;
    }
    if (screen.width == 0 || screen.height == 0) {
        problem = "its picture is " + std::to_string(screen.width) + " x " + std::to_string(screen.height) + " pixels";
        return Step::Refused;
    }
    if (screen.colours == nullptr) {
        problem = "its first image has no colour table";
        return Step::Refused;
    }
    // The sink's limit, for the same reader feeds a resizing step.
    problem = picture_refusal(sink, PictureHead{screen.width, screen.height, PixelLayout::Rgba});
    if (!problem.empty()) return Step::Refused;
    ByteBuffer indices;
    ByteBuffer row;
    try {
        // An interlaced image stores its rows in four passes over the whole
        // image: it is decoded whole first. Any other goes a row at a time.
        indices.resize(std::size_t{screen.image_width} * (image.Interlace ? screen.image_height : 1));
        row.resize(std::size_t{4} * screen.width);
    } catch (const std::bad_alloc&) {
        return Step::NoMemory;
    }
    const auto read_line = [&](std::uint32_t y) {
        std::uint8_t* line = indices.data() + (image.Interlace ? std::size_t{screen.image_width} * y : 0);
        // An image of width 0 has no data to read for its lines and counts as read.
        return screen.image_width == 0 || DGifGetLine(gif, line, static_cast<int>(screen.image_width)) == GIF_OK;
    };
    if (image.Interlace) {
        // Pass starts and steps of GIF interlacing. For 10 rows the passes store rows 0 and 8,
        // then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
        const std::uint32_t starts[] = {0, 4, 2, 1};
        const std::uint32_t steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (std::uint32_t y = starts[pass]; y < screen.image_height; y += steps[pass]) {
                if (!read_line(y)) return Step::Refused;
            }
        }
    }
    // An interlaced image is decoded whole before begin, so its faults never reach the sink. A
    // plain image can still fail partway after begin.
    sink.begin(PictureHead{screen.width, screen.height, PixelLayout::Rgba});
    for (std::uint32_t y = 0; y < screen.top && y < screen.height; ++y) {
        compose_row(screen, nullptr, row, has_alpha);
        sink.row(row);
    }
    // Every line of the image is decoded, those below the screen too, so
    // that a fault in them is found and the images after are counted.
    for (std::uint32_t y = 0; y < screen.image_height; ++y) {
        if (!image.Interlace && !read_line(y)) return Step::Refused;
        // The sum is taken in 64 bits, so a large top cannot wrap round.
        if (std::uint64_t{screen.top} + y >= screen.height) continue;
        compose_row(screen, indices.data() + (image.Interlace ? std::size_t{screen.image_width} * y : 0), row,
                    has_alpha);
        sink.row(row);
    }
    // Rows below the image, counted in 64 bits for the same reason.
    for (std::uint64_t y = std::uint64_t{screen.top} + screen.image_height; y < screen.height; ++y) {
        compose_row(screen, nullptr, row, has_alpha);
        sink.row(row);
    }
    return Step::Done;
}

// Passes over an image's data: its LZW code size, then blocks up to an
// empty one.
bool skip_image_data(GifFileType* gif) {
    int code_size = 0;
    GifByteType* block = nullptr;
    // DGifGetCode hands over the first block; a null block ends the data.
    if (DGifGetCode(gif, &code_size, &block) != GIF_OK) return false;
    while (block != nullptr) {
        if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
    }
    return true;
}

Step read_records(GifFileType* gif, std::uint64_t file_size, const PictureSink& sink, PictureReading& reading,
                  std::string& problem) {
    int transparent = -1;
    std::uint32_t images = 0;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        // Past the first image, a fault only ends the counting: that image
        // is whole, as viewers show it.
        if (DGifGetRecordType(gif, &record) != GIF_OK) {
            if (images > 0) break;
            problem = giflib_words(gif->Error);
            return Step::Refused;
        }
        if (record == TERMINATE_RECORD_TYPE) break;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            bool good = DGifGetExtension(gif, &code, &block) == GIF_OK;
            // Only a control extension before the first image gives its transparent index. At
            // least 4 bytes are needed for DGifExtensionToGCB to read.
            if (good && images == 0 && code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                GraphicsControlBlock control{};
                DGifExtensionToGCB(block[0], block + 1, &control);
                transparent = control.TransparentColor;
            }
            while (good && block != nullptr) good = DGifGetExtensionNext(gif, &block) == GIF_OK;
            if (good) continue;
        } else if (record == IMAGE_DESC_RECORD_TYPE && DGifGetImageDesc(gif) == GIF_OK) {
            // The image is counted once its descriptor reads, even if its data then cannot be
            // passed over.
            ++images;
            if (images > 1) {
                if (skip_image_data(gif)) continue;
                break;
            }
            const Step step = read_first_image(gif, file_size, transparent, sink, reading.has_alpha, problem);
            if (step == Step::Refused && problem.empty()) problem = giflib_words(gif->Error);
            if (step != Step::Done) return step;
            continue;
        }
        // A failed extension, a failed descriptor or an unknown record ends up here.
        if (images > 0) break;
        problem = giflib_words(gif->Error);
        return Step::Refused;
    }
    if (images == 0) {
        problem = "it holds no image";
        return Step::Refused;
    }
    // images is written only on success; a refused file leaves it as the caller had it.
    reading.images = images;
    return Step::Done;
}

}  // namespace

bool is_gif(std::span<const std::uint8_t> file) {
    // Only the six-byte signature is checked; the rest is left to giflib.
    return file.size() >= 6 &&
           (std::memcmp(file.data(), "GIF87a", 6) == 0 || std::memcmp(file.data(), "GIF89a", 6) == 0);
}

PictureResult read_gif_rows(std::span<const std::uint8_t> file, const PictureSink& sink, PictureReading& reading) {
    GifInput input{file, 0};
    std::string problem;
    // Every path through the try block assigns step. The initial NoMemory holds only if an
    // exception is caught.
    Step step = Step::NoMemory;
    try {
        GifReading gif;
        int error = 0;
        gif.gif = DGifOpen(&input, read_bytes, &error);
        if (gif.gif == nullptr) {
            problem = giflib_words(error);
            // Apart from running out of memory, an open failure is a refusal with giflib's words.
            step = error == D_GIF_ERR_NOT_ENOUGH_MEM ? Step::NoMemory : Step::Refused;
        } else {
            step = read_records(gif.gif, file.size(), sink, reading, problem);
        }
    } catch (const std::bad_alloc&) {
        step = Step::NoMemory;
    } catch (const std::length_error&) {
        step = Step::NoMemory;
    }
    if (step == Step::Done) return PictureResult::Read;
    // On failure has_alpha is reset, so no partial finding survives a refused or unfinished
    // picture.
    reading.has_alpha = false;
    if (step == Step::NoMemory) {
        reading.problem = "no memory for the picture";
        return PictureResult::NoMemory;
    }
    reading.problem = problem;
    return PictureResult::Refused;
}
