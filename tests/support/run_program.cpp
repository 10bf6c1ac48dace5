/*
 * Runs the built basconst as a child process in a given folder and returns its exit status,
 * captured standard output and error, and peak memory. Output goes to files beside that folder,
 * named after it, which are read back and deleted once the child ends. On Windows the child starts
 * with CreateProcessW and inherited file handles, and each RunOptions setting that runner cannot
 * honour is refused first with std::logic_error. Elsewhere the child is forked, sets up its
 * output, limits, user and seccomp filter as asked, then execs the program; a setup failure ends
 * it with status 127.
 */
#include "run_program.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "fixtures.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "io/utf16.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#if defined(__linux__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace test {

#ifdef _WIN32

namespace {

// Lets a HANDLE live in a unique_ptr, so it is closed when it leaves scope.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using HandlePtr = std::unique_ptr<void, HandleCloser>;

// Converts through UTF-16, whose code units fit wchar_t on Windows, to get the wide strings that
// the W functions take.
std::wstring wide(const std::string& utf8) {
    const std::u16string text = utf16_from_utf8(utf8);
    return std::wstring(text.begin(), text.end());
}

// One argument as the C runtime's command-line parser reads it back: quoted
// when it is empty or holds a blank, a tab or a quote; backslashes are doubled
// only before a quote. Wildcards stay as they are, unquoted, as a user types them.
std::wstring quoted(const std::wstring& argument) {
    // A non-empty argument with no blank, tab, newline, vertical tab or quote passes through
    // unchanged.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Held-back backslashes are written once each before an ordinary character, but doubled
        // plus one before a quote, so the quote itself comes out escaped.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        out.push_back(c);
        backslashes = 0;
    }
    out.append(2 * backslashes, L'\\');
    out.push_back(L'"');
    return out;
}

}  // namespace

RunResult run_basconst(const std::vector<std::string>& arguments, const std::filesystem::path& cwd,
                       const RunOptions& options) {
    // Options that only the POSIX runner supports are refused before anything is created.
    if (options.file_size_limit != 0) throw std::logic_error("Windows has no file size limit");
    if (!options.standard_output.empty() || options.as_another_user) {
        throw std::logic_error("the Windows runner captures standard output as the same user");
    }
    if (options.refuse_file_creation) throw std::logic_error("Windows cannot refuse file creation here");
    if (options.address_space_limit != 0) throw std::logic_error("Windows has no address space limit");
    // The captured files sit in cwd's parent and are named after cwd: for C:\t\case1 they are
    // C:\t\case1.stdout and C:\t\case1.stderr.
    const std::filesystem::path captured = cwd.parent_path() / (cwd.filename().wstring() + L".stdout");
    const std::filesystem::path captured_errors = cwd.parent_path() / (cwd.filename().wstring() + L".stderr");
    const std::filesystem::path program = std::filesystem::absolute(BASCONST_EXE).make_preferred();
    // The program path is quoted as well, since it is the first word of the command line that the
    // child parses.
    std::wstring command_line = quoted(program.wstring());
    for (const auto& argument : arguments) command_line += L" " + quoted(wide(argument));

    RunResult result;
    {
        // Standard output and error go to files that the child inherits.
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        // The handles are inheritable so the child receives them, and other handles may read or
        // delete the files while these are open.
        const auto create = [&inherited](const std::filesystem::path& path) {
            HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path.string());
            return HandlePtr(handle);
        };
        const HandlePtr out = create(captured);
        const HandlePtr errors = create(captured_errors);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out.get();
        startup.hStdError = errors.get();
        PROCESS_INFORMATION process{};
        // bInheritHandles TRUE passes the two handles in startup to the child; DETACHED_PROCESS
        // starts it without a console.
        if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                            cwd.c_str(), &startup, &process)) {
            throw std::runtime_error("cannot start " + program.string());
        }
        const HandlePtr child(process.hProcess);
        // Only the process handle is kept, for the wait, the exit code and the memory counters.
        CloseHandle(process.hThread);
        DWORD exit_code = 0;
        if (WaitForSingleObject(child.get(), INFINITE) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(child.get(), &exit_code)) {
            throw std::runtime_error("cannot wait for " + program.string());
        }
        // A crash ends with an NTSTATUS code, far above any exit status.
        result.status = exit_code <= 255 ? static_cast<int>(exit_code) : -1;
        PROCESS_MEMORY_COUNTERS memory{};
        // This is asked while the process handle is still open; if it fails, peak_memory stays 0.
        if (K32GetProcessMemoryInfo(child.get(), &memory, sizeof memory))
            result.peak_memory = memory.PeakWorkingSetSize;
    }
    // The scope above has already closed the parent's handles to both files, so they can now be
    // read and removed.
    result.errors = read_file(captured_errors);
    std::filesystem::remove(captured_errors);
    result.output = read_file(captured);
    std::filesystem::remove(captured);
    return result;
}

