// The buffered writer and the output file that appears complete or not at all.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "allocation_watch.h"
#include "io/file_io.h"
#include "io/output_file.h"
#include "fixtures.h"
#include "run_program.h"
#include "io/text_output.h"

namespace {

TEST(TextOutput, SendsEverythingInBlocksOfTheGivenSize) {
    std::vector<std::string> blocks;
    TextOutput out = text_output_open(
        [&blocks](std::string_view bytes) {
            blocks.emplace_back(bytes);
            return true;
        },
        4);
    text_output_put(out, "abcdefghij");
    text_output_put_decimal(out, 18446744073709551615ull);
    char* cursor = text_output_reserve(out, 6);  // more than a block: the buffer grows
    for (const char c : std::string("uvwxyz")) *cursor++ = c;
    text_output_advance(out, cursor);
    ASSERT_TRUE(text_output_flush(out));
    std::string all;
    for (const auto& block : blocks) all += block;
    EXPECT_EQ(all, "abcdefghij18446744073709551615uvwxyz");
    EXPECT_EQ(blocks.front(), "abcd");
}

TEST(TextOutput, ABlockSizeOfZeroStillWritesEverything) {
    std::string received;
    TextOutput out = text_output_open(string_sink(received), 0);
    text_output_put(out, "abc");
    ASSERT_TRUE(text_output_flush(out));
    EXPECT_EQ(received, "abc");
}

TEST(TextOutput, AFailedBlockFailsTheOutputAndDropsTheRest) {
    std::string received;
    int calls = 0;
    TextOutput out = text_output_open(
        [&](std::string_view bytes) {
            if (++calls == 2) return false;
            received += bytes;
            return true;
        },
        4);
    text_output_put(out, "0123456789abcdef");
    EXPECT_FALSE(text_output_flush(out));
    EXPECT_EQ(received, "0123");
    EXPECT_EQ(calls, 2);
}

class ReplacingFileTest : public testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(ReplacingFileTest, CommitPutsTheFileInPlaceAndLeavesNothingElse) {
    test::write_file(dir / "out.bas", std::string("old contents"));
    {
        ReplacingFile output;
        ASSERT_TRUE(replacing_file_open(output, dir / "out.bas"));
        const std::vector<std::string> entries = test::folder_entries(dir.path);  // the temporary file beside it
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_TRUE(entries[0].starts_with(".basconst-") && entries[0].ends_with(".tmp")) << entries[0];
        EXPECT_EQ(test::read_file(dir / "out.bas"), "old contents");  // untouched while writing
        ASSERT_TRUE(replacing_file_sink(output)("new"));
        ASSERT_TRUE(replacing_file_commit(output));
    }
    EXPECT_EQ(test::read_file(dir / "out.bas"), "new");
    EXPECT_EQ(test::folder_entries(dir.path), std::vector<std::string>{"out.bas"});
}

TEST_F(ReplacingFileTest, AnOutputNeverCommittedLeavesNoTrace) {
    test::write_file(dir / "out.bas", std::string("old contents"));
    {
        ReplacingFile output;
        ASSERT_TRUE(replacing_file_open(output, dir / "out.bas"));
        ASSERT_TRUE(replacing_file_sink(output)("partial"));
    }
    EXPECT_EQ(test::read_file(dir / "out.bas"), "old contents");
    EXPECT_EQ(test::folder_entries(dir.path), std::vector<std::string>{"out.bas"});
}

TEST_F(ReplacingFileTest, ATargetThatIsAFolderFailsTheCommit) {
    std::filesystem::create_directory(dir / "out.bas");
    ReplacingFile output;
    ASSERT_TRUE(replacing_file_open(output, dir / "out.bas"));
    ASSERT_TRUE(replacing_file_sink(output)("table"));
    EXPECT_FALSE(replacing_file_commit(output));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "out.bas"));
    EXPECT_EQ(test::folder_entries(dir.path), std::vector<std::string>{"out.bas"});
}

TEST_F(ReplacingFileTest, AMissingFolderCannotBeWrittenTo) {
    ReplacingFile output;
    EXPECT_FALSE(replacing_file_open(output, dir / "missing" / "out.bas"));
}

TEST_F(ReplacingFileTest, TheTemporaryNameStaysShortForALongTarget) {
    const std::string long_name(200, 'n');
    ReplacingFile output;
    ASSERT_TRUE(replacing_file_open(output, dir / (long_name + ".bas")));
    EXPECT_LT(test::folder_entries(dir.path).front().size(), 32u);
    ASSERT_TRUE(replacing_file_commit(output));
    EXPECT_EQ(test::folder_entries(dir.path), std::vector<std::string>{long_name + ".bas"});
}

