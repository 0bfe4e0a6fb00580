#pragma once

#include <cstddef>

// Writes all `size` bytes to `descriptor`, going on after a write that takes
// only part or that a signal interrupts, and waiting for a slow reader also
// when the descriptor was left non-blocking. Returns 0 once all are written,
// or the errno of the write that failed.
int write_all(int descriptor, const char* data, std::size_t size);
