#include "counting/number_run.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// The longest number line: "-2147483648\n". A line is kept right-aligned in a
// buffer, its newline at newline_at, and starts at the index `start`.
constexpr std::ptrdiff_t longest_line = 12;
constexpr std::ptrdiff_t newline_at = longest_line - 1;
constexpr std::ptrdiff_t block_size = std::ptrdiff_t{64} * 1024;

// Writes the line of `value` into `line` and returns where it starts.
std::ptrdiff_t set_line(char* line, long long value)
{
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    std::ptrdiff_t start = newline_at;
    line[start] = '\n';
    do {
        line[--start] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        line[--start] = '-';
    }
    return start;
}

// Adds `step` to the non-negative value in `line`, carrying leftwards, and
// returns where the line now starts.
std::ptrdiff_t grow(char* line, std::ptrdiff_t start, int step)
{
    char* digit = line + newline_at - 1;
    *digit = static_cast<char>(*digit + step);
    while (*digit > '9') {
        *digit = static_cast<char>(*digit - 10);
        --digit;
        if (digit < line + start) {
            *digit = '0';
            --start;
        }
        ++*digit;
    }
    return start;
}

// Takes `step` from the magnitude of the negative value in `line`, which must
// exceed it, borrowing leftwards; returns where the line now starts.
std::ptrdiff_t shrink(char* line, std::ptrdiff_t start, int step)
{
    char* digit = line + newline_at - 1;
    *digit = static_cast<char>(*digit - step);
    if (*digit >= '0') {
        return start;
    }
    do {
        *digit = static_cast<char>(*digit + 10);
        --digit;
        --*digit;
    } while (*digit < '0');
    if (line[start + 1] == '0') {
        // The leading digit is gone: the sign moves into its place.
        ++start;
        line[start] = '-';
    }
    return start;
}

} // namespace

// The text of the current value is kept and stepped in place, like an odometer:
// most steps change only the last digit, so a line costs a fixed-size copy into
// the block and one digit update. Blocks go out exactly 64 KiB long, a line
// split across two where it falls on the edge. The run goes in at most two
// passes, negative values and then the rest, so that within a pass the
// magnitude only shrinks or only grows; the bounds are worked out in long long,
// where nothing overflows.
void write_number_run(std::ostream& out, int first, int last, int step)
{
    // Room past newline_at and past the block, so that every line can be
    // copied as 12 bytes.
    char line[2 * longest_line] = {};
    char block[block_size + longest_line];
    std::ptrdiff_t used = 0;

    long long value = first;
    while (value <= last) {
        const bool negative = value < 0;
        const long long pass_last = negative ? std::min(-1LL, static_cast<long long>(last)) : last;
        long long lines = (pass_last - value) / step + 1;
        std::ptrdiff_t start = set_line(line, value);
        value += lines * step;
        for (;;) {
            std::memcpy(block + used, line + start, longest_line);
            used += longest_line - start;
            if (used >= block_size) {
                if (!out.write(block, block_size)) {
                    return;
                }
                used -= block_size;
                std::memcpy(block, block + block_size, static_cast<std::size_t>(used));
            }
            if (--lines == 0) {
                break;
            }
            start = negative ? shrink(line, start, step) : grow(line, start, step);
        }
    }
    if (used > 0) {
        out.write(block, used);
    }
}
