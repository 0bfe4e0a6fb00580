#include <windows.h>

#include "platform/stdout.h"
#include "platform/write_through-win32.h"

std::size_t stdout_block_size(std::size_t largest)
{
    // Consoles, pipes and files all take large writes.
    return largest;
}

int write_stdout(const char* data, std::size_t size)
{
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        // No standard output at all, as for a program started without one.
        return ERROR_INVALID_HANDLE;
    }
    // One WriteFile for the whole block where the handle takes it.
    return static_cast<int>(write_through(output, data, size, write_file));
}
