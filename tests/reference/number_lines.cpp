// number_lines FIRST STEP LAST: writes FIRST, FIRST + STEP, ... up to LAST,
// one decimal number a line, as `seq FIRST STEP LAST` does, for the end-to-end
// tests to hold the programs' longest runs against. It shares nothing with the
// programs' output engine: it keeps its number as decimal text and steps it
// digit by digit, as one counts on paper, and it is many times faster than seq
// for negative numbers.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int number_end = 32;

// The text of the current line: its digits end at number_end, where the
// newline is; a minus sign, when there is one, stands just before them.
struct line_text {
    // Room past the newline for the fixed-size copy of a line (see main).
    char bytes[number_end + 24];
    int digits_begin;
    bool negative;
};

// Sets `line` to the text of `value`.
void set_line(line_text& line, long long value)
{
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    int at = number_end;
    line.bytes[number_end] = '\n';
    do {
        line.bytes[--at] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    line.digits_begin = at;
    line.negative = value < 0;
    line.bytes[at - 1] = '-';
}

// Adds `step` (1 to 9) to the digits of `line`, carrying to the left.
void add_to_digits(line_text& line, int step)
{
    int at = number_end - 1;
    int carry = step;
    while (carry != 0) {
        if (at < line.digits_begin) {
            line.bytes[at] = '0';
            line.digits_begin = at;
        }
        const int digit = line.bytes[at] - '0' + carry;
        line.bytes[at] = static_cast<char>('0' + digit % 10);
        carry = digit / 10;
        --at;
    }
    line.bytes[line.digits_begin - 1] = '-';
}

// Takes `step` (1 to 9) from the digits of `line`, which are at least `step`,
// borrowing from the left, and drops a leading zero that is left.
void take_from_digits(line_text& line, int step)
{
    int at = number_end - 1;
    int borrow = step;
    while (borrow != 0) {
        const int digit = line.bytes[at] - '0' - borrow;
        borrow = digit < 0 ? 1 : 0;
        line.bytes[at] = static_cast<char>('0' + (digit + 10) % 10);
        --at;
    }
    while (line.digits_begin < number_end - 1 && line.bytes[line.digits_begin] == '0') {
        ++line.digits_begin;
    }
    line.bytes[line.digits_begin - 1] = '-';
}

// Steps the value of `line` up by `step` (1 to 9), across zero too.
void step_up(line_text& line, int step)
{
    if (!line.negative) {
        add_to_digits(line, step);
        return;
    }
    const int digit = line.bytes[number_end - 1] - '0';
    if (line.digits_begin == number_end - 1 && digit <= step) {
        // From -digit to step - digit, which is 0 or positive.
        line.bytes[number_end - 1] = static_cast<char>('0' + step - digit);
        line.negative = false;
        return;
    }
    take_from_digits(line, step);
}

// The last digit that the next step of `line` by `step` gives, or 0 when
// that step changes more than the last digit.
char next_last_digit(const line_text& line, char last_digit, int step)
{
    if (!line.negative) {
        return last_digit + step <= '9' ? static_cast<char>(last_digit + step) : '\0';
    }
    const char least = line.digits_begin == number_end - 1 ? '1' : '0';
    return last_digit - step >= least ? static_cast<char>(last_digit - step) : '\0';
}

// Reads a whole decimal argument into `value`; false if it is not one.
bool parse(const char* text, long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

// Writes all of `size` bytes at `data` to standard output; false on failure.
bool write_all(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Lines are gathered into writes of about this size.
constexpr std::size_t write_size = std::size_t{1} << 20;
char out[write_size + 64];

} // namespace

// Writes the lines its arguments name; status 2 for arguments it cannot
// take, 1 when a write fails (the reader has gone).
int main(int argc, char** argv)
{
    long long first = 0;
    long long step = 0;
    long long last = 0;
    if (argc != 4 || !parse(argv[1], first) || !parse(argv[2], step) || !parse(argv[3], last) ||
        step < 1 || step > 9 || first < -(1LL << 62) || last > (1LL << 62)) {
        std::fputs("usage: number_lines FIRST STEP LAST (STEP from 1 to 9)\n", stderr);
        return 2;
    }
    line_text line = {};
    set_line(line, first);
    std::size_t used = 0;
    // Most steps change the last digit alone: it is kept apart and written
    // after the rest of the line is copied, and the line's text changes only
    // when a step carries or borrows.
    char last_digit = line.bytes[number_end - 1];
    // The count alone decides where the run ends; the text is never read back
    // as a number.
    for (long long value = first; value <= last; value += step) {
        const int begin = line.digits_begin - (line.negative ? 1 : 0);
        const auto length = static_cast<std::size_t>(number_end + 1 - begin);
        // Lines are at most 21 bytes: copy a fixed 24, of which the next line
        // overwrites the rest.
        std::memcpy(out + used, line.bytes + begin, 24);
        used += length;
        out[used - 2] = last_digit;
        if (used >= write_size) {
            if (!write_all(out, used)) {
                return 1;
            }
            used = 0;
        }
        const char next = next_last_digit(line, last_digit, static_cast<int>(step));
        if (next != '\0') {
            last_digit = next;
        } else {
            line.bytes[number_end - 1] = last_digit;
            step_up(line, static_cast<int>(step));
            last_digit = line.bytes[number_end - 1];
        }
    }
    return write_all(out, used) ? 0 : 1;
}
