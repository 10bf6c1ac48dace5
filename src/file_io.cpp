#include "file_io.h"

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

std::filesystem::path path_from_name(std::string_view name) {
    return std::filesystem::path(std::string(name));
}

FilePtr open_file(const std::filesystem::path& path, const char* mode) {
    return FilePtr(std::fopen(path.c_str(), mode));
}

ReadFileResult read_whole_file(const std::filesystem::path& path, ByteBuffer& bytes) {
    bytes.clear();
    FilePtr file = open_file(path, "rb");
    if (!file) return read_file_open_failed;
    // The size is only a hint: the loop reads to the end whatever it is, so a
    // file that changes meanwhile is read as it is found.
    std::error_code error;
    const std::uintmax_t expected = std::filesystem::file_size(path, error);
    try {
        // One byte past the expected size, so that the end is found without
        // growing the buffer.
        bytes.resize(error ? std::size_t{1} << 16 : static_cast<std::size_t>(expected) + 1);
        std::size_t filled = 0;
        for (;;) {
            if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
            const std::size_t got = std::fread(bytes.data() + filled, 1, bytes.size() - filled, file.get());
            filled += got;
            if (got == 0) break;
        }
        const bool failed = std::ferror(file.get()) != 0;
        bytes.resize(filled);
        if (failed) {
            bytes.clear();
            return read_file_open_failed;
        }
    } catch (const std::bad_alloc&) {
        bytes.clear();
        bytes.shrink_to_fit();
        return read_file_no_memory;
    }
    return read_file_ok;
}

namespace {

// A short name of its own: the target's name may be long, and the temporary
// name must fit wherever the target does.
std::filesystem::path temporary_name_in(const std::filesystem::path& folder, std::uint64_t salt) {
    static const char digits[] = "0123456789abcdef";
    std::string name = ".basconst-";
    for (int shift = 44; shift >= 0; shift -= 4) name += digits[(salt >> shift) & 0xf];
    name += ".tmp";
    return folder / name;
}

}  // namespace

ReplacingFile::~ReplacingFile() {
    if (file) {
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
}

bool replacing_file_open(ReplacingFile& output, const std::filesystem::path& target) {
    output.target = target;
    output.write_failed = false;
    std::random_device entropy;
    std::mt19937_64 generator((std::uint64_t{entropy()} << 32) ^ entropy());
    for (int attempt = 0; attempt < 64; ++attempt) {
        output.temporary = temporary_name_in(target.parent_path(), generator());
        errno = 0;
        output.file = open_file(output.temporary, "wbx");
        if (output.file) {
            // Output arrives in large blocks already; a second buffer only copies.
            std::setvbuf(output.file.get(), nullptr, _IONBF, 0);
            return true;
        }
        if (errno != EEXIST) break;
    }
    return false;
}

ByteSink replacing_file_sink(ReplacingFile& output) {
    return [&output](std::string_view bytes) {
        if (output.write_failed || !output.file) return false;
        const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), output.file.get());
        output.write_failed = written != bytes.size();
        return !output.write_failed;
    };
}

bool replacing_file_commit(ReplacingFile& output) {
    if (!output.file) return false;
    bool ok = !output.write_failed && std::fflush(output.file.get()) == 0 &&
              std::ferror(output.file.get()) == 0;
    ok = std::fclose(output.file.release()) == 0 && ok;
    std::error_code error;
    if (ok) std::filesystem::rename(output.temporary, output.target, error);
    if (!ok || error) {
        std::filesystem::remove(output.temporary, error);
        return false;
    }
    return true;
}
