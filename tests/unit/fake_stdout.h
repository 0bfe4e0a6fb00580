#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A standard output in memory, in place of the platform's, for the tests of the
// output buffer. It asks for blocks of fake_block_size bytes, which each test
// program defines.
extern const std::size_t fake_block_size;

// Everything written so far, and the size of each write.
extern std::string fake_output;
extern std::vector<std::size_t> fake_writes;

// While not 0, every write is refused with this error; the refused bytes are
// still counted.
extern int fake_refusal;
extern std::size_t fake_refused_bytes;

// What end_after_failed_write() throws here, where the real one ends the run:
// the error it was handed.
struct fake_run_ended {
    int error;
};

// Forgets all writes and accepts writes again.
void reset_fake_stdout();
