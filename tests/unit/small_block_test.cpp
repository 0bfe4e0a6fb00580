// The output buffer over a standard output that asks for blocks smaller than
// a group of number lines: long runs still come out whole, in blocks of the
// smallest size the buffer takes, and nothing is written past its end (the
// sanitized build checks that).

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>

#include "fake_stdout.h"
#include "output/output.h"
#include "run_reference.h"

extern const std::size_t fake_block_size = 64;

namespace {

TEST(SmallBlock, LongRunsComeOutWhole)
{
    const struct {
        int first;
        int last;
        int step;
    } runs[] = {{1, 2'000'000, 1}, {-1'000'001, 1'000'001, 2}, {INT_MAX - 300'000, INT_MAX, 1}};
    for (const auto& run : runs) {
        const std::string written =
            output_of([&] { write_number_run(run.first, run.last, run.step); });
        EXPECT_EQ(first_difference(written, reference_run(run.first, run.last, run.step)), "")
            << run.first << " to " << run.last << " by " << run.step;
        ASSERT_GT(fake_writes.size(), 2U);
        for (std::size_t i = 0; i + 1 < fake_writes.size(); ++i) {
            ASSERT_EQ(fake_writes[i], fake_writes[0]) << "write " << i;
        }
        EXPECT_GT(fake_writes[0], fake_block_size);
    }
}

} // namespace
