#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "utf16.h"
#endif

#ifdef _WIN32

namespace {

// Windows opens a path of MAX_PATH (260) characters or more only in its long
// form, "\\?\" and the full path. Shorter paths keep the ordinary form, so
// that they mean exactly what they mean to every other program; the margin
// leaves room for the temporary name that replaces the file name of an output.
constexpr std::size_t long_path = 260 - 32;

// `full` in the long form, which takes every character literally: `full` is
// absolute already, with backslashes only and no `.` or `..`.
std::filesystem::path long_path_form(const std::wstring& full) {
    if (full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)")) return full;
    if (full.starts_with(LR"(\\)")) return std::filesystem::path(LR"(\\?\UNC\)" + full.substr(2));
    return std::filesystem::path(LR"(\\?\)" + full);
}

}  // namespace

#endif

std::filesystem::path path_from_name(std::string_view name) {
#ifdef _WIN32
    // Windows names files in UTF-16, and the driver hands on its arguments in
    // UTF-8, so any name works, whatever the system code page.
    const std::u16string wide = utf16_from_utf8(name);
    std::filesystem::path path(std::wstring(wide.begin(), wide.end()));
    // The full path: backslashes only, `.` and `..` resolved.
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error || full.native().size() < long_path) return path;
    // An absolute path may come back as given, with `/`, `.` or `..` in it,
    // which the long form would take literally.
    full = full.lexically_normal();
    full.make_preferred();
    return long_path_form(full.native());
#else
    return std::filesystem::path(std::string(name));
#endif
}

FilePtr open_file(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    std::wstring wide_mode(mode, mode + std::strlen(mode));
    const std::size_t exclusive = wide_mode.find(L'x');
    if (exclusive == std::wstring::npos) return FilePtr(_wfopen(path.c_str(), wide_mode.c_str()));
    // The C runtime's fopen knows no "x": create the file exclusively first.
    wide_mode.erase(exclusive, 1);
    const int access = wide_mode.find(L'+') == std::wstring::npos ? _O_WRONLY : _O_RDWR;
    const int descriptor = _wopen(path.c_str(), access | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) return nullptr;
    std::FILE* file = _wfdopen(descriptor, wide_mode.c_str());
    if (file == nullptr) _close(descriptor);
    return FilePtr(file);
#else
    return FilePtr(std::fopen(path.c_str(), mode));
#endif
}

ReadFileResult read_file_bytes(std::FILE* file, ByteBuffer& bytes, std::uint64_t limit, std::uint64_t expected) {
    const std::size_t start = bytes.size();
    try {
        // One byte past the expected count, so that the end is found without
        // growing the buffer.
        const std::uint64_t first = std::min(limit, expected + 1);
        bytes.resize(start + static_cast<std::size_t>(std::min<std::uint64_t>(first, SIZE_MAX - start)));
        std::size_t filled = start;
        for (;;) {
            const std::uint64_t added = filled - start;
            if (added == limit) break;
            if (filled == bytes.size()) {
                const std::uint64_t grown =
                    std::min<std::uint64_t>(std::max<std::uint64_t>(added, 1 << 16), limit - added);
                bytes.resize(filled + static_cast<std::size_t>(grown));
            }
            const std::size_t got = std::fread(bytes.data() + filled, 1, bytes.size() - filled, file);
            filled += got;
            if (got == 0) break;
        }
        bytes.resize(filled);
    } catch (const std::bad_alloc&) {
        bytes.clear();
        bytes.shrink_to_fit();
        return read_file_no_memory;
    } catch (const std::length_error&) {
        // More bytes than one buffer can address.
        bytes.clear();
        bytes.shrink_to_fit();
        return read_file_no_memory;
    }
    if (std::ferror(file) != 0) {
        bytes.clear();
        return read_file_open_failed;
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
    bool ok = !output.write_failed && std::fflush(output.file.get()) == 0 && std::ferror(output.file.get()) == 0;
    ok = std::fclose(output.file.release()) == 0 && ok;
    std::error_code error;
    if (ok) std::filesystem::rename(output.temporary, output.target, error);
    if (!ok || error) {
        std::filesystem::remove(output.temporary, error);
        return false;
    }
    return true;
}

bool write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    ReplacingFile output;
    if (!replacing_file_open(output, path)) return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return replacing_file_sink(output)(text) && replacing_file_commit(output);
}
