// The output buffer over a standard output in memory: number runs against a
// plain reference (run_reference.h), the blocks that reach standard output,
// and what a failed write does.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "fake_stdout.h"
#include "output/output.h"
#include "run_reference.h"

// Blocks of a size that no line or group divides.
extern const std::size_t fake_block_size = 4000;

namespace {

struct Span {
    int first;
    int last;
    int step;
};

void PrintTo(const Span& run, std::ostream* out)
{
    *out << run.first << " to " << run.last << " by " << run.step;
}

class NumberRunTest : public testing::TestWithParam<Span> {};

TEST_P(NumberRunTest, MatchesTheReference)
{
    const Span run = GetParam();
    const std::string written = output_of([&] { write_number_run(run.first, run.last, run.step); });
    EXPECT_EQ(first_difference(written, reference_run(run.first, run.last, run.step)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NumberRunTest,
    testing::Values(
        // Short runs, runs inside one group, and the empty one.
        Span{1, 10, 1}, Span{5, 5, 1}, Span{1, 0, 1}, Span{10, -10, 2}, Span{4, 9, 2},
        Span{4, 5, 2}, Span{10, 19, 1}, Span{10, 18, 1}, Span{-19, -10, 1}, Span{-18, -10, 2},
        // Across zero, from each parity, so that both ways of stepping meet it.
        Span{-12, 12, 1}, Span{-4, 2, 2}, Span{-9, 9, 2}, Span{-1, 1, 2}, Span{-50, 50, 9},
        Span{-25, 25, 5}, Span{0, 20, 2},
        // Every change in digit count, up and down, and every tens wrap, over
        // many blocks.
        Span{-1'000'001, 1'000'001, 1}, Span{-2'000'002, 2'000'002, 2},
        Span{-1'000'001, 1'000'001, 2}, Span{999'990, 10'000'010, 1},
        Span{-1'000'005, 1'000'005, 5}, Span{-100'003, 100'003, 3},
        // The lines' ninth and tenth digits come and go: up through 10^8 and
        // 10^9, and through -10^9 and -10^8, by 1 and 2 from either parity.
        Span{99'800'000, 100'200'000, 1}, Span{999'800'000, 1'000'200'000, 1},
        Span{99'600'000, 100'400'000, 2}, Span{999'600'001, 1'000'400'001, 2},
        Span{-1'000'200'000, -999'800'000, 1}, Span{-100'200'000, -99'800'000, 1},
        Span{-1'000'400'000, -999'600'000, 2}, Span{-100'400'001, -99'600'001, 2},
        // The ends of the int range: the last value is INT_MAX itself, or one
        // step short of it, and nothing past it may be written.
        Span{INT_MAX - 300'000, INT_MAX, 1}, Span{INT_MAX - 300'001, INT_MAX, 2},
        Span{INT_MAX - 300'000, INT_MAX, 2}, Span{INT_MAX - 300'000, INT_MAX - 1, 2},
        Span{INT_MAX, INT_MAX, 1}, Span{INT_MAX - 1, INT_MAX, 2}, Span{INT_MAX - 9, INT_MAX, 1},
        Span{INT_MIN, INT_MIN + 300'000, 1}, Span{INT_MIN, INT_MIN + 300'000, 2},
        Span{INT_MIN, INT_MIN + 300'000, 5}, Span{INT_MAX - 300'000, INT_MAX, 5},
        Span{INT_MIN, INT_MIN, 2}, Span{INT_MIN, INT_MIN + 9, 9}, Span{INT_MIN, INT_MIN + 10, 1}));

TEST(NumberLines, MatchTheReference)
{
    for (const int value : {0, 7, -7, 10, -10, 99, 100, INT_MAX, INT_MIN}) {
        EXPECT_EQ(output_of([&] { write_number_line(value); }), reference_run(value, value, 1));
    }
}

TEST(Texts, EndEachLineWithTheLineEnd)
{
    EXPECT_EQ(output_of([] { write_text("a\nb\n\nc"); }),
              "a" + line_end + "b" + line_end + line_end + "c");
}

TEST(Output, StaysInTheBufferUntilFlushed)
{
    reset_fake_stdout();
    write_text("Prompt: ");
    write_number_line(42);
    EXPECT_TRUE(fake_writes.empty());
    flush_output();
    EXPECT_EQ(fake_output, "Prompt: 42" + line_end);
    EXPECT_EQ(fake_writes.size(), 1U);
}

TEST(Output, GoesOutInWholeBlocksAndInOrder)
{
    const std::string long_text(3 * fake_block_size, 'x');
    const std::string written = output_of([&] {
        write_text("Enter a Number: ");
        write_number_run(1, 1'000'000, 1);
        write_text(long_text);
        write_number_run(-100'000, 100'000, 2);
        write_text("done\n");
    });
    EXPECT_EQ(first_difference(written, "Enter a Number: " + reference_run(1, 1'000'000, 1) +
                                            long_text + reference_run(-100'000, 100'000, 2) +
                                            "done" + line_end),
              "");
    ASSERT_GT(fake_writes.size(), 2U);
    for (std::size_t i = 0; i + 1 < fake_writes.size(); ++i) {
        EXPECT_EQ(fake_writes[i], fake_block_size) << "write " << i;
    }
}

// A write that fails ends the run with that write's error, so a run that would
// offer 78 MB offers one block, and nothing pending is written afterwards.
TEST(Output, AFailedWriteEndsTheRunThere)
{
    constexpr int refusal = 28;
    const auto fails_with_the_refusal = [](const auto& write) {
        reset_fake_stdout();
        fake_refusal = refusal;
        try {
            write();
        } catch (const fake_run_ended& ended) {
            return ended.error == refusal;
        }
        return false;
    };
    EXPECT_TRUE(fails_with_the_refusal([] { write_number_run(1, 10'000'000, 1); }));
    EXPECT_EQ(fake_refused_bytes, fake_block_size);
    EXPECT_TRUE(fails_with_the_refusal([] { write_text(std::string(3 * fake_block_size, 'x')); }));
    EXPECT_EQ(fake_refused_bytes, fake_block_size);
    EXPECT_TRUE(fails_with_the_refusal([] {
        write_text("Prompt: ");
        flush_output();
    }));
    EXPECT_EQ(fake_refused_bytes, 8U);

    // Nothing of the failed runs is left to reach a later one.
    reset_fake_stdout();
    flush_output();
    EXPECT_TRUE(fake_writes.empty());
}

} // namespace