// The Windows runner rejects refuse_file_creation, so this always answers false.
bool can_refuse_file_creation() {
    return false;
}

#else

namespace {

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
// Defined only for 64-bit x86 and ARM Linux, whose audit architecture is named below; it switches
// on the seccomp filter.
#define BASCONST_TEST_SECCOMP 1
#if defined(__x86_64__)
constexpr std::uint32_t native_audit_arch = AUDIT_ARCH_X86_64;
#else
constexpr std::uint32_t native_audit_arch = AUDIT_ARCH_AARCH64;
#endif

// The low 32 bits of system call argument `index`, where the flags live.
constexpr std::uint32_t argument_low_word(std::uint32_t index) {
    // seccomp_data holds nr and arch (4 bytes each) and an 8-byte instruction pointer before args.
    // So args starts at byte 16 and argument 2 at byte 32; on a big-endian machine the low word is
    // the second half, at byte 36.
    const std::uint32_t start = static_cast<std::uint32_t>(offsetof(seccomp_data, args)) + 8 * index;
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? start : start + 4;
}

// A classic BPF instruction with no jumps; value is the constant or the offset that it uses.
constexpr sock_filter statement(std::uint16_t code, std::uint32_t value) {
    return {code, 0, 0, value};
}
// if_true and if_false count the instructions to skip after this one.
constexpr sock_filter jump(std::uint16_t code, std::uint32_t value, std::uint8_t if_true, std::uint8_t if_false) {
    return {code, if_true, if_false, value};
}

// Installs, in the calling process and everything it executes, a filter under
// which opening with O_CREAT (or O_TMPFILE) and creat() fail with EROFS.
// Privileges do not matter: root is refused as well.
bool install_file_creation_refusal() {
    // O_TMPFILE includes the O_DIRECTORY bit, which is masked out so that opening a directory does
    // not count as creating a file.
    constexpr std::uint32_t creating = O_CREAT | (O_TMPFILE & ~O_DIRECTORY);
    constexpr std::uint32_t allow = SECCOMP_RET_ALLOW;
    // SECCOMP_RET_ERRNO with EROFS makes the call fail with that errno without running it.
    constexpr std::uint32_t refuse = SECCOMP_RET_ERRNO | EROFS;
    // A call made under any other architecture reaches the allow on the third instruction; for the
    // native one the jump skips it, and the call number is loaded for the tests that follow.
    std::vector<sock_filter> filter = {
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        jump(BPF_JMP | BPF_JEQ | BPF_K, native_audit_arch, 1, 0),
        statement(BPF_RET | BPF_K, allow),
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    // A call whose flags are argument `index`: refused when they create.
    const auto refuse_creating = [&](std::uint32_t call, std::uint32_t index) {
        // Each call takes five instructions. On a different number, skip the next four to the
        // following test. On a match, load the flags' low word, refuse if any creating bit is set,
        // otherwise allow.
        filter.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 4));
        filter.push_back(statement(BPF_LD | BPF_W | BPF_ABS, argument_low_word(index)));
        filter.push_back(jump(BPF_JMP | BPF_JSET | BPF_K, creating, 0, 1));
        filter.push_back(statement(BPF_RET | BPF_K, refuse));
        filter.push_back(statement(BPF_RET | BPF_K, allow));
    };
    const auto refuse_always = [&](std::uint32_t call, std::uint32_t result) {
        // On a match, return result at once; otherwise skip that return.
        filter.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
        filter.push_back(statement(BPF_RET | BPF_K, result));
    };
    // openat's flags are its third argument, after the directory and the path.
    refuse_creating(__NR_openat, 2);
#ifdef __NR_open
    refuse_creating(__NR_open, 1);
#endif
#ifdef __NR_creat
    refuse_always(__NR_creat, refuse);
#endif
    // Its flags sit behind a pointer; callers fall back to openat.
#ifdef __NR_openat2
    refuse_always(__NR_openat2, SECCOMP_RET_ERRNO | ENOSYS);
#endif
    // Any call that no test matched is allowed.
    filter.push_back(statement(BPF_RET | BPF_K, allow));

    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // No-new-privileges comes first, because the kernel requires it before a process without
    // CAP_SYS_ADMIN may install a filter; the filter then stays in force through execv.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#endif

}  // namespace

