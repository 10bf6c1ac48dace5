// What the page in the browser asks of the converter, on bytes the page
// holds: the second command line's jobs with the options as the page's fields
// give them (as text, the way the command line gets them) and the lines the
// command line prints. The page draws only what these return; web_api.cpp
// hands them to JavaScript.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "preview/canvas.h"

// The command line's report about one input: its notes, its warnings, and
// when it failed, its error line, each as "basconst: FILE: ..." exactly as
// the command line prints them on standard error.
struct WebReport {
    bool ok = false;
    std::vector<std::string> notes;
    std::vector<std::string> warnings;
    std::string error;
    // The arguments the job read, after the program's name: run as
    // `basconst ARGUMENTS` in the file's folder, they do the same. The page
    // shows them as its command line.
    std::vector<std::string> arguments;
};

// A table made in memory, with the names the command line would give it.
struct WebConversion {
    WebReport report;
    std::string table;              // byte for byte the file the command line writes
    std::vector<std::uint8_t> bff;  // fonts: the drawn font as a BFF file (--bff)
    std::string table_name;         // where the command line writes the table: file.ttf gives file.bas
    std::string bff_name;           // and the BFF file: file.bff
    std::string constant;           // the constant's name, without the $
};

// Each field as the page's form holds it; an empty field is an option not
// given, so that the command line's default applies.
struct WebFontFields {
    std::string size;  // --size
    std::string face;  // --face
    std::string name;  // --name
};

// Each member has its default, so that a caller names only the fields it
// gives ({.width = "160"}).
struct WebPictureFields {
    std::string background{};  // --background, RRGGBB
    bool dither = false;       // --dither
    std::string name{};        // --name
    // --resize WxH from the box's two sides, either of which may be empty
    // (Wx, xH); both empty: no --resize.
    std::string width{};
    std::string height{};
    std::string fit{};     // --fit
    std::string filter{};  // --filter
    std::string rotate{};  // --rotate
    std::string flip{};    // --flip
};

// The most pixels the page turns or resizes (--image holds such a picture
// whole, and again its resampled size): a WebAssembly module has at most
// 2 GB of memory, and the picture's file, its decoder and the table's text
// need their share, so the page takes 33,554,432 pixels (8192 x 4096,
// 128 MB at 4 bytes a pixel) where the command line takes 268,435,456.
inline constexpr std::uint64_t web_geometry_max_pixels = std::uint64_t{1} << 25;

struct WebPreviewFields {
    std::string scale;  // --scale
    std::string text;   // --text; empty for the sheet of every glyph
};

// The report for a file that the module has no memory to take in (web_api
// copies each file out of JavaScript before a job sees it), in the command
// line's words for a file it has no memory to read.
WebReport web_no_memory_to_read(const std::string& file_name);

// What `basconst --font FILE` with these fields writes for the font file
// `file_name` holding `bytes`.
WebConversion web_convert_font(std::span<const std::uint8_t> bytes, const std::string& file_name,
                               const WebFontFields& fields);

// What `basconst --image FILE` with these fields writes for the picture
// `file_name` holding `bytes`.
WebConversion web_convert_picture(std::span<const std::uint8_t> bytes, const std::string& file_name,
                                  const WebPictureFields& fields);

// The largest preview the page draws: a canvas of 4096 x 4096 pixels takes
// 64 MB as RGBA, in the module's memory and again in the browser's.
inline constexpr CanvasLimits web_canvas_limits{16'384, std::uint64_t{1} << 24, "a preview in the browser"};

// What `basconst --preview TABLE` with these fields draws, every pixel a
// scale x scale block, as RGBA rows from the top (alpha 255).
struct WebPreview {
    WebReport report;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

WebPreview web_preview(std::string_view table, const std::string& table_name, const WebPreviewFields& fields);
