// How the second command line takes its inputs, as a user meets it: a folder
// is called a folder and an empty file empty, before any reading, in every
// mode and in the page; pipes and devices are read as streams, up to a bound
// of each mode, and one that goes on past it is refused with the figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bmp/bmp.h"
#include "fixtures.h"
#include "jobs/input_file.h"
#include "io/file_io.h"
#include "run_program.h"
#include "web/web_jobs.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Args = std::vector<std::string>;
namespace fs = std::filesystem;

// A mode and a small valid input for it; "IN" in the arguments stands for
// the input's name.
struct Mode {
    const char* name;
    Args arguments;
    const char* output;  // what the arguments write
    test::Bytes (*input)();
    StreamLimit limit;
    const char* past_limit;  // the reason a stream longer than the limit is refused
};

std::ostream& operator<<(std::ostream& out, const Mode& mode) {
    return out << mode.name;
}

test::Bytes bytes_of(const std::string& text) {
    return test::Bytes(text.begin(), text.end());
}

test::Bytes a_font() {
    return bytes_of(test::bdf_font(test::random_bdf_glyphs(5), 7, 2));
}

test::Bytes a_picture() {
    test::PngContent content;
    content.width = 3;
    content.height = 2;
    content.samples = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170};
    return test::encode_png(content);
}

test::Bytes a_table() {
    return bytes_of(test::tiny_font_table);
}

const Mode modes[] = {
    {"Font",
     {"--font", "IN", "--output", "out.bas"},
     "out.bas",
     a_font,
     font_stream_limit,
     "more than 256 MiB (268435456 bytes) arrived: basconst reads a font from a pipe or device up to that size"},
    {"Picture",
     {"--image", "IN", "--output", "out.bas"},
     "out.bas",
     a_picture,
     picture_stream_limit,
     "more than 1 GiB (1073741824 bytes) arrived: basconst reads a picture from a pipe or device up to that size"},
    {"Table",
     {"--preview", "IN", "--output", "out.png"},
     "out.png",
     a_table,
     table_stream_limit,
     "more than 1 GiB (1073741824 bytes) arrived: basconst reads a table from a pipe or device up to that size"},
};

Args with_input(Args arguments, const std::string& input) {
    std::replace(arguments.begin(), arguments.end(), std::string("IN"), input);
    return arguments;
}

class InputOfMode : public testing::TestWithParam<Mode> {};

