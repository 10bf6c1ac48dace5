// --preview: a font table or an image table read back and drawn as the device
// will show it, as a PNG or on the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "font/font_table.h"
#include "jobs/job_result.h"
#include "preview/canvas.h"

struct PreviewOptions {
    std::string output;               // the PNG: empty for beside the table, "-" for standard output
    std::uint32_t scale = 0;          // every pixel an N x N block; 0 for the default
    std::optional<std::string> text;  // for a font: one line of this text instead of the sheet
    bool show = false;                // text art on standard output instead of a PNG
};

// The scales a preview takes when none is given: fonts at 4, so that an 8 x 8
// font is readable, pictures at 1, their own size; on the terminal, 1.
inline constexpr std::uint32_t font_preview_scale = 4;
inline constexpr std::uint32_t picture_preview_scale = 1;

// What a preview draws: a canvas to show every pixel of as a scale x scale
// block. On the terminal (`show`) a font's sheet is drawn from its records
// instead, 8 to a row, and the canvas stays empty.
struct PreviewDrawing {
    Canvas canvas;
    std::uint32_t scale = 1;
    bool picture = false;                    // an image table's picture, not a font's
    std::optional<FontTableContents> sheet;  // with `show` and no `text`: the font whose sheet is shown
};

// Reads a table's text, tells which of the two it is, and draws it as
// `options` ask, within `limits`: a preview larger than they allow is refused
// before anything is allocated for it. The summary, a warning when glyph
// pixels are lost to the record length, and the reason of a failure go to
// `report`. preview_table and the page in the browser both draw here.
JobResult draw_table(std::string_view text, const PreviewOptions& options, const CanvasLimits& limits,
                     PreviewDrawing& drawing, JobReport& report);

// The PNG preview_table writes for the table at `table_path`; empty when
// the preview goes to standard output.
std::string preview_output(const std::string& table_path, const PreviewOptions& options);

// Reads the table at `table_path`, tells which of the two it is, and draws
// it: a summary of it (and a warning when glyph pixels are lost to the record
// length) go to `report`, and so does the reason of a failure. A PNG is
// bounded by png_preview_limits, the terminal's text by
// terminal_preview_limits, and that text goes out as it is made.
JobResult preview_table(const std::string& table_path, const PreviewOptions& options, JobReport& report);
