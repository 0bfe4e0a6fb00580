#include "platform/write_through-win32.h"

#include <algorithm>

DWORD write_through(HANDLE output, const char* data, std::size_t size, write_file_call write_file)
{
    // The smallest call that is still halved when the handle is short of memory.
    constexpr std::size_t smallest_halved = 4096;
    std::size_t most = size;
    while (size > 0) {
        DWORD written = 0;
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>({size, most, MAXDWORD}));
        const DWORD error = write_file(output, data, asked, &written);
        if (error == ERROR_NOT_ENOUGH_MEMORY && asked > smallest_halved) {
            most = asked / 2;
            continue;
        }
        if (error != 0) {
            return error;
        }
        if (written == 0) {
            // Nothing taken and nothing said: no later call would do better.
            return ERROR_WRITE_FAULT;
        }
        data += written;
        size -= written;
    }
    return 0;
}

DWORD write_file(HANDLE output, const char* data, DWORD size, DWORD* written)
{
    return ::WriteFile(output, data, size, written, nullptr) != FALSE ? 0 : ::GetLastError();
}
