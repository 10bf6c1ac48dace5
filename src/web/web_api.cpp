// The page's JavaScript view of the converter (embind): web_jobs' results as
// plain objects, bytes as Uint8Array, and the preview's pixels ready for an
// ImageData. Nothing is decided here.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <new>

#include "jobs/font_job.h"
#include "jobs/preview_job.h"
#include "web/web_jobs.h"

#ifndef BASCONST_VERSION
#error "the build gives the program's version as BASCONST_VERSION"
#endif

using emscripten::val;

namespace {

// A copy the JavaScript side owns: a view into the module's memory would
// move when the memory grows.
val copied(const char* type, std::span<const std::uint8_t> bytes) {
    return val::global(type).new_(emscripten::typed_memory_view(bytes.size(), bytes.data()));
}

val string_array(const std::vector<std::string>& lines) {
    val array = val::array();
    for (const std::string& line : lines) array.call<void>("push", line);
    return array;
}

val report_object(const WebReport& report) {
    val object = val::object();
    object.set("ok", report.ok);
    object.set("notes", string_array(report.notes));
    object.set("warnings", string_array(report.warnings));
    object.set("error", report.error);
    object.set("arguments", string_array(report.arguments));
    return object;
}

val conversion_object(const WebConversion& conversion) {
    val object = report_object(conversion.report);
    const auto* table = reinterpret_cast<const std::uint8_t*>(conversion.table.data());
    object.set("table", copied("Uint8Array", {table, conversion.table.size()}));
    object.set("bff", copied("Uint8Array", conversion.bff));
    object.set("tableName", conversion.table_name);
    object.set("bffName", conversion.bff_name);
    object.set("constant", conversion.constant);
    return object;
}

// The bytes of a Uint8Array, copied into the module's memory; false when
// the module has no memory for them (a bad_alloc left to embind would reach
// JavaScript as a bare number).
bool copied_in(const val& array, std::vector<std::uint8_t>& bytes) {
    try {
        bytes = emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A job's result that has only its report.
template <typename Result>
Result reported(WebReport report) {
    Result result;
    result.report = std::move(report);
    return result;
}

// convertFont(bytes, fileName, {size, face, name}): fields as text, "" for
// not given.
val convert_font(const val& bytes, const std::string& file_name, const val& fields) {
    std::vector<std::uint8_t> input;
    if (!copied_in(bytes, input)) return conversion_object(reported<WebConversion>(web_no_memory_to_read(file_name)));
    const WebFontFields font{fields["size"].as<std::string>(), fields["face"].as<std::string>(),
                             fields["name"].as<std::string>()};
    return conversion_object(web_convert_font(input, file_name, font));
}

// convertPicture(bytes, fileName, {background, dither, name, width, height,
// fit, filter, rotate, flip}).
val convert_picture(const val& bytes, const std::string& file_name, const val& fields) {
    std::vector<std::uint8_t> input;
    if (!copied_in(bytes, input)) return conversion_object(reported<WebConversion>(web_no_memory_to_read(file_name)));
    const auto text = [&fields](const char* field) { return fields[field].as<std::string>(); };
    const WebPictureFields picture{text("background"), fields["dither"].as<bool>(),
                                   text("name"),       text("width"),
                                   text("height"),     text("fit"),
                                   text("filter"),     text("rotate"),
                                   text("flip")};
    return conversion_object(web_convert_picture(input, file_name, picture));
}

val preview_object(const WebPreview& preview) {
    val object = report_object(preview.report);
    object.set("width", preview.width);
    object.set("height", preview.height);
    object.set("pixels", copied("Uint8ClampedArray", preview.rgba));
    return object;
}

// previewTable(tableBytes, tableName, {scale, text}): pixels as RGBA.
val preview_of(const val& table, const std::string& table_name, const val& fields) {
    std::vector<std::uint8_t> text;
    if (!copied_in(table, text)) return preview_object(reported<WebPreview>(web_no_memory_to_read(table_name)));
    const WebPreviewFields preview_fields{fields["scale"].as<std::string>(), fields["text"].as<std::string>()};
    return preview_object(web_preview(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                                      table_name, preview_fields));
}

}  // namespace

EMSCRIPTEN_BINDINGS(basconst) {
    emscripten::function("convertFont", &convert_font);
    emscripten::function("convertPicture", &convert_picture);
    emscripten::function("previewTable", &preview_of);
    // Whether a font file is taken as a BFF font (its size and face do not apply).
    emscripten::function("isBffName", &is_bff_name);
    // The scale a font's preview takes when none is given (--preview's default).
    emscripten::constant("fontPreviewScale", font_preview_scale);
    // The most pixels the page turns or resizes, for its text.
    emscripten::constant("geometryMaxPixels", static_cast<double>(web_geometry_max_pixels));
    emscripten::constant("version", std::string(BASCONST_VERSION));
}
