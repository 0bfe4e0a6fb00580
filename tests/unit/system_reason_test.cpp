// The reason in the line that a failed write leaves on standard error, as the
// Windows system words it: one line of plain text, or the error's number
// where the system has no text for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/win32/writer_pieces.h"

namespace {

// Errors that a write to standard output meets, each of which the system has
// a text for.
constexpr DWORD worded_errors[] = {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL, ERROR_INVALID_HANDLE,
                                   ERROR_ACCESS_DENIED, ERROR_WRITE_FAULT};

TEST(SystemReason, IsTheSystemsTextOnOneLine)
{
    for (const DWORD error : worded_errors) {
        const std::string reason = system_reason(error);
        SCOPED_TRACE("error " + std::to_string(error) + ": \"" + reason + "\"");
        // Not the number, which stands only for an error without a text.
        EXPECT_NE(reason, "error " + std::to_string(error));
        ASSERT_FALSE(reason.empty());
        // Plain text to the end: no line end left after it.
        EXPECT_TRUE(
            std::all_of(reason.begin(), reason.end(), [](char c) { return c >= ' ' && c <= '~'; }));
        EXPECT_NE(reason.back(), ' ');
    }
}

TEST(SystemReason, IsTheNumberWhereTheSystemHasNoText)
{
    // The customer bit: no system error has it, so the system has no text.
    constexpr DWORD unknown = 0x2000'0000U | 4321U;
    EXPECT_EQ(system_reason(unknown), "error 536875233");
}

} // namespace
