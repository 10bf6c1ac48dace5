/*
 * Implements the geometry step as a PictureSink. refusal judges a head before anything is decoded.
 * begin decides whether rows stream straight to the next sink or are gathered into a turned
 * buffer, and take_row routes each row accordingly. finish_geometry, run once the reader is done,
 * copies the nearest pixels or resamples and hands the rows on. The fields begin sets (source,
 * turn, size, gathering, pixels, rows) are what take_row, finish_geometry and geometry_note read
 * afterwards, so begin must run before any of them.
 */
#include "picture/geometry_step.h"

#include <new>
#include <stdexcept>
#include <vector>

#include "picture/resize.h"

namespace {

// 268435456 as "268,435,456".
std::string grouped(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        // Puts a comma before each digit whose remaining count is a multiple of three, never
        // before the first: "1234567" gets commas before the 2 and the 5.
        if (at != 0 && (digits.size() - at) % 3 == 0) text += ',';
        text += digits[at];
    }
    return text;
}

std::string sides(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

PictureTurn turn_of(const PictureGeometry& geometry, std::uint8_t orientation) {
    // Combined in the order the steps run: EXIF orientation, then --rotate, then --flip.
    PictureTurn turn = combine_turns(orientation_turn(orientation), rotation_turn(geometry.rotate));
    if (geometry.flip != PictureFlip::None) {
        turn = combine_turns(turn, mirror_turn(geometry.flip == PictureFlip::Horizontal));
    }
    return turn;
}

bool resizes(const PictureGeometry& geometry) {
    return geometry.width != 0 || geometry.height != 0;
}

bool resamples(const PictureGeometry& geometry, const ResizedSize& size, std::uint32_t width, std::uint32_t height) {
    return geometry.filter == ResizeFilter::CatmullRom && size_scales(size, width, height);
}

std::string refusal(const GeometryStep& step, const PictureHead& head) {
    const PictureTurn turn = turn_of(step.geometry, head.orientation);
    // With nothing to turn or resize, the step passes rows through, so the next sink's own refusal
    // applies unchanged.
    if (turn == PictureTurn{} && !resizes(step.geometry)) return picture_refusal(step.next, head);
    // The gathered picture is bounded before it is turned, with the product taken in 64 bits so
    // that it cannot wrap.
    if (std::uint64_t{head.width} * head.height > step.max_pixels) {
        return "the picture is " + sides(head.width, head.height) +
               "; basconst turns and resizes pictures of at most " + grouped(step.max_pixels) + " pixels";
    }
    const std::uint32_t width = turned_width(turn, head.width, head.height);
    const std::uint32_t height = turned_height(turn, head.width, head.height);
    const ResizedSize size = resized_size(step.geometry, width, height);
    // For a turn alone, only the table's side limit on the turned sides is checked.
    if (!resizes(step.geometry)) return table_side_refusal(size.width, size.height);
    // Checked before the pixel count and before the casts below, so that both sides fit the 32-bit
    // head.
    if (size.width > picture_max_side || size.height > picture_max_side) {
        return "resized to " + sides(size.width, size.height) + ", the picture would be more than the 65,535 a side " +
               "a table holds";
    }
    // Only a resampled result needs a second whole buffer; the nearest path writes one row at a
    // time.
    if (resamples(step.geometry, size, width, height) && size.width * size.height > step.max_pixels) {
        return "resized to " + sides(size.width, size.height) + ", the picture would be more than the " +
               grouped(step.max_pixels) + " pixels basconst resizes to";
    }
    // The next sink is asked about the size it will actually receive.
    return picture_refusal(step.next, PictureHead{static_cast<std::uint32_t>(size.width),
                                                  static_cast<std::uint32_t>(size.height), head.layout});
}

void begin(GeometryStep& step, const PictureHead& head) {
    step.source = head;
    step.turn = turn_of(step.geometry, head.orientation);
    // Rows are gathered whenever a turn or a resize is asked; otherwise each row goes straight
    // through.
    step.gathering = step.turn != PictureTurn{} || resizes(step.geometry);
    step.rows = 0;
    // The size is taken from the turned sides, because the resize follows the turn.
    step.size = resized_size(step.geometry, turned_width(step.turn, head.width, head.height),
                             turned_height(step.turn, head.width, head.height));
    if (!step.gathering) {
        step.next.begin(head);
        return;
    }
    // Formed in 64 bits, for a 32-bit system (the page's WebAssembly).
    const std::uint64_t bytes = std::uint64_t{head.width} * head.height * bytes_per_pixel(head.layout);
    // Past what the buffer can hold this throws std::length_error, before any allocation is tried.
    if (bytes > step.pixels.max_size()) throw std::length_error("picture");
    step.pixels.resize(static_cast<std::size_t>(bytes));
}

void take_row(GeometryStep& step, std::span<const std::uint8_t> row) {
    if (!step.gathering) {
        step.next.row(row);
        return;
    }
    // rows counts the stored rows received so far, and place_turned_row ignores any row past the
    // height.
    place_turned_row(step.turn, step.source.width, step.source.height, bytes_per_pixel(step.source.layout), step.rows++,
                     row, step.pixels);
}

// Hands on what `size` keeps of the turned picture, each pixel a copy of
// the one --filter nearest takes (the same one where nothing is scaled).
void hand_on_nearest(GeometryStep& step, std::uint32_t width, std::uint32_t height) {
    const std::size_t pixel_bytes = bytes_per_pixel(step.source.layout);
    const ResizedSize& size = step.size;
    // Source columns are worked out once and reused for every row.
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(size.width));
    for (std::size_t x = 0; x < columns.size(); ++x) {
        // Adding the cut places a kept column in the scaled picture. For the 400-wide source
        // scaled to 133 with cut_x 16, kept column 0 is scaled column 16, which is source column
        // 13200 / 266 = 49.
        columns[x] = nearest_source(x + size.cut_x, size.scaled_width, width);
    }
    ByteBuffer row(columns.size() * pixel_bytes);
    const std::size_t source_row_bytes = pixel_bytes * width;
    for (std::uint64_t y = 0; y < size.height; ++y) {
        // Each output row reads one gathered row, and the same row is read again when scaling up.
        const std::uint32_t source_y = nearest_source(y + size.cut_y, size.scaled_height, height);
        const std::uint8_t* source = step.pixels.data() + source_row_bytes * source_y;
        for (std::size_t x = 0; x < columns.size(); ++x) {
            for (std::size_t byte = 0; byte < pixel_bytes; ++byte) {
                row[x * pixel_bytes + byte] = source[std::size_t{columns[x]} * pixel_bytes + byte];
            }
        }
        step.next.row(row);
    }
}

}  // namespace

