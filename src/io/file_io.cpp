#include "io/file_io.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "io/utf16.h"
#else
#include <sys/stat.h>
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

namespace {

// Positions as 64-bit numbers: `long` is 32 bits on Windows and in
// WebAssembly, too short for a file of 2 GiB or more; off_t is 64 bits on
// both POSIX targets (64-bit Linux, Emscripten).
#ifdef _WIN32
std::int64_t tell(std::FILE* file) {
    return _ftelli64(file);
}
int seek(std::FILE* file, std::int64_t offset, int origin) {
    return _fseeki64(file, offset, origin);
}
#else
std::int64_t tell(std::FILE* file) {
    return ftello(file);
}
int seek(std::FILE* file, std::int64_t offset, int origin) {
    return fseeko(file, offset, origin);
}
#endif

enum class FileKind { Regular, Folder, Other };

FileKind kind_of(std::FILE* file) {
#ifdef _WIN32
    struct _stat64 status;
    if (_fstat64(_fileno(file), &status) != 0) return FileKind::Other;
    const auto type = status.st_mode & _S_IFMT;
    return type == _S_IFREG ? FileKind::Regular : type == _S_IFDIR ? FileKind::Folder : FileKind::Other;
#else
    struct stat status;
    if (fstat(fileno(file), &status) != 0) return FileKind::Other;
    return S_ISREG(status.st_mode) ? FileKind::Regular : S_ISDIR(status.st_mode) ? FileKind::Folder : FileKind::Other;
#endif
}

std::optional<std::uint64_t> remaining_file_bytes(std::FILE* file) {
    // Only a regular file has a length. Pipes and terminals cannot seek, and
    // a device may seek and say 0 (/dev/zero) or anything else: their length
    // stays unknown.
    if (kind_of(file) != FileKind::Regular) return std::nullopt;
    const std::int64_t start = tell(file);
    if (start < 0 || seek(file, 0, SEEK_END) != 0) return std::nullopt;
    const std::int64_t end = tell(file);
    if (seek(file, start, SEEK_SET) != 0 || end < start) return std::nullopt;
    return static_cast<std::uint64_t>(end - start);
}

// The first step in which a source of unknown length is read (later steps
// double), so that a claim of gigabytes costs at most about this much before
// the source runs out, and a small file from a pipe takes a small buffer.
constexpr std::size_t unknown_length_step = std::size_t{64} << 10;

// Moves up to `count` bytes from the source to `into`; fewer only at its end
// or on a read error.
std::size_t pull(ByteSource& source, std::uint8_t* into, std::size_t count) {
    if (count == 0) return 0;
    std::size_t got = 0;
    if (source.file != nullptr) {
        got = std::fread(into, 1, count, source.file);
    } else {
        got = std::min(count, source.memory.size());
        std::copy_n(source.memory.begin(), got, into);
        source.memory = source.memory.subspan(got);
    }
    if (source.remaining) {
        // A device may report a length of 0 and still deliver bytes; its
        // length is then unknown rather than negative.
        if (got > *source.remaining) {
            source.remaining.reset();
        } else {
            *source.remaining -= got;
        }
    }
    return got;
}

// Pulls up to `room` bytes after the first `start` of `bytes` from a source of
// unknown length, in steps that grow with what arrived, so that the buffer
// stays within a small factor of the bytes delivered; it is grown here rather
// than by resize, so that the last step stops at `room` instead of doubling
// past it. Leaves `bytes` holding what arrived; may throw std::bad_alloc, or
// std::length_error past what one buffer can address.
void pull_growing(ByteSource& source, ByteBuffer& bytes, std::size_t start, std::uint64_t room) {
    std::size_t filled = start;
    for (;;) {
        const auto added = static_cast<std::uint64_t>(filled - start);
        if (added == room) break;
        const auto step =
            static_cast<std::size_t>(std::min(room - added, std::max<std::uint64_t>(added, unknown_length_step)));
        if (filled + step > bytes.capacity()) bytes.reserve(filled + step);
        bytes.resize(filled + step);
        const std::size_t got = pull(source, bytes.data() + filled, step);
        filled += got;
        if (got != step) break;
    }
    bytes.resize(filled);
}

// Runs `read`, which allocates: NoMemory when it throws for want of memory,
// with `bytes` cut back to its first `start` bytes.
template <typename Read>
ReadResult unless_out_of_memory(ByteBuffer& bytes, std::size_t start, Read read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    bytes.resize(start);
    return ReadResult::NoMemory;
}

// Why a source delivered fewer bytes than asked for.
ReadResult shortfall(const ByteSource& source) {
    return source.file != nullptr && std::ferror(source.file) != 0 ? ReadResult::Failed : ReadResult::Short;
}

}  // namespace

