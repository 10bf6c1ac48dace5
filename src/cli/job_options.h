// The second command line's options as each mode's job takes them: the
// command line and the page in the browser hand the same options to the same
// jobs.
#pragma once

#include "cli/options.h"
#include "font/font_file_job.h"
#include "image/image_file_job.h"
#include "preview/preview_job.h"

FontFileOptions font_file_options(const Options& options);
ImageFileOptions image_file_options(const Options& options);
PreviewOptions preview_options(const Options& options);