PictureSink geometry_sink(GeometryStep& step) {
    // Each callback holds a reference to step, so the step must outlive the sink.
    return PictureSink{[&step](const PictureHead& head) { begin(step, head); },
                       [&step](std::span<const std::uint8_t> row) { take_row(step, row); },
                       [&step](const PictureHead& head) { return refusal(step, head); }};
}

GeometryResult finish_geometry(GeometryStep& step) {
    // A streamed picture has already reached the next sink row by row.
    if (!step.gathering) return GeometryResult::Done;
    const std::uint32_t width = turned_width(step.turn, step.source.width, step.source.height);
    const std::uint32_t height = turned_height(step.turn, step.source.width, step.source.height);
    const PictureHead head{static_cast<std::uint32_t>(step.size.width), static_cast<std::uint32_t>(step.size.height),
                           step.source.layout};
    try {
        // Nearest, or a cover cut with no scaling, copies pixels; anything else runs the cubic
        // resampler.
        if (!resamples(step.geometry, step.size, width, height)) {
            step.next.begin(head);
            hand_on_nearest(step, width, height);
        } else {
            const std::size_t pixel_bytes = bytes_per_pixel(head.layout);
            ByteBuffer scaled(std::size_t{head.width} * head.height * pixel_bytes);
            if (!resample_picture(step.pixels, width, height, head.layout, step.size, scaled)) {
                // next.begin has not yet run here, so the next sink has seen nothing when this
                // fails.
                return GeometryResult::NoMemory;
            }
            // The gathered picture is freed before the next sink begins, so it is not held
            // alongside whatever that sink allocates.
            step.pixels = ByteBuffer{};
            step.next.begin(head);
            const std::size_t row_bytes = std::size_t{head.width} * pixel_bytes;
            for (std::uint32_t y = 0; y < head.height; ++y) {
                step.next.row(std::span<const std::uint8_t>(scaled).subspan(row_bytes * y, row_bytes));
            }
        }
    } catch (const std::bad_alloc&) {
        // A std::bad_alloc from these buffers or from the next sink, possibly after next.begin has
        // run, is reported as NoMemory.
        return GeometryResult::NoMemory;
    }
    return GeometryResult::Done;
}

std::string geometry_note(const GeometryStep& step) {
    std::string note;
    // The EXIF part is named only when its value actually turns the picture, so value 1 or an
    // out-of-range value adds nothing.
    if (orientation_turn(step.source.orientation) != PictureTurn{}) {
        note += ", turned by its EXIF orientation (" + std::to_string(step.source.orientation) + ")";
    }
    if (step.geometry.rotate != 0) note += ", rotated " + std::to_string(step.geometry.rotate) + " degrees";
    if (step.geometry.flip != PictureFlip::None) {
        note += step.geometry.flip == PictureFlip::Horizontal ? ", flipped left-right" : ", flipped top-bottom";
    }
    // The reported size is what is kept, after cover's cut.
    if (resizes(step.geometry)) note += ", resized to " + sides(step.size.width, step.size.height);
    return note;
}
