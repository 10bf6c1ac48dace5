// Writes the pictures the page's tests in the browser (web/test) convert, in
// the formats the page reads beside PNG and BMP, made with each format's own
// library as the native tests make theirs (support/picture_files.h):
//   turned.jpg  64 x 48, progressive, EXIF orientation 6 (to be turned 90
//               degrees clockwise)
//   cut.jpg     the same with its data ending halfway
//   dots.gif    two images on a 40 x 30 screen, the first interlaced, offset,
//               with a transparent colour
//   glass.webp  48 x 40, lossy, with a gradient of alpha
// Usage: make_web_test_pictures FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fixtures.h"
#include "picture_files.h"

namespace {

test::Bytes turned_jpeg() {
    test::JpegContent content;
    content.width = 64;
    content.height = 48;
    content.progressive = true;
    content.subsampled = true;
    for (std::uint32_t y = 0; y < content.height; ++y) {
        for (std::uint32_t x = 0; x < content.width; ++x) {
            const bool square = x >= 8 && x < 24 && y >= 8 && y < 20;
            content.samples.push_back(static_cast<std::uint8_t>(square ? 240 : x * 4));
            content.samples.push_back(static_cast<std::uint8_t>(square ? 40 : y * 5));
            content.samples.push_back(static_cast<std::uint8_t>(120 + (x + y) % 64));
        }
    }
    content.app1 = test::exif_block(false, {{0x0112, 3, 1, 6}});
    return test::encode_jpeg(content);
}

test::Bytes dots_gif() {
    test::GifContent content;
    content.screen_width = 40;
    content.screen_height = 30;
    content.global_colours = {{0, 0, 0}, {230, 40, 30}, {30, 200, 60}, {40, 60, 220}};
    test::GifImage first{5, 3, 30, 22, true, {}, 0, {}};
    for (std::uint32_t y = 0; y < first.height; ++y) {
        for (std::uint32_t x = 0; x < first.width; ++x) {
            first.indices.push_back(static_cast<std::uint8_t>((x / 3 + y / 2) % 4));
        }
    }
    test::GifImage second{0, 0, 40, 30, false, {}, -1, test::Bytes(1200, 2)};
    content.images = {first, second};
    return test::encode_gif(content);
}

test::Bytes glass_webp() {
    const std::uint32_t width = 48;
    const std::uint32_t height = 40;
    test::Bytes rgba;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            rgba.push_back(static_cast<std::uint8_t>(60 + x * 3));
            rgba.push_back(static_cast<std::uint8_t>(200 - y * 4));
            rgba.push_back(static_cast<std::uint8_t>(90 + (x * y) % 100));
            rgba.push_back(static_cast<std::uint8_t>(x * 255 / (width - 1)));
        }
    }
    return test::encode_webp(width, height, rgba, false);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_web_test_pictures FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    test::Bytes cut = turned_jpeg();
    cut.resize(cut.size() / 2);
    test::write_file(folder / "turned.jpg", turned_jpeg());
    test::write_file(folder / "cut.jpg", cut);
    test::write_file(folder / "dots.gif", dots_gif());
    test::write_file(folder / "glass.webp", glass_webp());
    return 0;
}
