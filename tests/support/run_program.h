// Running the built basconst as a user would: in a folder of the test's, with
// its standard output and standard error captured.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

struct RunResult {
    int status = -1;     // exit status, or -1 when the program did not exit normally
    std::string output;  // standard output
    std::string errors;  // standard error
    // The most memory the program had resident at once, in bytes (the peak
    // working set on Windows).
    std::uint64_t peak_memory = 0;
};

struct RunOptions {
    std::uint64_t file_size_limit = 0;  // RLIMIT_FSIZE in bytes when nonzero, SIGXFSZ at its default
    // Every open that would create a file fails with EROFS, as on a read-only
    // file system, even for root; existing files still open for reading.
    bool refuse_file_creation = false;
    // RLIMIT_AS in bytes when nonzero: an allocation past it fails, as on a
    // machine out of memory.
    std::uint64_t address_space_limit = 0;
    // Standard output goes to this file (a device such as /dev/full) instead
    // of being captured.
    std::filesystem::path standard_output{};
    // Run as user and group nobody (65534), whom permissions stop, when the
    // tests run as root; as the tests' own user otherwise. POSIX only.
    bool as_another_user = false;
};

// Whether run_basconst can limit the file size (Windows has no such limit).
#ifdef _WIN32
inline constexpr bool file_size_limit_supported = false;
#else
inline constexpr bool file_size_limit_supported = true;
#endif

// Whether run_basconst can limit the address space: not on Windows, and not
// under AddressSanitizer, whose shadow memory alone passes any such limit.
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_space_limit_supported = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool address_space_limit_supported = false;
#else
inline constexpr bool address_space_limit_supported = true;
#endif
#else
inline constexpr bool address_space_limit_supported = true;
#endif

// Whether run_basconst can arrange refuse_file_creation on this platform.
bool can_refuse_file_creation();

// Runs the built basconst with `arguments` (UTF-8 on Windows) in folder `cwd`.
RunResult run_basconst(const std::vector<std::string>& arguments, const std::filesystem::path& cwd,
                       const RunOptions& options = {});

}  // namespace test
