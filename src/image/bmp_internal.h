// Pieces shared by the BMP module's own source files; not for callers.
#pragma once

#include <cstdio>
#include <memory>

#include "file_io.h"
#include "image/bmp.h"

// Sets the module-wide last status that bmp_status reports.
void bmp_set_status(BmpStatus status);

// Every file the module reads or writes is opened here, so that a change in
// how names are turned into open files (wide names on Windows, say) is made in
// one place.
using BmpFilePtr = FilePtr;

enum class BmpFileMode { Read, Write };

// Opens in binary mode; Write creates the file or empties it. Null when the
// file does not open.
BmpFilePtr bmp_open_file(const char* file_name, BmpFileMode mode);
