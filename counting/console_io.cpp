#include "counting/console_io.h"

#include <algorithm>
#include <iostream>
#include <limits>

#include "editions/edition.h"
#include "output/output.h"
#include "platform/console.h"

bool read_number(int& number)
{
    flush_output();
    // What `std::cin >> number` takes in the "C" locale: blanks, a sign and
    // decimal digits, up to the first character that is none of them, which
    // stays for the next read. The digits are added up as they come: libc++'s
    // extraction keeps every one of them until the last, so 50 MiB of zeros
    // before a number took 100 MB there.
    const std::istream::sentry blanks_skipped(std::cin);
    if (!blanks_skipped) {
        return false;
    }
    std::streambuf& input = *std::cin.rdbuf();
    using traits = std::streambuf::traits_type;
    traits::int_type next = input.sgetc();
    const bool negative = next == '-';
    if (negative || next == '+') {
        next = input.snextc();
    }
    // Past the size of the lowest int, every size stays out of range.
    constexpr long long out_of_range = -static_cast<long long>(std::numeric_limits<int>::min()) + 1;
    long long size = 0;
    bool any_digit = false;
    while (next >= '0' && next <= '9') {
        any_digit = true;
        size = std::min(size * 10 + (next - '0'), out_of_range);
        next = input.snextc();
    }
    if (traits::eq_int_type(next, traits::eof())) {
        std::cin.setstate(std::ios::eofbit);
    }
    const long long value = negative ? -size : size;
    if (!any_digit || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max()) {
        std::cin.setstate(std::ios::failbit);
        return false;
    }
    number = static_cast<int>(value);
    return true;
}

int end_program()
{
    if (pause_after_program) {
        flush_output();
        run_command("pause");
    }
    return 0;
}
