#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "output/group_piece.h"
#include "output/line_end.h"
#include "output/output.h"
#include "output/output_buffer.h"

// Number runs are written straight into the output buffer, a group of lines at
// a time. A group is the lines that share all but their last digit: 10, 11,
// ... 19, or 4, 6, 8 for a step of 2. Its text is kept as a template of
// 16-byte pieces, held as pairs of 64-bit words. The next group
// differs only in its tens digits, so the template steps to it by adding, byte
// by byte, a mask that holds 1 (or -1) at each line's tens digit; when the tens
// digit wraps, a second mask sets it back and steps the hundreds digit. Only a
// carry past the hundreds digit lays the template out afresh. Lines outside
// whole groups, at the ends of a run and near zero, are formatted one by one.
//
// Why: formatting every line on its own made program 6 to 10^8 into
// /dev/null take 2.55 s; the templates take 0.124 s, and seq 1.35 s (medians
// of 11 paired runs of `printf '6\n100000000\n' | cuentik >/dev/null`).

namespace {

// The template is held and copied in pieces of this size.
constexpr std::size_t piece = sizeof(group_piece);

// The longest line, "-2147483648" and a line end, fits in one piece.
constexpr std::size_t longest_line = 11 + line_end.size();
static_assert(longest_line <= piece);

// Ten of the longest lines, rounded up to whole pieces.
constexpr std::size_t most_pieces = (10 * longest_line + piece - 1) / piece;
static_assert(most_pieces * piece <= output_slack);

// How many decimal digits `n` has.
int digit_count(unsigned long long n)
{
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// 10 to the power `exponent`.
long long power_of_ten(int exponent)
{
    long long power = 1;
    while (exponent-- > 0) {
        power *= 10;
    }
    return power;
}

// Writes the line of `value` at `text`, which has room for one piece, and
// returns its length.
std::size_t format_line(char* text, long long value)
{
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    const auto digits = static_cast<std::size_t>(digit_count(magnitude));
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

// How many whole groups of `lines` lines, the first starting at `value`, lie
// within `last` and keep the length of their lines; 0 when `value` does not
// start a group. Groups start at a multiple of ten, or for negative values at
// the most negative line of a group, and hold at least one tens digit.
long long whole_groups(long long value, long long last, int step, int lines)
{
    const long long span = static_cast<long long>(lines - 1) * step;
    long long same_length = 0;
    if (value >= 10 && value % 10 == 0) {
        const long long prefix = value / 10;
        same_length = power_of_ten(digit_count(static_cast<unsigned long long>(prefix))) - prefix;
    } else if (value <= -10 && -value % 10 == 10 - step) {
        const long long prefix = -value / 10;
        same_length =
            prefix - power_of_ten(digit_count(static_cast<unsigned long long>(prefix)) - 1) + 1;
    } else {
        return 0;
    }
    if (value + span > last) {
        return 0;
    }
    return std::min(same_length, (last - span - value) / 10 + 1);
}

// Lays out in `text` the group of `lines` lines of `length` bytes that starts
// at `first`. `text` has room for a piece past the group.
void lay_out_group(char* text, long long first, int step, int lines, std::size_t length)
{
    char line[piece] = {};
    format_line(line, first);
    const std::size_t last_digit = length - line_end.size() - 1;
    const int digit_step = first < 0 ? -step : step;
    for (int i = 0; i < lines; ++i) {
        char* at = text + static_cast<std::size_t>(i) * length;
        std::memcpy(at, line, piece);
        at[last_digit] = static_cast<char>(line[last_digit] + i * digit_step);
    }
}

// The mask that adds `tens` to each line's tens digit and `hundreds` to the
// digit before it, for a group of `lines` lines of `length` bytes; `hundreds`
// is 0 unless the lines have a hundreds digit.
template <std::size_t pieces>
void make_mask(group_piece (&mask)[pieces], int lines, std::size_t length, int tens, int hundreds)
{
    char bytes[pieces * piece] = {};
    const std::size_t group_length = static_cast<std::size_t>(lines) * length;
    for (std::size_t at = length - line_end.size() - 2; at < group_length && at < sizeof bytes;
         at += length) {
        bytes[at] = static_cast<char>(tens);
        if (hundreds != 0) {
            bytes[at - 1] = static_cast<char>(hundreds);
        }
    }
    for (std::size_t i = 0; i < pieces; ++i) {
        mask[i] = load_piece(bytes + i * piece);
    }
}

// Writes `groups` whole groups from `first` at `end` and returns the new
// pending end, or nullptr once a write fails. All the groups have `lines`
// lines of `length` bytes, which fill `pieces` pieces.
template <std::size_t pieces>
char* write_groups(char* end, long long first, long long groups, int step, int lines,
                   std::size_t length)
{
    const std::size_t group_length = static_cast<std::size_t>(lines) * length;
    // Positive values count up; negative ones count their magnitudes down.
    const bool negative = first < 0;
    const int up = negative ? -1 : 1;

    // From one group to the next the tens digit steps; when it wraps, from 9
    // to 0 or back, the hundreds digit steps instead.
    group_piece next[pieces];
    group_piece wrap[pieces];
    make_mask(next, lines, length, up, 0);
    const bool has_hundreds = length - line_end.size() - (negative ? 1 : 0) >= 3;
    make_mask(wrap, lines, length, -9 * up, has_hundreds ? up : 0);

    char* const full = block_end();
    char text[most_pieces * piece + piece] = {};
    group_piece group[pieces];
    while (groups > 0) {
        lay_out_group(text, first, step, lines, length);
        for (std::size_t i = 0; i < pieces; ++i) {
            group[i] = load_piece(text + i * piece);
        }
        for (;;) {
            const long long magnitude = negative ? -first : first;
            long long run =
                std::min(groups, negative ? magnitude / 10 % 10 + 1 : 10 - magnitude / 10 % 10);
            groups -= run;
            first += 10 * run;
            for (;;) {
                for (std::size_t i = 0; i < pieces; ++i) {
                    store_piece(end + i * piece, group[i]);
                }
                end += group_length;
                if (end >= full) {
                    end = settle_pending(end);
                    if (end == nullptr) {
                        return nullptr;
                    }
                }
                if (--run == 0) {
                    break;
                }
                for (std::size_t i = 0; i < pieces; ++i) {
                    group[i] = add_bytes(group[i], next[i]);
                }
            }
            // A carry past the hundreds digit lays the template out afresh.
            const long long hundreds = (negative ? -first : first) / 100 % 10;
            if (groups == 0 || hundreds == (negative ? 9 : 0)) {
                break;
            }
            for (std::size_t i = 0; i < pieces; ++i) {
                group[i] = add_bytes(group[i], wrap[i]);
            }
        }
    }
    return end;
}

using group_writer = char* (*)(char*, long long, long long, int, int, std::size_t);

// write_groups for each number of pieces from 1 to most_pieces. With the
// count fixed when it is compiled, each copy loop unrolls into straight
// stores: one writer whose count is known only at run time took program 6 to
// 10^8 into /dev/null 0.183 s, against 0.124 s with the table (same runs).
template <std::size_t... index>
constexpr std::array<group_writer, sizeof...(index)>
group_writers(std::index_sequence<index...> /*pieces*/)
{
    return {write_groups<index + 1>...};
}

// Writes `groups` whole groups as write_groups does, choosing the copy size
// that fits them.
char* write_group_stretch(char* end, long long first, long long groups, int step, int lines)
{
    static constexpr auto writers = group_writers(std::make_index_sequence<most_pieces>{});
    char line[piece] = {};
    const std::size_t length = format_line(line, first);
    const std::size_t pieces = (static_cast<std::size_t>(lines) * length + piece - 1) / piece;
    return writers[pieces - 1](end, first, groups, step, lines, length);
}

} // namespace

void write_number_run(int first, int last, int step)
{
    // Whole groups need a step that divides ten.
    const int lines = 10 % step == 0 ? 10 / step : 0;
    char* end = pending_end();
    char* const full = block_end();
    long long value = first;
    while (value <= last) {
        const long long groups = lines > 0 ? whole_groups(value, last, step, lines) : 0;
        if (groups > 0) {
            end = write_group_stretch(end, value, groups, step, lines);
            value += 10 * groups;
        } else {
            end += format_line(end, value);
            value += step;
            if (end >= full) {
                end = settle_pending(end);
            }
        }
        if (end == nullptr) {
            return;
        }
    }
    settle_pending(end);
}

void write_number_line(int value)
{
    write_number_run(value, value, 1);
}
