#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/failed_write.h"
#include "platform/stdout.h"

namespace {

const char* program_name = "";

// Writes all of `text` to standard error, as far as it takes it.
void write_stderr(const std::string& text)
{
    const char* data = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

} // namespace

void set_program_name(const char* name)
{
    program_name = name;
}

void end_after_failed_write(int error)
{
    // EPIPE: the reader has gone, as `| head` does once it has seen enough.
    if (error == EPIPE) {
        std::exit(0);
    }
    // The programs never set a locale, so the reason is the C locale's ASCII.
    write_stderr(std::string(program_name) +
                 ": standard output could not be written: " + std::strerror(error) + "\n");
    std::exit(1);
}