InputFile open_input(const std::filesystem::path& path) {
    InputFile input;
    input.file = open_file(path, "rb");
    // Windows opens no folder; Linux does, and then has nothing to read.
    std::error_code error;
    input.folder =
        input.file ? kind_of(input.file.get()) == FileKind::Folder : std::filesystem::is_directory(path, error);
    if (input.folder) input.file.reset();
    return input;
}

ByteSource file_source(std::FILE* file) {
    ByteSource source;
    source.file = file;
    source.remaining = remaining_file_bytes(file);
    return source;
}

ByteSource memory_source(std::span<const std::uint8_t> bytes) {
    ByteSource source;
    source.memory = bytes;
    source.remaining = bytes.size();
    return source;
}

ReadResult read_bytes(ByteSource& source, ByteBuffer& bytes, std::uint64_t count) {
    if (source.remaining && *source.remaining < count) return ReadResult::Short;
    const std::size_t start = bytes.size();
    if (count > bytes.max_size() - start) return ReadResult::NoMemory;
    const auto wanted = static_cast<std::size_t>(count);
    return unless_out_of_memory(bytes, start, [&] {
        if (source.remaining) {
            // The bytes are there: one buffer of exactly their size.
            bytes.reserve(start + wanted);
            bytes.resize(start + wanted);
            if (pull(source, bytes.data() + start, wanted) == wanted) return ReadResult::Complete;
        } else {
            pull_growing(source, bytes, start, wanted);
            if (bytes.size() - start == wanted) return ReadResult::Complete;
        }
        bytes.resize(start);
        return shortfall(source);
    });
}

ReadResult read_all(ByteSource& source, ByteBuffer& bytes, std::uint64_t most) {
    if (source.remaining) {
        const ReadResult result = read_bytes(source, bytes, std::min(*source.remaining, most));
        // A file that grew while it was read is read as far as it was long.
        return result == ReadResult::Short ? ReadResult::Failed : result;
    }
    // Unknown length: in growing steps, up to `most` bytes and as many as a
    // buffer can take; the end of the source makes the read short, and what
    // arrived is kept.
    const std::size_t start = bytes.size();
    const std::uint64_t room = std::min<std::uint64_t>(most, bytes.max_size() - start);
    const ReadResult pulled = unless_out_of_memory(bytes, start, [&] {
        pull_growing(source, bytes, start, room);
        return ReadResult::Complete;
    });
    if (pulled != ReadResult::Complete) return pulled;
    ReadResult result = ReadResult::Complete;
    if (bytes.size() - start == room && room < most) {
        result = ReadResult::NoMemory;  // the source holds more than a buffer can address
    } else if (shortfall(source) == ReadResult::Failed) {
        result = ReadResult::Failed;
    }
    if (result != ReadResult::Complete) bytes.resize(start);
    return result;
}

ReadResult skip_bytes(ByteSource& source, std::uint64_t count) {
    if (source.remaining && *source.remaining < count) return ReadResult::Short;
    std::array<std::uint8_t, 4096> discard;
    while (count > 0) {
        const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(count, discard.size()));
        if (pull(source, discard.data(), step) != step) return shortfall(source);
        count -= step;
    }
    return ReadResult::Complete;
}
