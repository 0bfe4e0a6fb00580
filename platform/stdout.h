#pragma once

#include <cstddef>

// Standard output as the output buffer sees it: a place for whole blocks.
// Each platform supplies these; the unit tests supply their own.

// The size of the writes that suit standard output, at most `largest`; asked
// once, before the first write. A pipe is first set to `largest` bytes, or to
// the most below that which the system grants, and so may shrink a pipe that
// a parent grew beyond it.
std::size_t stdout_block_size(std::size_t largest);

// Writes all `size` bytes to standard output, waiting for a slow reader also
// when the output was left non-blocking. Returns 0 once all are written, or
// the system's error code (errno, or GetLastError() on Windows) when they
// cannot be.
int write_stdout(const char* data, std::size_t size);

// Ends the run after a write to standard output failed with `error`, so that
// nothing more is written, read or waited for. A reader that has gone is no
// fault: the run ends quietly with status 0. Any other error ends it with
// status 1 and one line on standard error that names the program and the
// system's reason.
[[noreturn]] void end_after_failed_write(int error);
