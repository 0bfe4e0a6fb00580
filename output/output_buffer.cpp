#include "output/output_buffer.h"

#include <algorithm>
#include <cstring>

#include "output/line_end.h"
#include "output/output.h"
#include "platform/stdout.h"

namespace {

constexpr std::size_t largest_block = std::size_t{1} << 20;

// The program's output between flushes: the one piece of state that outlives
// a function call, as a stream's buffer would.
alignas(4096) char buffer[largest_block + output_slack];
std::size_t used = 0;
std::size_t block = 0;

// The block size, found on first use.
std::size_t block_size()
{
    if (block == 0) {
        block = std::clamp<std::size_t>(stdout_block_size(largest_block), 1, largest_block);
    }
    return block;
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
    if (!write_stdout(buffer, block)) {
        used = 0;
        return nullptr;
    }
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
            if (end == nullptr) {
                return;
            }
        }
    }
    settle_pending(end);
}

void flush_output()
{
    if (used > 0) {
        static_cast<void>(write_stdout(buffer, used));
        used = 0;
    }
}