// True exactly when the build includes the seccomp filter.
bool can_refuse_file_creation() {
#ifdef BASCONST_TEST_SECCOMP
    return true;
#else
    return false;
#endif
}

RunResult run_basconst(const std::vector<std::string>& arguments, const std::filesystem::path& cwd,
                       const RunOptions& options) {
    // The captured files sit beside cwd: for /tmp/case1 they are /tmp/case1.stdout and
    // /tmp/case1.stderr.
    const std::filesystem::path captured = cwd.parent_path() / (cwd.filename().string() + ".stdout");
    const std::filesystem::path captured_errors = cwd.parent_path() / (cwd.filename().string() + ".stderr");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // The files are opened before chdir, so relative paths resolve from the tests' folder.
        // They are also opened before the user change and the filter, either of which could stop
        // them being created. A given standard_output target is opened without O_CREAT, so it must
        // already exist.
        const int out = options.standard_output.empty() ? open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                                        : open(options.standard_output.c_str(), O_WRONLY);
        const int errors = open(captured_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Exit status 127 marks any setup failure in the child, and also a failed execv.
        if (out < 0 || errors < 0 || dup2(out, 1) < 0 || dup2(errors, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        if (options.file_size_limit != 0) {
            // As a shell leaves it: the program itself must keep the signal
            // from ending it.
            signal(SIGXFSZ, SIG_DFL);
            // Soft and hard limits are equal, so the program cannot raise its own limit.
            const rlimit limit{options.file_size_limit, options.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        if (options.as_another_user && geteuid() == 0) {
            constexpr uid_t nobody = 65534;
            constexpr gid_t nogroup = 65534;
            // Supplementary groups and the group must change before setuid, since the process
            // cannot change them afterwards. All of this happens only when running as root.
            if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0) _exit(127);
        }
        if (options.refuse_file_creation) {
#ifdef BASCONST_TEST_SECCOMP
            // The filter goes in after the output files exist, since it would refuse to create
            // them.
            if (!install_file_creation_refusal()) _exit(127);
#else
            // Without the filter, asking for refusal ends the child with 127 instead of running
            // the program unfiltered.
            _exit(127);
#endif
        }
        // execv takes non-const char*, so the program path and every argument are copied into
        // strings that live until execv.
        std::vector<char*> argv;
        std::string program = BASCONST_EXE;
        argv.push_back(program.data());
        std::vector<std::string> copies = arguments;
        for (auto& argument : copies) argv.push_back(argument.data());
        // argv ends with the null pointer that execv needs.
        argv.push_back(nullptr);
        // Last, for this process already holds far more than the program will.
        if (options.address_space_limit != 0) {
            const rlimit limit{options.address_space_limit, options.address_space_limit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int wait_status = 0;
    rusage usage{};
    // wait4 returns the child's resource usage along with its status.
    if (wait4(child, &wait_status, 0, &usage) != child) throw std::runtime_error("cannot wait for the program");
    RunResult result;
    // A death by signal, such as SIGXFSZ past the file size limit, gives -1.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    result.peak_memory = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
    // When standard_output named a file, nothing was captured, so output stays empty.
    if (options.standard_output.empty()) {
        result.output = read_file(captured);
        std::filesystem::remove(captured);
    }
    result.errors = read_file(captured_errors);
    std::filesystem::remove(captured_errors);
    return result;
}

#endif

}  // namespace test
