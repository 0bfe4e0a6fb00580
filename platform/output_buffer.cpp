#include "platform/output_buffer.h"

#include <algorithm>
#include <cstring>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include "platform/line_end.h"
#include "platform/output.h"
#include "platform/stdout.h"

namespace {

constexpr std::size_t largest_block = std::size_t{1} << 20;

// The program's output between flushes: the one piece of state that outlives
// a function call, as a stream's buffer would.
alignas(4096) char buffer[largest_block + output_slack];
std::size_t used = 0;
std::size_t block = 0;

// Makes every page of the buffer resident, so that a run needs the same memory
// whatever it writes.
void claim_buffer()
{
#ifdef MADV_POPULATE_WRITE
    // One call brings in all the pages, at a fraction of the cost of touching
    // them one by one.
    if (::madvise(buffer, largest_block, MADV_POPULATE_WRITE) == 0) {
        return;
    }
#endif
    std::memset(buffer, 0, sizeof buffer);
}

// The block size, found on first use, when the buffer is claimed too.
std::size_t block_size()
{
    if (block == 0) {
        block = std::clamp<std::size_t>(stdout_block_size(largest_block), 1, largest_block);
        claim_buffer();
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
