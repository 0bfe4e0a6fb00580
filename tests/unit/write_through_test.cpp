// The Windows writer over a stand-in for WriteFile, which Wine never makes
// take part of a call or run short of memory: what reaches the handle, in
// which calls, and what a failure gives back.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/writer_pieces.h"

namespace {

// How the stand-in behaves, and what it has taken.
DWORD most_taken = MAXDWORD;          // the most one call takes
DWORD most_without_running_short = 0; // a larger call is short of memory, when not 0
DWORD failing_error = 0;              // every call fails with this, when not 0
std::string taken;
std::vector<DWORD> asked;

DWORD stand_in(HANDLE /*output*/, const char* data, DWORD size, DWORD* written)
{
    asked.push_back(size);
    if (failing_error != 0) {
        return failing_error;
    }
    if (most_without_running_short != 0 && size > most_without_running_short) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *written = std::min(size, most_taken);
    taken.append(data, *written);
    return 0;
}

// The bytes 0, 1, ... 250, 0, 1, ..., `size` of them, so that a byte out of
// place shows.
std::string numbered_bytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

// Writes `size` numbered bytes through the stand-in as it is set, and gives
// what write_through returned.
DWORD write_numbered(std::size_t size, DWORD most, DWORD short_above, DWORD error)
{
    most_taken = most;
    most_without_running_short = short_above;
    failing_error = error;
    taken.clear();
    asked.clear();
    const std::string bytes = numbered_bytes(size);
    return write_through(nullptr, bytes.data(), bytes.size(), stand_in);
}

TEST(WriteThrough, GoesOnAfterACallThatTakesPart)
{
    EXPECT_EQ(write_numbered(100'000, 999, 0, 0), 0U);
    EXPECT_EQ(taken, numbered_bytes(100'000));
    EXPECT_EQ(asked.size(), 101U);
}

TEST(WriteThrough, HalvesItsCallsWhileTheHandleIsShortOfMemory)
{
    EXPECT_EQ(write_numbered(1 << 20, MAXDWORD, 100'000, 0), 0U);
    EXPECT_EQ(taken, numbered_bytes(1 << 20));
    // 1 MiB, 512, 256 and 128 KiB are refused; 64 KiB calls then take it all.
    const std::vector<DWORD> expected = {1 << 20, 1 << 19, 1 << 18, 1 << 17};
    ASSERT_GT(asked.size(), expected.size());
    EXPECT_EQ(std::vector<DWORD>(asked.begin(), asked.begin() + 4), expected);
    for (std::size_t i = expected.size(); i < asked.size(); ++i) {
        EXPECT_EQ(asked[i], 1U << 16) << "call " << i;
    }
}

TEST(WriteThrough, GivesBackTheErrorOfACallThatFails)
{
    EXPECT_EQ(write_numbered(1000, MAXDWORD, 0, ERROR_DISK_FULL),
              static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(asked.size(), 1U);
    // Short of memory even for a small call: no smaller one is tried.
    EXPECT_EQ(write_numbered(10'000, MAXDWORD, 1000, 0),
              static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(asked.back(), 10'000U / 4);
    // A call that takes nothing and says nothing is not made again.
    EXPECT_EQ(write_numbered(10, 0, 0, 0), static_cast<DWORD>(ERROR_WRITE_FAULT));
    EXPECT_EQ(asked.size(), 1U);
}

} // namespace
