#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/failed_write.h"
#include "platform/stdout.h"
#include "platform/write_through-win32.h"

namespace {

// The errors that say the reader of a pipe has gone.
bool reader_gone(DWORD error)
{
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
           error == ERROR_PIPE_NOT_CONNECTED;
}

// The system's text for `error` in US English, without its line end; its
// number where Windows has no such text in plain ASCII.
std::string reason(DWORD error)
{
    char text[512] = {};
    DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                         MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    while (length > 0 &&
           (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
        --length;
    }
    for (DWORD i = 0; i < length; ++i) {
        if (text[i] < ' ' || text[i] > '~') {
            length = 0;
        }
    }
    if (length == 0) {
        return "error " + std::to_string(error);
    }
    return std::string(text, length);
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
    write_stderr(failure_line(reason(code)) + "\r\n");
    std::exit(1);
}
