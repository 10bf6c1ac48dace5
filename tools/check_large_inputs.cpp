// Runs the built program on the largest legitimate inputs and checks that it
// handles them completely, within the memory docs/hardening.md states:
// - 24-bit BMPs of 4096 x 4096 (50 MB) and 16384 x 16384 pixels (805 MB, a
//   table of about 2.4 GB);
// - fonts whose cells have 65,535 pixels: a 16 x 16 grid of 255 x 257 cells
//   and one row of 256 cells of 65,535 x 1, 50 MB each.
// Every output is compared byte for byte with what it must be, and each run's
// peak resident size must stay within its input's size plus a fixed margin.
// Times are printed, not checked: the user time per input byte, about the
// same for 50 MB and 805 MB, shows that the work is linear (the elapsed time
// of the largest run is mostly the disk taking 2.5 GB of table).
//
// Usage: check_large_inputs BASCONST [FOLDER]
// The inputs are written under FOLDER (default: the temporary folder), need
// about 3.5 GB of disk for the largest picture and are removed at the end.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "font/bff.h"
#include "jobs/classic_font_job.h"
#include "font/font_table.h"
#include "io/text_output.h"

namespace {

namespace fs = std::filesystem;

// Above the input itself, for the program, its libraries, the one-megabyte
// output block and the font's glyph records (at most 1,040 KB).
constexpr std::uint64_t memory_margin = std::uint64_t{16} << 20;
constexpr std::uint64_t disk_for_largest_picture = std::uint64_t{4} << 30;

int failures = 0;

void fail(const std::string& what) {
    std::printf("FAILED: %s\n", what.c_str());
    ++failures;
}

struct Run {
    int status = -1;
    double seconds = 0;      // elapsed
    double cpu_seconds = 0;  // the program's own work, user time
    std::uint64_t peak_bytes = 0;
};

// Runs the program in `folder` with its standard output discarded.
Run run_program(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0 || freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Run run;
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    run.peak_bytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
    return run;
}

void report(const char* name, std::uint64_t input_bytes, std::uint64_t output_bytes, const Run& run) {
    std::printf(
        "%-34s input %6.1f MB  output %7.1f MB  elapsed %6.2f s  user %6.2f s (%5.2f ns/input byte)"
        "  peak %6.1f MB\n",
        name, static_cast<double>(input_bytes) / 1e6, static_cast<double>(output_bytes) / 1e6, run.seconds,
        run.cpu_seconds, run.cpu_seconds * 1e9 / static_cast<double>(input_bytes),
        static_cast<double>(run.peak_bytes) / 1e6);
    std::fflush(stdout);
    if (run.status != 0) fail(std::string(name) + ": exit status " + std::to_string(run.status));
    if (run.peak_bytes > input_bytes + memory_margin) {
        fail(std::string(name) + ": peak resident size passes the input size plus the margin");
    }
}

// Compares a file with text produced piece by piece, without holding either.
class FileComparison {
public:
    explicit FileComparison(const fs::path& path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~FileComparison() {
        if (file_ != nullptr) std::fclose(file_);
    }
    FileComparison(const FileComparison&) = delete;
    FileComparison& operator=(const FileComparison&) = delete;

    void expect(std::string_view text) {
        if (!same_ || file_ == nullptr) {
            same_ = false;
            return;
        }
        buffer_.resize(text.size());
        same_ = std::fread(buffer_.data(), 1, text.size(), file_) == text.size() &&
                std::memcmp(buffer_.data(), text.data(), text.size()) == 0;
        compared_ += text.size();
    }
    // True when every piece matched and the file ends after the last one.
    bool matches() { return same_ && file_ != nullptr && std::fgetc(file_) == EOF; }
    std::uint64_t compared() const { return compared_; }

private:
    std::FILE* file_;
    std::vector<char> buffer_;
    bool same_ = true;
    std::uint64_t compared_ = 0;
};

bool write_all(std::FILE* file, const void* data, std::size_t size) {
    return std::fwrite(data, 1, size, file) == size;
}

void put_le(std::uint8_t* at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Stored byte `channel` (0 blue, 1 green, 2 red) of the pixel at column x of
// picture row y (0 the top). At least 40, so every table value has 2 digits.
std::uint8_t picture_byte(std::uint32_t x, std::uint32_t y, std::uint32_t channel) {
    return static_cast<std::uint8_t>(40 + (x * 7 + y * 13 + channel * 29) % 216);
}

void check_picture(const std::string& program, const fs::path& folder, std::uint32_t side, const char* label) {
    const fs::path input = folder / "picture.bmp";
    const std::uint64_t row_bytes = std::uint64_t{side} * 3;  // a multiple of 4: no padding
    const std::uint64_t pixel_bytes = row_bytes * side;
    {
        std::FILE* file = std::fopen(input.c_str(), "wb");
        std::uint8_t header[54] = {'B', 'M'};
        put_le(header + 2, static_cast<std::uint32_t>(54 + pixel_bytes), 4);
        put_le(header + 10, 54, 4);
        put_le(header + 14, 40, 4);
        put_le(header + 18, side, 4);
        put_le(header + 22, side, 4);
        put_le(header + 26, 1, 2);
        put_le(header + 28, 24, 2);
        put_le(header + 34, static_cast<std::uint32_t>(pixel_bytes), 4);
        bool written = file != nullptr && write_all(file, header, sizeof header);
        std::vector<std::uint8_t> row(row_bytes);
        for (std::uint32_t stored = 0; stored < side && written; ++stored) {
            const std::uint32_t y = side - 1 - stored;  // rows are stored bottom-up
            for (std::uint32_t x = 0; x < side; ++x) {
                for (std::uint32_t channel = 0; channel < 3; ++channel)
                    row[3 * x + channel] = picture_byte(x, y, channel);
            }
            written = write_all(file, row.data(), row.size());
        }
        if (file == nullptr || std::fclose(file) != 0 || !written) {
            fail(std::string(label) + ": cannot write the picture");
            return;
        }
    }

    const Run run = run_program(program, {"-b", "picture"}, folder);
    fs::remove(input);
    const fs::path output = folder / "picture.bas";
    std::error_code error;
    const std::uint64_t output_bytes = fs::file_size(output, error);
    report(label, 54 + pixel_bytes, error ? 0 : output_bytes, run);

    // The table, generated row by row as it must read.
    FileComparison table(output);
    const std::string size_bytes = std::to_string(side >> 8 & 255) + "," + std::to_string(side & 255);
    table.expect("\nconstant flash picture$ { " + size_bytes + "," + size_bytes + " \\\n");
    std::string text;
    std::uint64_t pixels_on_line = 0;
    for (std::uint32_t y = 0; y < side; ++y) {
        text.clear();
        for (std::uint32_t x = 0; x < side; ++x) {
            for (const std::uint32_t channel : {2u, 1u, 0u}) {
                const unsigned value = picture_byte(x, y, channel) >> 2;
                text += ',';
                text += static_cast<char>('0' + value / 10);
                text += static_cast<char>('0' + value % 10);
            }
            if (++pixels_on_line == 6) {
                text += " \\\n";
                pixels_on_line = 0;
            }
        }
        table.expect(text);
    }
    table.expect(" }\n");
    if (!table.matches()) fail(std::string(label) + ": the table is not what it must be");
    fs::remove(output);
}

void check_font(const std::string& program, const fs::path& folder, const BffHeader& header, const char* label) {
    const fs::path input = folder / "font.bff";
    const std::uint64_t row_bytes = std::uint64_t{3} * header.image_width;
    {
        std::FILE* file = std::fopen(input.c_str(), "wb");
        const std::vector<std::uint8_t> head = bff_encode(header, {});
        bool written = file != nullptr && write_all(file, head.data(), head.size());
        // A pattern of set and clear pixels; only the third byte counts.
        std::vector<std::uint8_t> row(row_bytes);
        for (std::uint32_t y = 0; y < header.image_height && written; ++y) {
            for (std::uint64_t x = 0; x < header.image_width; ++x) {
                row[3 * x + 2] = (x * 5 + y * 3) % 7 < 3 ? 255 : 0;
            }
            written = write_all(file, row.data(), row.size());
        }
        if (file == nullptr || std::fclose(file) != 0 || !written) {
            fail(std::string(label) + ": cannot write the font");
            return;
        }
    }
    const std::uint64_t input_bytes = fs::file_size(input);

    const Run run = run_program(program, {"-f", "font"}, folder);
    const fs::path output = folder / "font.bas";
    std::error_code error;
    const std::uint64_t output_bytes = fs::file_size(output, error);
    report(label, input_bytes, error ? 0 : output_bytes, run);

    // The table the in-memory pipeline makes of the same file.
    std::string expected;
    {
        PackedFont font;
        if (read_font(input, font) != JobResult::Done) {
            fail(std::string(label) + ": the font does not pack in memory");
        } else {
            TextOutput out = text_output_open(string_sink(expected));
            write_font_table(font, "font", out);
            text_output_flush(out);
        }
    }
    FileComparison table(output);
    table.expect(expected);
    if (expected.empty() || !table.matches()) fail(std::string(label) + ": the table is not what it must be");
    fs::remove(input);
    fs::remove(output);
}

BffHeader font_header(std::uint32_t columns, std::uint32_t rows, std::uint32_t cell_width, std::uint32_t cell_height) {
    // First code 0: codes 0 to 128 packed, the most records a font has.
    BffHeader header = bff_grid_header(columns, rows, cell_width, cell_height, 0);
    for (std::size_t code = 0; code < header.char_widths.size(); ++code) {
        header.char_widths[code] = static_cast<std::uint8_t>(code % 90 + 1);
    }
    return header;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: check_large_inputs BASCONST [FOLDER]\n", stderr);
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    std::random_device entropy;
    const fs::path folder =
        (argc == 3 ? fs::path(argv[2]) : fs::temp_directory_path()) / ("basconst-large-" + std::to_string(entropy()));
    fs::create_directories(folder);

    check_font(program, folder, font_header(16, 16, 255, 257), "font, 16 x 16 cells of 255 x 257");
    check_font(program, folder, font_header(256, 1, 65535, 1), "font, 256 cells of 65535 x 1");
    check_picture(program, folder, 4096, "picture, 4096 x 4096 x 24 bits");
    if (fs::space(folder).available < disk_for_largest_picture) {
        std::printf("SKIPPED: picture, 16384 x 16384 x 24 bits (less than 4 GB of disk free in %s)\n", folder.c_str());
    } else {
        check_picture(program, folder, 16384, "picture, 16384 x 16384 x 24 bits");
    }

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::printf("%s\n", failures == 0 ? "large inputs: all handled" : "large inputs: FAILED");
    return failures == 0 ? 0 : 1;
}
