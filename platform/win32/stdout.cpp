#include "platform/win32/writer_pieces.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/failure_line.h"
#include "platform/stdout.h"

namespace {

// The errors that say the reader of a pipe has gone.
bool reader_gone(DWORD error)
{
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
           error == ERROR_PIPE_NOT_CONNECTED;
}

// Writes `text` to standard error, as far as it takes it.
void write_stderr(const std::string& text)
{
    const HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
    if (errors != nullptr && errors != INVALID_HANDLE_VALUE) {
        static_cast<void>(write_through(errors, text.data(), text.size(), write_file));
    }
}

} // namespace

void end_after_failed_write(int error)
{
    const auto code = static_cast<DWORD>(error);
    if (reader_gone(code)) {
        std::exit(0);
    }
    write_stderr(failure_line(system_reason(code)) + "\r\n");
    std::exit(1);
}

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

std::string system_reason(DWORD error)
{
    char text[512] = {};
    DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                         MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    // The text ends with its line end, CR LF; a space before it goes too.
    while (length > 0 &&
           (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
        --length;
    }
    // A text with other control characters, or not in ASCII, would not be
    // read right at every console.
    for (DWORD i = 0; i < length; ++i) {
        if (text[i] < ' ' || text[i] > '~') {
            length = 0;
        }
    }
    if (length == 0) {
        return "error " + std::to_string(error);
    }
    return {text, length};
}
