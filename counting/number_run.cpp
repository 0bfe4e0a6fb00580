#include "counting/number_run.h"

#include <cstddef>
#include <cstring>

namespace {

// The longest number line: "-2147483648\n".
constexpr std::ptrdiff_t longest_line = 12;
constexpr std::ptrdiff_t newline_at = longest_line - 1;
constexpr std::ptrdiff_t block_size = 64 * 1024;

// Writes the line of `value` right-aligned in `line`, ending at newline_at, and
// returns where it starts.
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

} // namespace

// The text of the current value is kept and stepped in place, like an odometer:
// most steps change only the last digit, so a line costs a fixed-size copy into
// the block and a digit update. The value itself is kept as a long long, which
// decides when to stop and which way the magnitude moves.
void write_number_run(std::ostream& out, int first, int last, int step)
{
    // Room for one line past newline_at, so that every line is copied whole.
    char line[2 * longest_line] = {};
    char block[block_size];
    std::ptrdiff_t used = 0;
    long long value = first;
    std::ptrdiff_t start = set_line(line, value);
    char* const last_digit = line + newline_at - 1;

    while (value <= last) {
        std::memcpy(block + used, line + start, longest_line);
        used += longest_line - start;
        if (used > block_size - longest_line) {
            if (!out.write(block, used)) {
                return;
            }
            used = 0;
        }

        value += step;
        if (value >= step) {
            // Was non-negative: the magnitude grows, carrying leftwards.
            char* digit = last_digit;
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
        } else if (value < 0) {
            // Still negative: the magnitude shrinks, borrowing leftwards, and
            // loses its leading digit when that becomes a zero.
            char* digit = last_digit;
            *digit = static_cast<char>(*digit - step);
            while (*digit < '0') {
                *digit = static_cast<char>(*digit + 10);
                --digit;
                --*digit;
            }
            if (line[start + 1] == '0') {
                ++start;
                line[start] = '-';
            }
        } else {
            // Crossed zero: rare enough to write afresh.
            start = set_line(line, value);
        }
    }
    if (used > 0) {
        out.write(block, used);
    }
}
