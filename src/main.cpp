// basconst: converts a BFF font (-f NAME) or a 24-bit BMP (-b NAME) into a
// constant table for the device's BASIC.
#include <cstdio>

#include "console.h"
#include "font/font_writers.h"
#include "image/image_writer.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        print_diagnostic("\nExpecing font/bmp file name without the BFF extension\n");
        return 1;
    }
    const char* option = argv[1];
    if (option[0] != '-') {
        print_diagnostic("\nexpecting -f or -b");
        return 1;
    }
    if (option[1] == 'f') return convert_font_to_bas(argv[2]) == 0 ? 0 : 1;
    if (option[1] == 'b') return convert_bmp_to_bas(argv[2]) == 0 ? 0 : 1;
    // Any other letter, or a lone dash: no job runs.
    return 1;
}
