// Helpers shared by the tests: fresh folders, files, fonts drawn in code, and
// running the built program as a user would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "font/bff.h"
#include "font/font_writers.h"

namespace test {

// A fresh empty folder, removed with everything in it at the end of the test.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The path of a UTF-8 file name, on every platform.
std::filesystem::path utf8_path(const std::string& name);
// The names in `folder`, as UTF-8, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

// A BFF font drawn in code: a picture of image_width x image_height pixels,
// all clear, with `first_char` 32 unless changed.
struct FontPicture {
    BffHeader header;
    std::vector<std::uint8_t> pixels;  // three bytes per pixel

    FontPicture(std::uint32_t image_width, std::uint32_t image_height, std::uint32_t cell_width,
                std::uint32_t cell_height);
    // Sets pixel (x, y) to 255, 255, 255.
    void set(std::uint32_t x, std::uint32_t y);
    // Sets every pixel of the picture.
    void fill();
    std::vector<std::uint8_t> file() const { return encode_bff(header, pixels); }
};

// The two 9 x 9 cells side by side: a diagonal for code 32, all set for 33.
FontPicture two_cell_font();
// `picture` packed and formatted by `writer` (write_font_table or
// write_font_c_array) under `name`; the packing is expected to succeed.
std::string format_font(const FontPicture& picture, std::string_view name,
                        void (*writer)(const PackedFont&, std::string_view, TextOutput&));

// The lines of `text`, without their line feeds; the part after the last line
// feed is the last element.
std::vector<std::string> lines_of(const std::string& text);

// Its font table under the name tiny, byte for byte.
extern const std::string tiny_font_table;

struct RunResult {
    int status = -1;     // exit status, or -1 when the program did not exit normally
    std::string output;  // standard output
};

struct RunOptions {
    std::uint64_t file_size_limit = 0;  // RLIMIT_FSIZE in bytes when nonzero, SIGXFSZ at its default
    // Every open that would create a file fails with EROFS, as on a read-only
    // file system, even for root; existing files still open for reading.
    bool refuse_file_creation = false;
};

// Whether run_basconst can limit the file size (Windows has no such limit).
#ifdef _WIN32
inline constexpr bool file_size_limit_supported = false;
#else
inline constexpr bool file_size_limit_supported = true;
#endif

// Whether run_basconst can arrange refuse_file_creation on this platform.
bool can_refuse_file_creation();

// Runs the built basconst with `arguments` (UTF-8 on Windows) in folder `cwd`,
// standard output going to a file.
RunResult run_basconst(const std::vector<std::string>& arguments, const std::filesystem::path& cwd,
                       const RunOptions& options = {});

}  // namespace test
