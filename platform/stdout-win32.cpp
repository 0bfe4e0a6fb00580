#include <windows.h>

#include <algorithm>

#include "platform/stdout.h"

std::size_t stdout_block_size(std::size_t largest)
{
    // Consoles, pipes and files all take large writes.
    return largest;
}

bool write_stdout(const char* data, std::size_t size)
{
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        return false;
    }
    // One WriteFile for the whole block where the handle takes it; a console
    // that runs short of memory for a large write gets smaller ones.
    std::size_t most = size;
    while (size > 0) {
        DWORD written = 0;
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>({size, most, MAXDWORD}));
        if (::WriteFile(output, data, asked, &written, nullptr) == FALSE) {
            if (::GetLastError() == ERROR_NOT_ENOUGH_MEMORY && most > 4096) {
                most = asked / 2;
                continue;
            }
            return false;
        }
        if (written == 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}
