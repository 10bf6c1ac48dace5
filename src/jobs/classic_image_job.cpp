#include "jobs/classic_image_job.h"

#include "bmp/bmp.h"
#include "image/bmp_image_table.h"
#include "image/image_table.h"
#include "io/file_io.h"
#include "io/output_file.h"
#include "io/text_output.h"
#include "picture/picture.h"

std::string image_input_path(std::string_view name) {
    return std::string(name) + ".bmp";
}

std::string image_table_path(std::string_view name) {
    return std::string(name) + ".bas";
}

JobResult convert_bmp_to_bas(std::string_view name) {
    // A link where the table goes may lead to the picture itself.
    if (check_output(path_from_name(image_table_path(name)), path_from_name(image_input_path(name))) ==
        OutputCheck::TheInput) {
        return JobResult::OutputNotCreated;
    }
    // Every reason the module may have for refusing the file reads the same
    // to the user: the file cannot be opened as a picture.
    const BmpImagePtr image(bmp_load(image_input_path(name).c_str()));
    if (!image) return JobResult::InputUnreadable;
    if (image->depth != 24) return JobResult::WrongColourDepth;
    if (image->width > picture_max_side || image->height > picture_max_side) return JobResult::ImageTooLarge;

    ReplacingFile output;
    if (!replacing_file_open(output, path_from_name(image_table_path(name)))) return JobResult::OutputNotCreated;
    TextOutput out = text_output_open(replacing_file_sink(output));
    const bool written = write_image_table(*image, name, out);
    if (!text_output_flush(out) || !written || !replacing_file_commit(output)) return JobResult::WriteFailed;
    return JobResult::Done;
}
