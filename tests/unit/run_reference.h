#pragma once

#include <string>

#include "fake_stdout.h"
#include "output/output.h"

// What the output tests compare against: every line formatted on its own.

#ifdef _WIN32
inline const std::string line_end = "\r\n";
#else
inline const std::string line_end = "\n";
#endif

// The number lines from `first` to `last` by `step`, counted in 64 bits, so
// that no bound can overflow.
std::string reference_run(long long first, long long last, int step);

// Where `actual` first differs from `expected`, with a little of each around
// it; empty when they are equal. Comparing megabytes of lines with EXPECT_EQ
// would print them whole.
std::string first_difference(const std::string& actual, const std::string& expected);

// Runs `write` against a fresh standard output and returns what reached it.
template <typename Writer> std::string output_of(Writer write)
{
    reset_fake_stdout();
    write();
    flush_output();
    return fake_output;
}
