// The second command line's options as each mode's job takes them: the
// command line and the page in the browser hand the same options to the same
// jobs.
#pragma once

#include "jobs/options.h"
#include "jobs/font_job.h"
#include "jobs/image_job.h"
#include "jobs/preview_job.h"

FontFileOptions font_file_options(const Options& options);
ImageFileOptions image_file_options(const Options& options);
PreviewOptions preview_options(const Options& options);