// Reading a bounded range from a file: exactly the bytes asked for, going on
// from where the last read stopped; Short, with the buffer as it was, when
// the file ends first; nothing allocated for bytes a file of known length
// cannot hold.
TEST_F(ReplacingFileTest, ReadBytes) {
    EXPECT_FALSE(open_file(dir / "missing", "rb"));
    const std::string contents(100000, 'q');
    test::write_file(dir / "full", contents + "tail");
    const FilePtr file = open_file(dir / "full", "rb");
    ASSERT_TRUE(file);
    ByteSource source = file_source(file.get());
    ASSERT_EQ(source.remaining, std::optional<std::uint64_t>(100004));
    ByteBuffer bytes;
    ASSERT_EQ(read_bytes(source, bytes, 100000), ReadResult::Complete);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), contents);
    EXPECT_EQ(read_bytes(source, bytes, 5), ReadResult::Short);
    EXPECT_EQ(bytes.size(), 100000u);
    ASSERT_EQ(read_bytes(source, bytes, 4), ReadResult::Complete);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), contents + "tail");
    EXPECT_EQ(read_bytes(source, bytes, 0), ReadResult::Complete);

    // A count past what one buffer can address is no memory, not an exception.
    ByteSource unknown = memory_source(bytes);
    unknown.remaining.reset();
    EXPECT_EQ(read_bytes(unknown, bytes, UINT64_MAX - 1), ReadResult::NoMemory);

    // A folder opens on some systems but cannot be read.
    const FilePtr folder = open_file(dir.path, "rb");
    if (folder) {
        ByteSource folder_source = file_source(folder.get());
        bytes.clear();
        EXPECT_EQ(read_bytes(folder_source, bytes, 10), ReadResult::Failed);
    }
}

// A source of unknown length (a pipe) is read in growing steps: exactly the
// bytes asked for, or Short when it ends first.
TEST_F(ReplacingFileTest, ReadBytesOfUnknownLength) {
    const test::Bytes data = test::pattern(3'000'000, 1);
    ByteSource source = memory_source(data);
    source.remaining.reset();
    ByteBuffer bytes;
    ASSERT_EQ(read_bytes(source, bytes, 2'500'000), ReadResult::Complete);
    EXPECT_EQ(test::bytes_of(bytes), test::Bytes(data.begin(), data.begin() + 2'500'000));
    EXPECT_EQ(skip_bytes(source, 100'000), ReadResult::Complete);
    EXPECT_EQ(read_bytes(source, bytes, 400'001), ReadResult::Short);
    EXPECT_EQ(bytes.size(), 2'500'000u);
}

// Read whole, a source of unknown length takes a buffer that grows with what
// arrives from a first step of 64 KiB: a small RLE picture from a pipe costs
// no megabyte.
TEST_F(ReplacingFileTest, ReadAllOfUnknownLengthStartsSmall) {
    const test::Bytes data = test::pattern(100, 1);
    ByteSource source = memory_source(data);
    source.remaining.reset();
    ByteBuffer bytes;
    ReadResult result{};
    {
        const test::AllocationWatch watch;
        result = read_all(source, bytes);
    }
    EXPECT_EQ(result, ReadResult::Complete);
    EXPECT_EQ(test::bytes_of(bytes), data);
    EXPECT_LE(test::largest_allocation(), std::size_t{64} << 10);
}

TEST_F(ReplacingFileTest, ExclusiveOpeningNeverTouchesAnExistingFile) {
    test::write_file(dir / "taken", std::string("kept"));
    errno = 0;
    EXPECT_FALSE(open_file(dir / "taken", "wbx"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(test::read_file(dir / "taken"), "kept");
    {
        FilePtr file = open_file(dir / "new", "wbx");
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fwrite("a\nb\n", 1, 4, file.get()), 4u);
    }
    EXPECT_EQ(test::read_file(dir / "new"), "a\nb\n");  // binary: no carriage returns
}

#ifdef _WIN32
TEST(PathFromName, TakesUtf8AndGivesTheLongPathFormPastMaxPath) {
    EXPECT_EQ(path_from_name("fonts/small.bff").native(), L"fonts/small.bff");  // short: as given
    EXPECT_EQ(path_from_name("Schrift-\xc3\xa4\xe2\x82\xac.bff").native(), L"Schrift-\u00e4\u20ac.bff");
    const std::string folder(250, 'd');
    const std::wstring wide_folder(folder.begin(), folder.end());
    const std::wstring path = path_from_name(folder + "/../" + folder + "/./small.bff").native();
    EXPECT_TRUE(path.starts_with(LR"(\\?\)"));
    EXPECT_EQ(path.find(L'/'), std::wstring::npos);
    EXPECT_EQ(path.find(L"\\..\\"), std::wstring::npos);
    EXPECT_EQ(path.find(L"\\.\\"), std::wstring::npos);
    EXPECT_TRUE(path.ends_with(L"\\" + wide_folder + L"\\small.bff"));
    EXPECT_EQ(path.find(wide_folder), path.rfind(wide_folder));  // `..` took one folder away
    // An absolute name is normalised as well.
    const std::string absolute = std::filesystem::current_path().string() + "/" + folder + "/../x/" + folder;
    const std::wstring from_absolute = path_from_name(absolute).native();
    EXPECT_EQ(from_absolute.find(L'/'), std::wstring::npos);
    EXPECT_EQ(from_absolute.find(L"\\..\\"), std::wstring::npos);
    EXPECT_TRUE(from_absolute.ends_with(L"\\x\\" + wide_folder));
}
#endif

}  // namespace
