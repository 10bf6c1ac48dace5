// The sanitizers' settings for the fuzz targets; ASAN_OPTIONS still overrides
// them. AddressSanitizer keeps freed memory poisoned in a quarantine before
// handing it out again, 256 MB of it by default. An input frees a few
// megabytes at most (a font's grid of the largest cells, 19 MB, at the very
// most), so 64 MB still holds everything the latest inputs freed and a use
// after free is still caught; with 256 MB the freed memory goes cold and comes
// back through page faults, which cost the targets that allocate much
// (FreeType's fonts, the file layer, the pictures) a sixth to a third of
// their inputs.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=64";
}
