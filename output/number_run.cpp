#include <algorithm>
#include <cstring>

#include "output/line_end.h"
#include "output/output.h"
#include "output/output_buffer.h"

// Number runs are written straight into the output buffer a group at a time.
// A group is the lines that share all but their last digit: 10, 11, ... 19,
// or 4, 6, 8 for a step of 2. Its text is laid out once and copied out a line
// at a time; the next group differs only in its tens digits, so each line's is
// stepped in place as it is copied, and the text is copied again. When the
// tens digit would wrap, and at the ends of the run, the next group is laid
// out afresh.
//
// Why: against formatting every line on its own into the same buffer, the
// groups take program 6 to 10^8 in 0.28 of the time through a pipe and 0.084
// into /dev/null, and program 7 from 0 to 2*10^8 in 0.15 into /dev/null
// (medians of 11 paired runs of `printf '6\n100000000\n' | cuentik | cat
// >/dev/null`, of the same with `>/dev/null` in place of the pipe, and of
// `printf '7\n0\n200000000\n' | cuentik >/dev/null`).

namespace {

// Room for one line, copied whole: "-2147483648" and a line end fit in it.
constexpr std::size_t line_room = 16;
static_assert(11 + line_end.size() <= line_room);

// Room for a group of up to ten lines, each copied with a line's room. The
// copies reach no further than this past the pending end, which lies within
// the block, so it must fit in the slack past a block's end.
constexpr std::size_t group_room = 10 * line_room;
static_assert(group_room <= output_slack);

// Writes the line of `value` at `text`, which has a line's room, and returns
// its length.
std::size_t format_line(char* text, long long value)
{
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    std::size_t digits = 1;
    for (unsigned long long rest = magnitude; rest >= 10; rest /= 10) {
        ++digits;
    }
    const std::size_t length = (value < 0 ? 1 : 0) + digits + line_end.size();
    char* digit = text + length - line_end.size();
    std::memcpy(digit, line_end.data(), line_end.size());
    do {
        *--digit = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--digit = '-';
    }
    return length;
}

// The last value of the group that holds `value`: the values of its sign that
// share all but their last digit with it.
long long group_end(long long value)
{
    if (value >= 0) {
        return value / 10 * 10 + 9;
    }
    return value > -10 ? -1 : value / 10 * 10;
}

// How many groups, from the one at `value` on, differ from it only in their
// tens digit; `value` has at least two digits.
long long groups_before_wrap(long long value)
{
    if (value > 0) {
        return 10 - value / 10 % 10;
    }
    // Magnitudes count down, to a tens digit of 0 but not to a prefix of 0.
    const long long prefix = -value / 10;
    return prefix % 10 + (prefix >= 10 ? 1 : 0);
}

// Lays out at `text` the `lines` lines from `value` by `step`, which share all
// but their last digit, and returns the length of each line.
std::size_t lay_out_group(char* text, long long value, int step, int lines)
{
    char line[line_room] = {};
    const std::size_t length = format_line(line, value);
    const std::size_t last_digit = length - line_end.size() - 1;
    const int digit_step = value < 0 ? -step : step;
    for (int i = 0; i < lines; ++i) {
        char* at = text + (static_cast<std::size_t>(i) * length);
        std::memcpy(at, line, line_room);
        at[last_digit] = static_cast<char>(line[last_digit] + (i * digit_step));
    }
    return length;
}

} // namespace

void write_number_run(int first, int last, int step)
{
    char text[group_room] = {};
    char* end = pending_end();
    char* const full = block_end();
    long long value = first;
    while (value <= last) {
        const long long group_last = std::min<long long>(group_end(value), last);
        const auto lines = static_cast<int>((group_last - value) / step + 1);
        const std::size_t length = lay_out_group(text, value, step, lines);
        const std::size_t group_length = static_cast<std::size_t>(lines) * length;
        // A whole group of lines with a tens digit is followed by the groups
        // that differ from it only there, as far as they lie within `last`.
        // Each copy steps that digit for the next one; a lone group's by 0.
        long long groups = 1;
        std::size_t tens = 0;
        int up = 0;
        if (lines * step == 10 && (value >= 10 || value <= -10)) {
            groups = std::min(groups_before_wrap(value), (last - group_last) / 10 + 1);
            tens = length - line_end.size() - 2;
            up = value < 0 ? -1 : 1;
        }
        value += static_cast<long long>(lines * step) + (10 * (groups - 1));
        for (; groups > 0; --groups) {
            for (std::size_t at = 0; at < group_length; at += length) {
                std::memcpy(end + at, text + at, line_room);
                text[at + tens] = static_cast<char>(text[at + tens] + up);
            }
            end += group_length;
            if (end >= full) {
                end = settle_pending(end);
            }
        }
    }
    settle_pending(end);
}

void write_number_line(int value)
{
    write_number_run(value, value, 1);
}
