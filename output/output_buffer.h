#pragma once

#include <cstddef>

// The buffer behind output/output.h, for the code that writes into it
// directly. Pending bytes run from the buffer's start to the pending end; a
// writer may put up to output_slack bytes past the block end before it settles.

inline constexpr std::size_t output_slack = 256;

// Where the next byte of output goes.
char* pending_end();

// Once the pending end reaches this, the block is full.
char* block_end();

// Makes `end` the pending end. A full block goes to standard output and what
// lies past it moves to the front. Returns the new pending end; a block that
// cannot be written ends the run instead (see end_after_failed_write()).
char* settle_pending(char* end);
