#pragma once

#include <string_view>

// Everything the programs write goes through here. It gathers in a buffer of
// the program's own and reaches standard output in writes as large as the
// output takes them, when a block is full and at flush_output(). Each '\n'
// leaves as the platform's line end. A write that fails ends the run at once
// (see end_after_failed_write() in platform/stdout.h): nothing is written
// after a lost block, so the output is always a whole prefix of the run's.

// Adds a fixed text to the output.
void write_text(std::string_view text);

// Adds one number line: the value in decimal, then a line end.
void write_number_line(int value);

// Adds the number lines first, first + step, ... up to the last one not above
// `last`, for a step from 1 to 9; nothing when first > last. No value past
// `last` is ever formed as an int, so a run may end at the top of the range.
void write_number_run(int first, int last, int step);

// Hands everything added so far to standard output.
void flush_output();
