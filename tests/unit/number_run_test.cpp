// The number-run writer against a plain reference: every line formatted on its
// own with std::to_string, counted in 64 bits so that no bound can overflow.

#include "counting/number_run.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string reference_run(long long first, long long last, int step)
{
    std::string text;
    for (long long value = first; value <= last; value += step) {
        text += std::to_string(value);
        text += '\n';
    }
    return text;
}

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
    std::ostringstream out;
    write_number_run(out, run.first, run.last, run.step);
    EXPECT_EQ(out.str(), reference_run(run.first, run.last, run.step));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NumberRunTest,
    testing::Values(
        // Short runs and the empty one.
        Span{1, 10, 1}, Span{5, 5, 1}, Span{1, 0, 1}, Span{10, -10, 2}, Span{4, 9, 2},
        Span{4, 5, 2},
        // Across zero, from each parity, so that both ways of stepping meet it.
        Span{-12, 12, 1}, Span{-4, 2, 2}, Span{-9, 9, 2}, Span{-1, 1, 2}, Span{-50, 50, 9},
        // Every change in digit count, up and down, over many 64 KiB blocks.
        Span{-1'000'001, 1'000'001, 1}, Span{-2'000'002, 2'000'002, 2},
        Span{999'990, 10'000'010, 1},
        // The ends of the int range: the last value is INT_MAX itself, or one
        // step short of it, and nothing past it may be written.
        Span{INT_MAX - 300'000, INT_MAX, 1}, Span{INT_MAX - 300'001, INT_MAX, 2},
        Span{INT_MAX - 300'000, INT_MAX, 2}, Span{INT_MAX - 300'000, INT_MAX - 1, 2},
        Span{INT_MAX, INT_MAX, 1}, Span{INT_MAX - 1, INT_MAX, 2},
        Span{INT_MIN, INT_MIN + 300'000, 1}, Span{INT_MIN, INT_MIN + 300'000, 2},
        Span{INT_MIN, INT_MIN, 2}, Span{INT_MIN, INT_MIN + 9, 9}));

// A stream buffer that records the size of every write and can refuse them all.
class RecordingBuffer : public std::streambuf {
  public:
    explicit RecordingBuffer(bool refuse) : refuse_(refuse)
    {
    }
    std::vector<std::streamsize> writes;

  protected:
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        writes.push_back(count);
        return refuse_ ? 0 : count;
    }
    int_type overflow(int_type) override
    {
        writes.push_back(1);
        return refuse_ ? traits_type::eof() : 0;
    }

  private:
    bool refuse_;
};

TEST(NumberRunWrites, GoOutInWholeBlocksOf64KiB)
{
    RecordingBuffer buffer(false);
    std::ostream out(&buffer);
    write_number_run(out, 1, 1'000'000, 1);

    ASSERT_GT(buffer.writes.size(), 2U);
    std::streamsize total = 0;
    for (std::size_t i = 0; i < buffer.writes.size(); ++i) {
        total += buffer.writes[i];
        if (i + 1 < buffer.writes.size()) {
            EXPECT_EQ(buffer.writes[i], 65536);
        }
    }
    EXPECT_EQ(total, static_cast<std::streamsize>(reference_run(1, 1'000'000, 1).size()));
}

TEST(NumberRunWrites, StopAtTheFirstFailure)
{
    // Without the stop, this run would format some 22 GB of lines.
    RecordingBuffer buffer(true);
    std::ostream out(&buffer);
    write_number_run(out, 1, INT_MAX, 1);
    EXPECT_EQ(buffer.writes.size(), 1U);
    EXPECT_TRUE(out.bad());
}

} // namespace
