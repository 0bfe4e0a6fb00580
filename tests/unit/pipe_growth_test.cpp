// The pipe's growth as it is asked for, against a grow call that grants what
// a user's limit allows and notes each request.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "platform/posix/pipe_growth.h"

namespace {

constexpr std::size_t kib = 1024;
constexpr std::size_t mib = 1024 * kib;

// The fake grow call's limit, and the sizes it has been asked for.
std::size_t granted_up_to = 0;
std::vector<std::size_t> requests;

bool grow_within_limit(std::size_t size)
{
    requests.push_back(size);
    return size <= granted_up_to;
}

struct Case {
    const char* user;
    std::size_t limit;
    std::vector<std::size_t> requests;
};

TEST(PipeGrowth, HalvesTheRequestUntilItIsGranted)
{
    const std::vector<Case> cases = {
        {"the kernel's default limit", mib, {mib}},
        {"a limit above the request", 4 * mib, {mib}},
        {"a limit of 512 KiB", 512 * kib, {mib, 512 * kib}},
        {"a limit of 64 KiB", 64 * kib, {mib, 512 * kib, 256 * kib, 128 * kib, 64 * kib}},
        {"a limit of 8 KiB, the smallest asked for",
         8 * kib,
         {mib, 512 * kib, 256 * kib, 128 * kib, 64 * kib, 32 * kib, 16 * kib, 8 * kib}},
        {"no growth allowed",
         0,
         {mib, 512 * kib, 256 * kib, 128 * kib, 64 * kib, 32 * kib, 16 * kib, 8 * kib}},
    };
    for (const Case& each : cases) {
        granted_up_to = each.limit;
        requests.clear();
        grow_pipe(mib, grow_within_limit);
        EXPECT_EQ(requests, each.requests) << each.user;
    }
}

} // namespace
