#pragma once

#include <cstddef>

// Standard output as the output buffer sees it: a place for whole blocks.
// Each platform supplies these; the unit tests supply their own.

// The size of the writes that suit standard output, at most `largest`; asked
// once, before the first write. A pipe is grown first, as far as it may be.
std::size_t stdout_block_size(std::size_t largest);

// Writes all `size` bytes to standard output, waiting for a slow reader also
// when the output was left non-blocking; false when it cannot. Safe to call
// from a signal handler on POSIX.
bool write_stdout(const char* data, std::size_t size);
