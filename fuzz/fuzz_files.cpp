// The file layer with real files: arbitrary bytes written to a file in a
// temporary folder, then read back through the font job's reading, through
// bounded reads, and written again through the replacing file.
//
// The first bytes of the input choose the read counts, the write chunk sizes
// and whether a write is committed; the rest is the file's content. Besides
// the sanitizers' own findings, a result that breaks one of these rules is a
// finding:
// - the font job reading the file packs what packing the bytes in memory
//   packs, with the same result;
// - two consecutive bounded reads, from a file of known and of unknown
//   length, give exactly the file's first bytes after what the buffer
//   already held, or are short, adding nothing, when the file ends first;
// - a replacing file that is committed holds exactly the bytes written, one
//   that is abandoned leaves the earlier target as it was, a whole file
//   written at once holds its bytes, and no write leaves any other file in
//   the folder.
//
// The folder is the process's own and goes when the process ends.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "jobs/classic_font_job.h"
#include "fuzz_check.h"
#include "io/file_io.h"
#include "io/output_file.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t parameter_bytes = 6;

// The folder the files live in, one per process, removed when the process
// ends (a run that stops at a finding leaves it, with the file that failed).
struct Folder {
    fs::path path = fs::temp_directory_path() / ("basconst-fuzz-files-" + std::to_string(getpid()));
    Folder() { fs::create_directories(path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& folder() {
    static const Folder made;
    return made.path;
}

// The target's own reading and writing of whole files: stdio without a
// buffer, where the streams of <fstream> would allocate one for each file.
std::string contents(const fs::path& path) {
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    std::setvbuf(file, nullptr, _IONBF, 0);
    char block[4096];
    for (std::size_t got = 0; (got = std::fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, got);
    std::fclose(file);
    return bytes;
}

bool write_whole(const fs::path& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::setvbuf(file, nullptr, _IONBF, 0);
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::size_t entries(const fs::path& path) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
}

void check_font_reading(const fs::path& input, std::span<const std::uint8_t> content) {
    PackedFont from_file;
    PackedFont from_memory;
    const JobResult file_result = read_font(input, from_file);
    const JobResult memory_result = packing_result(pack_font(content, from_memory));
    fuzz_check(file_result == memory_result, "reading the file gives the result of the bytes in memory");
    fuzz_check(from_file.glyphs == from_memory.glyphs, "reading the file packs what the bytes in memory pack");
}

void check_bounded_reads(const fs::path& input, std::span<const std::uint8_t> content, const std::uint8_t* p) {
    const std::uint64_t counts[] = {p[0] * 7u, p[1] == 255 ? content.size() : p[1] * 13u};
    const FilePtr file = open_file(input, "rb");
    fuzz_check(file != nullptr, "the input opens");
    for (const bool length_known : {true, false}) {
        std::rewind(file.get());
        ByteSource source = file_source(file.get());
        fuzz_check(source.remaining == content.size(), "a file's length is known");
        if (!length_known) source.remaining.reset();  // as a pipe
        ByteBuffer bytes(p[3] % 4, 0xAA);             // bytes already in the buffer stay in front
        const std::size_t held = bytes.size();
        std::size_t read = 0;
        for (const std::uint64_t count : counts) {
            const ReadResult result = read_bytes(source, bytes, count);
            if (read + count <= content.size()) {
                fuzz_check(result == ReadResult::Complete, "a read the file can supply is complete");
                read += static_cast<std::size_t>(count);
            } else {
                fuzz_check(result == ReadResult::Short, "a read past the end is short");
                if (!length_known) break;  // a pipe's bytes are gone once read
            }
            fuzz_check(bytes.size() == held + read &&
                           std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(held), bytes.end(), content.begin()),
                       "bounded reads give the file's bytes in order, and nothing on a short read");
        }
    }
}

// Each write is cut into chunks, at most 16 of them: the sink writes through
// unbuffered, so every chunk costs a system call.
void write_in_chunks(const ByteSink& sink, std::span<const std::uint8_t> content, std::uint8_t choice) {
    const std::size_t chunk = std::max<std::size_t>(1 + choice % 97, (content.size() + 15) / 16);
    for (std::size_t at = 0; at < content.size(); at += chunk) {
        const std::size_t count = std::min(chunk, content.size() - at);
        fuzz_check(sink(std::string_view(reinterpret_cast<const char*>(content.data() + at), count)),
                   "every chunk is written");
    }
}

void check_replacing_file(std::span<const std::uint8_t> content, const std::uint8_t* p) {
    const fs::path target = folder() / "out.bas";
    const bool earlier = (p[4] & 1) != 0;
    const bool commit = (p[4] & 2) != 0;
    if (earlier) fuzz_check(write_whole(target, "earlier"), "the earlier target is written");
    {
        ReplacingFile output;
        fuzz_check(replacing_file_open(output, target), "the temporary file is created");
        write_in_chunks(replacing_file_sink(output), content, p[5]);
        if (commit) fuzz_check(replacing_file_commit(output), "the commit succeeds");
    }
    const std::string expected = commit ? std::string(content.begin(), content.end()) : earlier ? "earlier" : "";
    fuzz_check(!commit && !earlier ? !fs::exists(target) : contents(target) == expected,
               "the target is the new bytes when committed and the earlier ones otherwise");
    fs::remove(target);

    fuzz_check(write_file_bytes(target, content) && contents(target) == std::string(content.begin(), content.end()),
               "a whole file written at once reads back");
    // The input and the target, and no temporary file of either write.
    fuzz_check(entries(folder()) == 2, "no other file is left in the folder");
    fs::remove(target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < parameter_bytes) return 0;
    const std::span<const std::uint8_t> content(data + parameter_bytes, size - parameter_bytes);
    const fs::path input = folder() / "input.bff";
    fuzz_check(write_whole(input, std::string_view(reinterpret_cast<const char*>(content.data()), content.size())),
               "the input is written");
    check_font_reading(input, content);
    check_bounded_reads(input, content, data);
    check_replacing_file(content, data);
    fs::remove(input);
    return 0;
}
