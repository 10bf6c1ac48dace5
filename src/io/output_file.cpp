#include "io/output_file.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define BASCONST_PROCESS_FILES 1
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#endif

namespace fs = std::filesystem;

ByteSink standard_output_sink() {
#ifdef _WIN32
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return [](std::string_view bytes) {
        return bytes.empty() ||
               (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0);
    };
}

ByteSink file_sink(std::FILE* file) {
    return [file](std::string_view bytes) {
        // An empty block may have no address, which fwrite must not be given.
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    };
}

namespace {

// What the name of an output leads to, once links are followed.
enum class Found {
    Nothing,     // no file yet: one is created
    File,        // a regular file, to be replaced
    Folder,      // a folder: the rename over it fails
    Device,      // a device, FIFO or socket, written into directly
    SystemLink,  // a link the system makes for an open file, written through
    Failed,      // the folder cannot be opened, or the links go round
};

// Whether the last element of `path` names a file rather than a folder
// ("dir/", ".", "..").
bool names_a_file(const fs::path& path) {
    const fs::path name = path.filename();
    return !name.empty() && name != "." && name != "..";
}

// A short name of its own: the target's name may be long, and the temporary
// name must fit wherever the target does.
fs::path temporary_name(std::mt19937_64& generator) {
    static const char digits[] = "0123456789abcdef";
    const std::uint64_t salt = generator();
    std::string name = ".basconst-";
    for (int shift = 44; shift >= 0; shift -= 4) name += digits[(salt >> shift) & 0xf];
    name += ".tmp";
    return name;
}

std::mt19937_64 seeded_generator() {
    std::random_device entropy;
    return std::mt19937_64((std::uint64_t{entropy()} << 32) ^ entropy());
}

}  // namespace

// --- The platforms' file operations, on names within the output's folder --------

#ifdef _WIN32

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using HandlePtr = std::unique_ptr<void, HandleCloser>;

