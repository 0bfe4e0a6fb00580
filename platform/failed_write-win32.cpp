#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/failed_write.h"
#include "platform/stdout.h"
#include "platform/system_reason-win32.h"
#include "platform/write_through-win32.h"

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
