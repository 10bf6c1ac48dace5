// The BMP module's memory use: a header cannot make the loader allocate more
// than the file can supply, and running out of memory becomes status 2.
// Allocations are seen through the test program's AllocationWatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "fixtures.h"
#include "bmp/bmp.h"

namespace {

using test::AllocationWatch;
using test::bmp_file;
using test::TempDir;
using test::TestBmp;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kilobyte = 1024;
constexpr std::size_t megabyte = 1024 * kilobyte;

// About 4 GB of pixel rows claimed by a file of 100 bytes.
Bytes overclaiming_file() {
    TestBmp file = bmp_file(1, 1, 24);
    file.image_size = 0xFFFFFFF0u;
    file.trailing = Bytes(42, 7);
    Bytes bytes = file.bytes();
    EXPECT_EQ(bytes.size(), 100u);
    return bytes;
}

struct LoadResult {
    BmpImage* image;
    BmpStatus status;
    std::size_t largest;
};

// Loads with allocations of 'refuse' bytes or more refused: had the loader
// tried to allocate what the header claims, it would see status 2, not 6.
template <typename Load>
LoadResult watched(Load load, std::size_t refuse = 2 * megabyte) {
    BmpImage* image = nullptr;
    BmpStatus status{};
    std::size_t largest = 0;
    {
        const AllocationWatch watch(refuse);
        image = load();
        status = bmp_status();
        largest = test::largest_allocation();
    }
    return {image, status, largest};
}

TEST(LoaderMemory, OverclaimingBytesInMemory) {
    const Bytes bytes = overclaiming_file();
    const LoadResult result = watched([&] { return bmp_load_from_memory(bytes); });
    EXPECT_EQ(result.image, nullptr);
    EXPECT_EQ(result.status, BmpStatus::MalformedFile);
    EXPECT_LT(result.largest, 4 * kilobyte);
}

TEST(LoaderMemory, OverclaimingFile) {
    const TempDir dir;
    const std::string path = dir.file("huge.bmp");
    test::write_file(path, overclaiming_file());
    const LoadResult result = watched([&] { return bmp_load(path.c_str()); });
    EXPECT_EQ(result.image, nullptr);
    EXPECT_EQ(result.status, BmpStatus::MalformedFile);
    // The stream's own buffer is the largest thing allowed.
    EXPECT_LT(result.largest, 64 * kilobyte);
}

// Without a known length the loader reads in chunks: what it allocates stays
// within a chunk of what actually arrived.
TEST(LoaderMemory, OverclaimingSourceOfUnknownLength) {
    const Bytes bytes = overclaiming_file();
    const LoadResult result = watched([&] {
        ByteSource source = memory_source(bytes);
        source.remaining.reset();
        return bmp_load_from_source(source);
    });
    EXPECT_EQ(result.image, nullptr);
    EXPECT_EQ(result.status, BmpStatus::MalformedFile);
    EXPECT_LE(result.largest, megabyte);
}

TEST(LoaderMemory, UnknownLengthGrowsWithTheData) {
    TestBmp file = bmp_file(1000, 1000, 24);  // 3 MB of rows
    const Bytes bytes = file.bytes();
    const LoadResult result = watched(
        [&] {
            ByteSource source = memory_source(bytes);
            source.remaining.reset();
            return bmp_load_from_source(source);
        },
        std::numeric_limits<std::size_t>::max());
    const BmpImagePtr image(result.image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(test::bytes_of(image->pixels), file.pixels);
    EXPECT_LE(result.largest, 2 * file.pixels.size());
}

TEST(LoaderMemory, KnownLengthAllocatesThePixelsOnce) {
    TestBmp file = bmp_file(1000, 1000, 24);
    const Bytes bytes = file.bytes();
    const LoadResult result =
        watched([&] { return bmp_load_from_memory(bytes); }, std::numeric_limits<std::size_t>::max());
    const BmpImagePtr image(result.image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(result.largest, file.pixels.size());
}

// --- Running out of memory ------------------------------------------------------------

TEST(OutOfMemory, NewImage) {
    for (const std::size_t refuse : {std::size_t{1}, std::size_t{1024}, std::size_t{10000}}) {
        BmpImage* image = nullptr;
        BmpStatus status{};
        {
            // 1: even the record; 1024: the palette; 10000: the pixel buffer.
            const AllocationWatch watch(refuse);
            image = bmp_new(100, 100, 8);
            status = bmp_status();
        }
        EXPECT_EQ(image, nullptr) << "refusing from " << refuse << " bytes";
        EXPECT_EQ(status, BmpStatus::NoMemory) << "refusing from " << refuse << " bytes";
    }
}

TEST(OutOfMemory, LoadFromMemory) {
    const Bytes bytes = bmp_file(100, 100, 8).bytes();
    for (const std::size_t refuse : {std::size_t{1}, std::size_t{1024}, std::size_t{10000}}) {
        const LoadResult result = watched([&] { return bmp_load_from_memory(bytes); }, refuse);
        EXPECT_EQ(result.image, nullptr) << "refusing from " << refuse << " bytes";
        EXPECT_EQ(result.status, BmpStatus::NoMemory) << "refusing from " << refuse << " bytes";
    }
}

// The record is obtained before the file is opened: with no memory at all a
// missing file reports status 2, not 4.
TEST(OutOfMemory, RecordComesBeforeTheFile) {
    const TempDir dir;
    const std::string path = dir.file("missing.bmp");
    const LoadResult result = watched([&] { return bmp_load(path.c_str()); }, 1);
    EXPECT_EQ(result.image, nullptr);
    EXPECT_EQ(result.status, BmpStatus::NoMemory);
}

}  // namespace
