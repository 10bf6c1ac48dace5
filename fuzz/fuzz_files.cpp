// The file layer with real files: arbitrary bytes written to a file in a
// temporary folder, then read back through the font job's reading, through
// bounded reads, and written again through the replacing file.
//
// The first bytes of the input choose the read limits, the write chunk sizes
// and whether a write is committed; the rest is the file's content. Besides
// the sanitizers' own findings, a result that breaks one of these rules is a
// finding:
// - the font job reading the file packs what packing the bytes in memory
//   packs, with the same result;
// - two consecutive bounded reads give exactly the file's first bytes, up to
//   each limit, after what the buffer already held;
// - a replacing file that is committed holds exactly the bytes written, one
//   that is abandoned leaves the earlier target as it was, and neither leaves
//   any other file in the folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "font/font_job.h"
#include "fuzz_check.h"
#include "io/file_io.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t parameter_bytes = 6;

const fs::path& folder() {
    static const fs::path path = [] {
        fs::path made = fs::temp_directory_path() / ("basconst-fuzz-files-" + std::to_string(getpid()));
        fs::create_directories(made);
        return made;
    }();
    return path;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t entries(const fs::path& path) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
}

void check_font_reading(const fs::path& input, std::span<const std::uint8_t> content) {
    PackedFont from_file;
    PackedFont from_memory;
    const JobResult file_result = read_font(input, from_file);
    const JobResult memory_result = pack_font(content, from_memory);
    fuzz_check(file_result == memory_result, "reading the file gives the result of the bytes in memory");
    fuzz_check(from_file.glyphs == from_memory.glyphs, "reading the file packs what the bytes in memory pack");
}

void check_bounded_reads(const fs::path& input, std::span<const std::uint8_t> content, const std::uint8_t* p) {
    const std::uint64_t first_limit = p[0] * 7u;
    const std::uint64_t second_limit = p[1] == 255 ? UINT64_MAX : p[1] * 13u;
    // The size a caller expects: the file's own, or a guess.
    const std::uint64_t expected = p[2] == 255 ? content.size() : p[2] * 5u;
    const FilePtr file = open_file(input, "rb");
    fuzz_check(file != nullptr, "the input opens");
    ByteBuffer bytes(p[3] % 4, 0xAA);  // bytes already in the buffer stay in front
    const std::size_t held = bytes.size();
    fuzz_check(read_file_bytes(file.get(), bytes, first_limit, expected) == read_file_ok, "the first read works");
    const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(first_limit, content.size()));
    fuzz_check(bytes.size() == held + first, "the first read stops at its limit or the end");
    fuzz_check(read_file_bytes(file.get(), bytes, second_limit, expected) == read_file_ok, "the second read works");
    const std::size_t second = static_cast<std::size_t>(std::min<std::uint64_t>(second_limit, content.size() - first));
    fuzz_check(bytes.size() == held + first + second, "the second read goes on from the first");
    fuzz_check(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(held), bytes.end(), content.begin()),
               "bounded reads give the file's bytes in order");
}

void check_replacing_file(std::span<const std::uint8_t> content, const std::uint8_t* p) {
    const fs::path target = folder() / "out.bas";
    const bool earlier = (p[4] & 1) != 0;
    const bool commit = (p[4] & 2) != 0;
    if (earlier) std::ofstream(target, std::ios::binary) << "earlier";
    const std::size_t before = entries(folder());
    {
        ReplacingFile output;
        fuzz_check(replacing_file_open(output, target), "the temporary file is created");
        const ByteSink sink = replacing_file_sink(output);
        const std::size_t chunk = 1 + p[5] % 97;
        for (std::size_t at = 0; at < content.size(); at += chunk) {
            const std::size_t count = std::min(chunk, content.size() - at);
            fuzz_check(sink(std::string_view(reinterpret_cast<const char*>(content.data() + at), count)),
                       "every chunk is written");
        }
        if (commit) fuzz_check(replacing_file_commit(output), "the commit succeeds");
    }
    const std::string expected = commit ? std::string(content.begin(), content.end()) : earlier ? "earlier" : "";
    fuzz_check(!commit && !earlier ? !fs::exists(target) : contents(target) == expected,
               "the target is the new bytes when committed and the earlier ones otherwise");
    fuzz_check(entries(folder()) == before + (commit && !earlier ? 1 : 0), "no other file is left in the folder");
    fs::remove(target);

    fuzz_check(write_file_bytes(target, content) && contents(target) == std::string(content.begin(), content.end()),
               "a whole file written at once reads back");
    fs::remove(target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < parameter_bytes) return 0;
    const std::span<const std::uint8_t> content(data + parameter_bytes, size - parameter_bytes);
    const fs::path input = folder() / "input.bff";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        fuzz_check(out.good(), "the input is written");
    }
    check_font_reading(input, content);
    check_bounded_reads(input, content, data);
    check_replacing_file(content, data);
    fs::remove(input);
    return 0;
}