TEST_P(InputOfMode, AFolderIsCalledAFolder) {
    test::TempDir dir;
    fs::create_directory(dir / "in");
    const test::RunResult result = test::run_basconst(with_input(GetParam().arguments, "in"), dir.path);
    EXPECT_EQ(result.errors, "basconst: in: it is a folder\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(test::folder_entries(dir.path), Args{"in"});
}

TEST_P(InputOfMode, AnEmptyFileIsCalledEmpty) {
    test::TempDir dir;
    test::write_file(dir / "in", std::string());
    const test::RunResult result = test::run_basconst(with_input(GetParam().arguments, "in"), dir.path);
    EXPECT_EQ(result.errors, "basconst: in: it is empty\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(test::folder_entries(dir.path), Args{"in"});
}

#ifndef _WIN32

// A reader that ends makes the writer's next write fail with EPIPE, rather
// than end the test program.
struct SigpipeIgnored {
    SigpipeIgnored() { signal(SIGPIPE, SIG_IGN); }
    ~SigpipeIgnored() { signal(SIGPIPE, SIG_DFL); }
};

// Feeds a FIFO from a thread: `bytes` once, or, when `endless`, zeros until
// the reader goes away.
class FifoWriter {
public:
    FifoWriter(fs::path path, test::Bytes bytes, bool endless)
        : path_(std::move(path)), thread_([this, bytes = std::move(bytes), endless] { feed(bytes, endless); }) {}
    ~FifoWriter() {
        // Should the program never have opened the FIFO, a reader that comes
        // and goes lets the writer's open return and its writes fail.
        const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader >= 0) close(reader);
        thread_.join();
    }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

private:
    void feed(const test::Bytes& bytes, bool endless) const {
        const int fifo = open(path_.c_str(), O_WRONLY);
        if (fifo < 0) return;
        const test::Bytes zeros(1 << 20, 0);
        const test::Bytes& block = endless ? zeros : bytes;
        do {
            for (std::size_t at = 0; at < block.size();) {
                const ssize_t wrote = write(fifo, block.data() + at, block.size() - at);
                if (wrote <= 0) {
                    close(fifo);
                    return;
                }
                at += static_cast<std::size_t>(wrote);
            }
        } while (endless);
        close(fifo);
    }

    SigpipeIgnored ignored_;
    fs::path path_;
    std::thread thread_;
};

// Read from a FIFO, the input gives exactly what it gives as a file.
TEST_P(InputOfMode, APipeIsReadAsAStream) {
    test::TempDir dir;
    test::write_file(dir / "in", GetParam().input());
    const test::RunResult from_file = test::run_basconst(with_input(GetParam().arguments, "in"), dir.path);
    ASSERT_EQ(from_file.status, 0) << from_file.errors;
    const std::string expected = test::read_file(dir / GetParam().output);
    fs::remove(dir / GetParam().output);

    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    test::RunResult from_fifo;
    {
        const FifoWriter writer(dir / "fifo", GetParam().input(), false);
        from_fifo = test::run_basconst(with_input(GetParam().arguments, "fifo"), dir.path);
    }
    EXPECT_EQ(from_fifo.status, 0) << from_fifo.errors;
    EXPECT_EQ(test::read_file(dir / GetParam().output), expected);
}

// /dev/zero says it is 0 bytes long and never ends: it is a stream, read up
// to the mode's bound, in memory that stays about the bound (the buffer
// grows by steps that stop at it).
TEST_P(InputOfMode, AnEndlessDeviceIsReadUpToTheBound) {
    if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    test::TempDir dir;
    const test::RunResult result = test::run_basconst(with_input(GetParam().arguments, "/dev/zero"), dir.path);
    EXPECT_EQ(result.errors, "basconst: /dev/zero: " + std::string(GetParam().past_limit) + "\n");
    EXPECT_EQ(result.status, 1);
    // The sanitizers keep freed blocks a while (a quarantine of 256 MB).
    EXPECT_LT(result.peak_memory, 2 * GetParam().limit.bytes + (std::uint64_t{256} << 20));
    EXPECT_TRUE(test::folder_entries(dir.path).empty());
}

// As `cat /dev/zero | basconst --font /dev/stdin` would.
TEST(StreamInput, AnEndlessPipeIsRefusedAtTheBound) {
    test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    test::RunResult result;
    {
        const FifoWriter writer(dir / "fifo", {}, true);
        result = test::run_basconst({"--font", "fifo", "--output", "out.bas"}, dir.path);
    }
    EXPECT_EQ(result.errors, "basconst: fifo: " + std::string(modes[0].past_limit) + "\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(test::folder_entries(dir.path), Args{"fifo"});
}

TEST(StreamInput, OnlyARegularFileHasALength) {
    test::TempDir dir;
    test::write_file(dir / "file", std::string(10, 'x'));
    const InputFile file = open_input(dir / "file");
    ASSERT_TRUE(file.file);
    EXPECT_EQ(file_source(file.file.get()).remaining, std::optional<std::uint64_t>(10));
    const InputFile zero = open_input("/dev/zero");
    ASSERT_TRUE(zero.file);
    EXPECT_FALSE(file_source(zero.file.get()).remaining);
}

#endif

INSTANTIATE_TEST_SUITE_P(SecondCommandLine, InputOfMode, testing::ValuesIn(modes),
                         [](const auto& info) { return std::string(info.param.name); });

// The page takes the same words for an empty file.
TEST(PageInput, AnEmptyFileIsCalledEmpty) {
    EXPECT_EQ(web_convert_font({}, "f.ttf", {}).report.error, "basconst: f.ttf: it is empty");
    EXPECT_EQ(web_convert_picture({}, "p.png", {}).report.error, "basconst: p.png: it is empty");
    EXPECT_EQ(web_preview("", "t.bas", {}).report.error, "basconst: t.bas: it is empty");
}

// A folder opens on no system, for the classic jobs too: the BMP module
// reports it as a file that does not open.
TEST(FolderInput, DoesNotOpen) {
    test::TempDir dir;
    const InputFile folder = open_input(dir.path);
    EXPECT_FALSE(folder.file);
    EXPECT_TRUE(folder.folder);
    const InputFile missing = open_input(dir / "missing");
    EXPECT_FALSE(missing.file);
    EXPECT_FALSE(missing.folder);
    fs::create_directory(dir / "job.bmp");
    EXPECT_EQ(bmp_load(dir.file("job.bmp").c_str()), nullptr);
    EXPECT_EQ(bmp_status(), BmpStatus::OpenFailed);
}

// A stream is read up to `most` bytes, in steps that never grow the buffer
// past them, and what follows is still there.
TEST(StreamInput, ReadAllStopsAtMost) {
    const test::Bytes data = test::pattern(3'000'000, 4);
    ByteSource source = memory_source(data);
    source.remaining.reset();
    ByteBuffer bytes;
    ASSERT_EQ(read_all(source, bytes, 2'500'000), ReadResult::Complete);
    EXPECT_EQ(test::bytes_of(bytes), test::Bytes(data.begin(), data.begin() + 2'500'000));
    EXPECT_EQ(bytes.capacity(), 2'500'000u);
    EXPECT_EQ(skip_bytes(source, 1), ReadResult::Complete);
    bytes.clear();
    ASSERT_EQ(read_all(source, bytes, 2'500'000), ReadResult::Complete);
    EXPECT_EQ(test::bytes_of(bytes), test::Bytes(data.begin() + 2'500'001, data.end()));
}

}  // namespace
