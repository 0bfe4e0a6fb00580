#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/failed_write.h"
#include "platform/stdout.h"
#include "platform/write_all-posix.h"

void end_after_failed_write(int error)
{
    // EPIPE: the reader has gone, as `| head` does once it has seen enough.
    if (error == EPIPE) {
        std::exit(0);
    }
    // The programs never set a locale, so the reason is the C locale's ASCII.
    const std::string line = failure_line(std::strerror(error)) + "\n";
    static_cast<void>(write_all(STDERR_FILENO, line.data(), line.size()));
    std::exit(1);
}
