// The BMP module's memory use: a header cannot make the loader allocate more
// than the file can supply, and running out of memory becomes status 2.
//
// To see allocations, this file replaces the global operator new and delete
// for the whole test program. The replacement only calls malloc and free
// unless a test arms it through AllocationWatch: it then records the largest
// request and can refuse requests from a given size on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "image/bmp.h"
#include "image/bmp_source.h"

namespace {

std::size_t largest_request = 0;
std::size_t refuse_from = std::numeric_limits<std::size_t>::max();

// Arms the watch for its lifetime. Assertions belong after it ends, so that
// the test framework's own allocations are neither counted nor refused.
class AllocationWatch {
public:
    explicit AllocationWatch(std::size_t refuse_at_or_above = std::numeric_limits<std::size_t>::max())
    {
        largest_request = 0;
        refuse_from = refuse_at_or_above;
    }
    ~AllocationWatch() { refuse_from = std::numeric_limits<std::size_t>::max(); }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
};

}  // namespace

void* operator new(std::size_t size)
{
    if (size >= refuse_from) {
        throw std::bad_alloc();
    }
    largest_request = std::max(largest_request, size);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

using bmp_test::bmp_file;
using bmp_test::TempDir;
using bmp_test::TestBmp;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kilobyte = 1024;
constexpr std::size_t megabyte = 1024 * kilobyte;

// About 4 GB of pixel rows claimed by a file of 100 bytes.
Bytes overclaiming_file()
{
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
LoadResult watched(Load load, std::size_t refuse = 2 * megabyte)
{
    BmpImage* image = nullptr;
    BmpStatus status{};
    std::size_t largest = 0;
    {
        const AllocationWatch watch(refuse);
        image = load();
        status = bmp_status();
        largest = largest_request;
    }
    return {image, status, largest};
}

TEST(LoaderMemory, OverclaimingBytesInMemory)
{
    const Bytes bytes = overclaiming_file();
    const LoadResult result = watched([&] { return bmp_load_from_memory(bytes); });
    EXPECT_EQ(result.image, nullptr);
    EXPECT_EQ(result.status, BmpStatus::MalformedFile);
    EXPECT_LT(result.largest, 4 * kilobyte);
}

TEST(LoaderMemory, OverclaimingFile)
{
    const TempDir dir;
    const std::string path = dir.file("huge.bmp");
    bmp_test::write_file(path, overclaiming_file());
    const LoadResult result = watched([&] { return bmp_load(path.c_str()); });
    EXPECT_EQ(result.image, nullptr);
    EXPECT_EQ(result.status, BmpStatus::MalformedFile);
    // The stream's own buffer is the largest thing allowed.
    EXPECT_LT(result.largest, 64 * kilobyte);
}

// Without a known length the loader reads in chunks: what it allocates stays
// within a chunk of what actually arrived.
TEST(LoaderMemory, OverclaimingSourceOfUnknownLength)
{
    const Bytes bytes = overclaiming_file();
    const LoadResult result = watched([&] {
        BmpSource source = bmp_memory_source(bytes);
        source.remaining.reset();
        return bmp_load_from_source(source);
    });
    EXPECT_EQ(result.image, nullptr);
    EXPECT_EQ(result.status, BmpStatus::MalformedFile);
    EXPECT_LE(result.largest, megabyte);
}

TEST(LoaderMemory, UnknownLengthGrowsWithTheData)
{
    TestBmp file = bmp_file(1000, 1000, 24);  // 3 MB of rows
    const Bytes bytes = file.bytes();
    const LoadResult result = watched(
        [&] {
            BmpSource source = bmp_memory_source(bytes);
            source.remaining.reset();
            return bmp_load_from_source(source);
        },
        std::numeric_limits<std::size_t>::max());
    const BmpImagePtr image(result.image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels, file.pixels);
    EXPECT_LE(result.largest, 2 * file.pixels.size());
}

TEST(LoaderMemory, KnownLengthAllocatesThePixelsOnce)
{
    TestBmp file = bmp_file(1000, 1000, 24);
    const Bytes bytes = file.bytes();
    const LoadResult result = watched([&] { return bmp_load_from_memory(bytes); },
                                      std::numeric_limits<std::size_t>::max());
    const BmpImagePtr image(result.image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(result.largest, file.pixels.size());
}

// --- Running out of memory ------------------------------------------------------------

TEST(OutOfMemory, NewImage)
{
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

TEST(OutOfMemory, LoadFromMemory)
{
    const Bytes bytes = bmp_file(100, 100, 8).bytes();
    for (const std::size_t refuse : {std::size_t{1}, std::size_t{1024}, std::size_t{10000}}) {
        const LoadResult result = watched([&] { return bmp_load_from_memory(bytes); }, refuse);
        EXPECT_EQ(result.image, nullptr) << "refusing from " << refuse << " bytes";
        EXPECT_EQ(result.status, BmpStatus::NoMemory) << "refusing from " << refuse << " bytes";
    }
}

// The record is obtained before the file is opened: with no memory at all a
// missing file reports status 2, not 4.
TEST(OutOfMemory, RecordComesBeforeTheFile)
{
    const TempDir dir;
    const std::string path = dir.file("missing.bmp");
    const LoadResult result = watched([&] { return bmp_load(path.c_str()); }, 1);
    EXPECT_EQ(result.image, nullptr);
    EXPECT_EQ(result.status, BmpStatus::NoMemory);
}

}  // namespace