// The file `path` leads to, opened for its attributes only, shared with
// every other opener; none when it cannot be opened.
HandlePtr open_for_attributes(const fs::path& path) {
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return HandlePtr(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// The path of the open file with every link resolved, in the long form;
// empty when Windows cannot tell.
fs::path final_path(HANDLE handle) {
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    const DWORD length = GetFinalPathNameByHandleW(handle, nullptr, 0, flags);
    if (length == 0) return {};
    std::wstring path(length, L'\0');
    const DWORD written = GetFinalPathNameByHandleW(handle, path.data(), length, flags);
    if (written == 0 || written >= length) return {};
    path.resize(written);
    return path;
}

}  // namespace

// Windows has no folder descriptors: the folder is a path, in the long form
// (path_from_name) when it is long.
struct OutputPlace {
    fs::path folder;
    fs::path name;
    fs::path temporary;  // empty when the output is written directly
    fs::path previous;   // the replaced file, while several outputs are committed
    bool direct = false;

    fs::path in_folder(const fs::path& file) const { return folder.empty() ? file : folder / file; }
};

namespace {

struct Existing {
    bool read_only = false;
};

Found locate(const fs::path& target, OutputPlace& place, Existing& existing) {
    if (!names_a_file(target)) return Found::Failed;
    place.folder = target.parent_path();
    place.name = target.filename();
    const HandlePtr handle = open_for_attributes(target);
    if (!handle) return Found::Nothing;  // or a folder that is missing, where creating fails
    const DWORD type = GetFileType(handle.get());
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return Found::Device;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle.get(), &information)) return Found::Failed;
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Found::Folder;
    existing.read_only = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    // A link (the name itself a reparse point) is followed: its file is
    // replaced, in its own folder.
    const DWORD own_attributes = GetFileAttributesW(target.c_str());
    if (own_attributes != INVALID_FILE_ATTRIBUTES && (own_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (const fs::path final = final_path(handle.get()); names_a_file(final)) {
            place.folder = final.parent_path();
            place.name = final.filename();
        }
    }
    return Found::File;
}

bool may_replace(const OutputPlace&, const Existing& existing) {
    return !existing.read_only;
}

FilePtr open_directly(const OutputPlace& place, Found) {
    return open_file(place.in_folder(place.name), "wb");
}

FilePtr create_exclusively(const OutputPlace& place, const fs::path& name, const Existing*) {
    return open_file(place.in_folder(name), "wbx");
}

bool rename_within(const OutputPlace& place, const fs::path& from, const fs::path& to) {
    return MoveFileExW(place.in_folder(from).c_str(), place.in_folder(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void remove_within(const OutputPlace& place, const fs::path& name) {
    DeleteFileW(place.in_folder(name).c_str());
}

bool is_folder_within(const OutputPlace& place, const fs::path& name) {
    const DWORD attributes = GetFileAttributesW(place.in_folder(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

enum class Kept { Linked, Moved, NothingThere, Failed };

// Windows has hard links only on some file systems: the file is moved aside.
Kept keep_aside(const OutputPlace& place, const fs::path& name, const fs::path& keep_as) {
    if (MoveFileExW(place.in_folder(name).c_str(), place.in_folder(keep_as).c_str(), 0)) return Kept::Moved;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? Kept::NothingThere : Kept::Failed;
}

}  // namespace

std::optional<FileIdentity> file_identity(const fs::path& path) {
    const HandlePtr handle = open_for_attributes(path);
    BY_HANDLE_FILE_INFORMATION information;
    if (!handle || !GetFileInformationByHandle(handle.get(), &information)) return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber,
                        std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

namespace {

bool may_write_existing(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
           (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

#else

// The folder is held open, so that every name in it stays short whatever the
// folder's path (a temporary name may pass the system's path limit where the
// output's name does not), and the folder cannot be moved under the run.
struct OutputPlace {
    int folder = -1;
    fs::path name;
    fs::path temporary;  // empty when the output is written directly
    fs::path previous;   // the replaced file, while several outputs are committed
    bool direct = false;

    OutputPlace() = default;
    OutputPlace(const OutputPlace&) = delete;
    OutputPlace& operator=(const OutputPlace&) = delete;
    ~OutputPlace() {
        if (folder >= 0) close(folder);
    }
};

namespace {

// A folder is opened only to name files in it, which needs no permission to
// read it.
#if defined(O_PATH)
constexpr int folder_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Opens the folder `folder`, relative to the open folder `at`.
int open_folder(int at, const fs::path& folder) {
    return openat(at, folder.empty() ? "." : folder.c_str(), folder_flags);
}

// Whether the open folder is one of the system's process files (/proc), whose
// links stand for open files rather than for names.
bool is_process_files(int folder) {
#ifdef BASCONST_PROCESS_FILES
    struct statfs information;
    return fstatfs(folder, &information) == 0 && information.f_type == PROC_SUPER_MAGIC;
#else
    (void)folder;
    return false;
#endif
}

bool read_link(int folder, const fs::path& name, std::string& link) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t got = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (got < 0) return false;
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            link = std::move(buffer);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

using Existing = struct stat;

// Follows `target` through its links to the file they lead to, as opening it
// would, holding the last folder open. The system follows at most 40 links.
Found locate(const fs::path& target, OutputPlace& place, Existing& existing) {
    if (!names_a_file(target)) return Found::Failed;
    place.folder = open_folder(AT_FDCWD, target.parent_path());
    place.name = target.filename();
    if (place.folder < 0) return Found::Failed;
    for (int links = 0;; ++links) {
        if (fstatat(place.folder, place.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT ? Found::Nothing : Found::Failed;
        }
        if (S_ISREG(existing.st_mode)) return Found::File;
        if (S_ISDIR(existing.st_mode)) return Found::Folder;
        if (!S_ISLNK(existing.st_mode)) return Found::Device;
        if (is_process_files(place.folder)) return Found::SystemLink;
        std::string link;
        if (links == 40 || !read_link(place.folder, place.name, link)) return Found::Failed;
        const fs::path next(link);
        if (!names_a_file(next)) return Found::Failed;
        const int folder = open_folder(place.folder, next.parent_path());
        if (folder < 0) return Found::Failed;
        close(place.folder);
        place.folder = folder;
        place.name = next.filename();
    }
}

// The system's own answer, with the effective ids: root may write any file,
// as cp and the shell's redirection may. Any other failure (a read-only
// file system) is left to the creation of the temporary file.
bool may_write_at(int folder, const fs::path& name) {
    return faccessat(folder, name.c_str(), W_OK, AT_EACCESS) == 0 || (errno != EACCES && errno != EPERM);
}

bool may_replace(const OutputPlace& place, const Existing&) {
    return may_write_at(place.folder, place.name);
}

FilePtr stream_of(int descriptor) {
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) close(descriptor);
    return FilePtr(file);
}

// Opens a device or a link for an open file to write into it. A regular
// file reached through such a link is emptied first, as the shell's `>`
// does; one that stands where a device stood a moment ago is not written
// directly (null, and errno 0, so that the caller replaces it).
FilePtr open_directly(const OutputPlace& place, Found found) {
    const int descriptor = openat(place.folder, place.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    struct stat opened;
    const bool regular = fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode);
    if (regular && (found != Found::SystemLink || ftruncate(descriptor, 0) != 0)) {
        close(descriptor);
        errno = 0;
        return nullptr;
    }
    return stream_of(descriptor);
}

// Gives the temporary file the replaced file's mode, and its owner and group
// where the user may set them (root may; others may give a group they belong
// to). The set-user and set-group bits go with an owner or group not kept.
void keep_protection(int descriptor, const Existing& old) {
    mode_t mode = old.st_mode & 07777;
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_ISUID);
        if (fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0) mode &= ~static_cast<mode_t>(S_ISGID);
    }
    if (fchmod(descriptor, mode) != 0) {
        // The file keeps the mode it was made with, 0600: closed to others.
    }
}

// Creates `name` in the folder, failing if it exists; with `old`, with the
// replaced file's protection, else as any new file (0666 less the umask).
FilePtr create_exclusively(const OutputPlace& place, const fs::path& name, const Existing* old) {
    const int descriptor = openat(place.folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                                  old != nullptr ? 0600 : 0666);
    if (descriptor < 0) return nullptr;
    if (old != nullptr) keep_protection(descriptor, *old);
    FilePtr file = stream_of(descriptor);
    if (!file) unlinkat(place.folder, name.c_str(), 0);
    return file;
}

bool rename_within(const OutputPlace& place, const fs::path& from, const fs::path& to) {
    return renameat(place.folder, from.c_str(), place.folder, to.c_str()) == 0;
}

void remove_within(const OutputPlace& place, const fs::path& name) {
    unlinkat(place.folder, name.c_str(), 0);
}

bool is_folder_within(const OutputPlace& place, const fs::path& name) {
    struct stat information;
    return fstatat(place.folder, name.c_str(), &information, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(information.st_mode);
}

enum class Kept { Linked, Moved, NothingThere, Failed };

// The file stays where it is under a second name, a hard link; on a file
// system without hard links it is moved aside.
Kept keep_aside(const OutputPlace& place, const fs::path& name, const fs::path& keep_as) {
    if (linkat(place.folder, name.c_str(), place.folder, keep_as.c_str(), 0) == 0) return Kept::Linked;
    if (errno == ENOENT) return Kept::NothingThere;
    if (rename_within(place, name, keep_as)) return Kept::Moved;
    return errno == ENOENT ? Kept::NothingThere : Kept::Failed;
}

bool may_write_existing(const fs::path& path) {
    return may_write_at(AT_FDCWD, path);
}

}  // namespace

std::optional<FileIdentity> file_identity(const fs::path& path) {
    struct stat information;
    if (stat(path.c_str(), &information) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(information.st_dev), static_cast<std::uint64_t>(information.st_ino)};
}

#endif

// --- Which file a name leads to -------------------------------------------------

namespace {

// A path to compare with another that names no file yet.
fs::path::string_type comparable_name(const fs::path& name) {
    fs::path::string_type text = name.native();
#ifdef _WIN32
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; });
#endif
    return text;
}

fs::path folder_of(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

}  // namespace

OutputKey output_key(const fs::path& output) {
    if (const std::optional<FileIdentity> file = file_identity(output)) {
        return OutputKey{OutputKey::Kind::File, *file, {}};
    }
    if (const std::optional<FileIdentity> folder = file_identity(folder_of(output))) {
        return OutputKey{OutputKey::Kind::NameInFolder, *folder, comparable_name(output.filename())};
    }
    std::error_code error;
    return OutputKey{OutputKey::Kind::Path, {}, comparable_name(fs::absolute(output, error).lexically_normal())};
}

OutputCheck check_output(const fs::path& output, const fs::path& input) {
    std::error_code error;
    if (!names_a_file(output) || fs::is_directory(output, error)) return OutputCheck::Folder;
    const std::optional<FileIdentity> existing = file_identity(output);
    if (!existing) return OutputCheck::Writable;
    // Writing into a device does not destroy it, even when it is also read.
    if (existing == file_identity(input) && fs::is_regular_file(output, error)) return OutputCheck::TheInput;
    if (!may_write_existing(output)) return OutputCheck::NotWritable;
    return fs::is_regular_file(output, error) ? OutputCheck::Writable : OutputCheck::Device;
}

// --- Writing an output ----------------------------------------------------------

ReplacingFile::ReplacingFile() = default;

ReplacingFile::~ReplacingFile() {
    file.reset();
    if (place && !place->temporary.empty() && !place->direct) remove_within(*place, place->temporary);
    if (place && !place->previous.empty()) remove_within(*place, place->previous);
}

bool replacing_file_open(ReplacingFile& output, const fs::path& target) {
    output.target = target;
    output.write_failed = false;
    output.finished = false;
    output.file.reset();
    output.place = std::make_unique<OutputPlace>();
    OutputPlace& place = *output.place;
    Existing existing{};
    const Found found = locate(target, place, existing);
    if (found == Found::Failed) return false;
    if (found == Found::Device || found == Found::SystemLink) {
        output.file = open_directly(place, found);
        if (output.file) {
            place.direct = true;
            std::setvbuf(output.file.get(), nullptr, _IONBF, 0);
            return true;
        }
        if (errno != 0) return false;
        // A regular file stands there now: it is replaced as any other.
    }
    if (found == Found::File && !may_replace(place, existing)) return false;
    std::mt19937_64 generator = seeded_generator();
    for (int attempt = 0; attempt < 64; ++attempt) {
        place.temporary = temporary_name(generator);
        errno = 0;
        output.file = create_exclusively(place, place.temporary, found == Found::File ? &existing : nullptr);
        if (output.file) {
            // Output arrives in large blocks already; a second buffer only copies.
            std::setvbuf(output.file.get(), nullptr, _IONBF, 0);
            return true;
        }
        if (errno != EEXIST) break;
    }
    place.temporary.clear();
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

bool replacing_file_finish(ReplacingFile& output) {
    if (!output.file) return output.finished;
    bool ok = !output.write_failed && std::fflush(output.file.get()) == 0 && std::ferror(output.file.get()) == 0;
    ok = std::fclose(output.file.release()) == 0 && ok;
    if (!ok) {
        if (!output.place->direct) remove_within(*output.place, output.place->temporary);
        output.place->temporary.clear();
        return false;
    }
    output.finished = true;
    return true;
}

namespace {

// Renames the finished temporary file over the target. With `keep`, the
// replaced file is kept under a temporary name first, for take_back.
bool put_in_place(ReplacingFile& output, bool keep, std::mt19937_64& generator) {
    OutputPlace& place = *output.place;
    if (place.direct) {
        output.finished = false;
        return true;
    }
    Kept kept = Kept::NothingThere;
    if (keep) {
        place.previous = temporary_name(generator);
        kept = keep_aside(place, place.name, place.previous);
        if (kept == Kept::NothingThere) place.previous.clear();
        if (kept == Kept::Failed) {
            place.previous.clear();
            return false;
        }
    }
    if (!rename_within(place, place.temporary, place.name)) {
        if (kept == Kept::Moved && rename_within(place, place.previous, place.name)) place.previous.clear();
        return false;
    }
    place.temporary.clear();
    output.finished = false;
    return true;
}

// Puts back what put_in_place replaced: the kept file, or no file at all.
// Should the kept file not go back, it stays under its temporary name rather
// than being lost.
void take_back(ReplacingFile& output) {
    OutputPlace& place = *output.place;
    if (place.direct) return;
    if (place.previous.empty()) {
        remove_within(place, place.name);
    } else {
        rename_within(place, place.previous, place.name);
        place.previous.clear();
    }
}

// Removes the temporary file of an output that will not be put in place.
void discard(ReplacingFile& output) {
    output.file.reset();
    output.finished = false;
    if (!output.place || output.place->direct || output.place->temporary.empty()) return;
    remove_within(*output.place, output.place->temporary);
    output.place->temporary.clear();
}

}  // namespace

bool replacing_files_commit(std::span<ReplacingFile* const> outputs) {
    bool ready = true;
    for (ReplacingFile* output : outputs) {
        const bool finished = output->place && replacing_file_finish(*output);
        output->write_failed = output->write_failed || !finished;
        ready = ready && finished;
    }
    // A folder where an output goes fails them all before any is replaced.
    for (ReplacingFile* output : outputs) {
        if (!ready) break;
        ready = output->place->direct || !is_folder_within(*output->place, output->place->name);
        output->write_failed = !ready;
    }
    if (!ready) {
        for (ReplacingFile* output : outputs) discard(*output);
        return false;
    }
    std::size_t replacing = 0;
    for (const ReplacingFile* output : outputs) replacing += output->place->direct ? 0 : 1;
    std::mt19937_64 generator = seeded_generator();
    std::size_t done = 0;
    while (done < outputs.size() && put_in_place(*outputs[done], replacing > 1, generator)) ++done;
    if (done < outputs.size()) {
        outputs[done]->write_failed = true;
        while (done > 0) take_back(*outputs[--done]);
        for (ReplacingFile* output : outputs) discard(*output);
        return false;
    }
    // Every one is in place: the replaced files go.
    for (ReplacingFile* output : outputs) {
        OutputPlace& place = *output->place;
        if (!place.previous.empty()) remove_within(place, place.previous);
        place.previous.clear();
    }
    return true;
}

bool replacing_file_commit(ReplacingFile& output) {
    ReplacingFile* const outputs[] = {&output};
    return replacing_files_commit(outputs);
}

bool write_file_with(const fs::path& path, const std::function<bool(const ByteSink&)>& write) {
    ReplacingFile output;
    if (!replacing_file_open(output, path)) return false;
    return write(replacing_file_sink(output)) && replacing_file_commit(output);
}

bool write_file_bytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    return write_file_with(path, [bytes](const ByteSink& sink) {
        return sink(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    });
}
