// Where outputs go and how they are written: a table or a PNG appears complete
// or not at all, through a temporary file beside the file it replaces, which
// keeps the replaced file's mode (and, where allowed, owner and group).
//
// What the name of an output may lead to:
// - a symbolic link is followed, and the file it points to replaced (the
//   temporary file goes beside that file), as opening the name for writing
//   would do;
// - a device, a FIFO or a socket (or a link to one) is written into
//   directly, as cp and compilers do: all or nothing cannot apply there, but
//   a failed write is still reported;
// - a link the system makes for an open file (/dev/stdout, /dev/fd/N,
//   /proc/self/fd/N) is written through, as the shell's redirection does;
// - an existing file the user may not write is refused, as cp and the shell
//   refuse it. Root may write any file, as with cp: the check is the system's
//   own (faccessat with the effective ids).
// Replacing breaks hard links: the other names keep the old contents.
#pragma once

#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "io/byte_sink.h"
#include "io/file_io.h"

// A sink that writes to `file` and remembers nothing: the caller checks the
// stream's close.
ByteSink file_sink(std::FILE* file);

// A sink that writes to standard output, byte for byte on every platform
// (binary mode on Windows).
ByteSink standard_output_sink();

// --- Which file a name leads to -----------------------------------------------

// A file's identity, whatever name it is reached by: device and inode on
// POSIX, volume serial number and file index on Windows.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the file `path` leads to, links followed; none when there
// is no such file.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// What two outputs share when they are one file: the file's identity where it
// exists; else the identity of its folder and its name; else, with no folder
// either, the path made absolute and normal. Names compare as they are (on
// Windows, whose names ignore case, ASCII letters in either case alike).
struct OutputKey {
    enum class Kind { File, NameInFolder, Path } kind = Kind::Path;
    FileIdentity identity;
    std::filesystem::path::string_type name;
    // Spelled out rather than defaulted: the page's C++ library has no
    // three-way comparison of strings.
    friend bool operator<(const OutputKey& a, const OutputKey& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        if (a.identity != b.identity) return a.identity < b.identity;
        return a.name < b.name;
    }
};

OutputKey output_key(const std::filesystem::path& output);

// What stands where an output is to go, checked before any input is read.
enum class OutputCheck {
    Writable,     // nothing yet, or a file that may be replaced
    Device,       // a device, FIFO or socket, to write into
    Folder,       // a folder, or a name that ends in a separator
    NotWritable,  // an existing file or device the user may not write
    TheInput,     // the input itself
};

OutputCheck check_output(const std::filesystem::path& output, const std::filesystem::path& input);

// --- Writing an output ----------------------------------------------------------

// Where an output goes, links followed (output_file.cpp): the folder, held
// open on POSIX so that every name in it is short whatever the folder's path,
// and the names of the output and its temporary file there.
struct OutputPlace;

// An output file written under a temporary name in the target's folder and
// renamed over the target only when complete. Until then an existing target
// is untouched, and an output that is never committed leaves no file behind.
// A device, FIFO or socket is written directly instead.
struct ReplacingFile {
    std::filesystem::path target;
    std::unique_ptr<OutputPlace> place;
    FilePtr file;
    bool write_failed = false;
    bool finished = false;  // written and closed, not yet in place

    ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();
};

// Opens the output for `target`: a temporary file beside the file the name
// leads to, or the device itself. False when no file can be created there, or
// when an existing file there may not be written by the user.
bool replacing_file_open(ReplacingFile& output, const std::filesystem::path& target);

// A sink that writes to the temporary file (or the device).
ByteSink replacing_file_sink(ReplacingFile& output);

// Closes the temporary file, complete but not yet in place, so that several
// outputs of one job can all be written before any of them replaces its
// target. False when any write or the close failed; the temporary file is
// then removed.
bool replacing_file_finish(ReplacingFile& output);

// Finishes the temporary file if it is still open and renames it over the
// target. False when any write, the close or the rename failed; the temporary
// file is then removed.
bool replacing_file_commit(ReplacingFile& output);

// Commits several outputs of one job, all or none: every one is finished and
// its target checked (not a folder) before any is replaced, and each replaced
// file is kept under a temporary name until all are in place, so that it is
// put back when a later one cannot be. Outputs written directly into a
// device are only closed, and cannot be taken back. On failure, the output
// that failed has `write_failed` set.
bool replacing_files_commit(std::span<ReplacingFile* const> outputs);

// Writes the file at `path` through a ReplacingFile, all or nothing: `write`
// sends the bytes to the sink it is given and says whether it succeeded. For
// the tools that make sample, benchmark and test inputs.
bool write_file_with(const std::filesystem::path& path, const std::function<bool(const ByteSink&)>& write);
bool write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
