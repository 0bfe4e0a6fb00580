#include "output/output_buffer.h"

#include <algorithm>
#include <cstring>

#include "output/line_end.h"
#include "output/output.h"
#include "platform/stdout.h"

namespace {

constexpr std::size_t largest_block = std::size_t{1} << 20;

// The program's output between flushes: the output engine's one piece of
// state that outlives a function call, as a stream's buffer would.
alignas(4096) char buffer[largest_block + output_slack];
std::size_t used = 0;
std::size_t block = 0;

// A writer puts up to output_slack bytes past the block's end before it
// settles, and a settle sends one block: a smaller block would leave more
// pending after each settle, until it ran past the buffer.
constexpr std::size_t smallest_block = output_slack;

// The block size, found on first use.
std::size_t block_size()
{
    if (block == 0) {
        block = std::clamp(stdout_block_size(largest_block), smallest_block, largest_block);
    }
    return block;
}

// Hands the first `size` bytes of the buffer to standard output. A write that
// fails ends the run there, so no later byte can follow a lost one.
void write_out(std::size_t size)
{
    const int error = write_stdout(buffer, size);
    if (error != 0) {
        used = 0; // nothing of the lost output stays pending
        end_after_failed_write(error);
    }
}

} // namespace

char* pending_end()
{
    block_size();
    return buffer + used;
}

char* block_end()
{
    return buffer + block_size();
}

char* settle_pending(char* end)
{
    used = static_cast<std::size_t>(end - buffer);
    if (used < block_size()) {
        return end;
    }
    write_out(block);
    used -= block;
    std::memmove(buffer, buffer + block, used);
    return buffer + used;
}

void write_text(std::string_view text)
{
    char* end = pending_end();
    char* const full = block_end();
    for (const char byte : text) {
        if (byte == '\n') {
            std::memcpy(end, line_end.data(), line_end.size());
            end += line_end.size();
        } else {
            *end++ = byte;
        }
        if (end >= full) {
            end = settle_pending(end);
        }
    }
    settle_pending(end);
}

void flush_output()
{
    if (used > 0) {
        write_out(used);
        used = 0;
    }
}
