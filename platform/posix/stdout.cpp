#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/failure_line.h"
#include "platform/posix/nonblocking.h"
#include "platform/posix/pipe_growth.h"
#include "platform/stdout.h"

namespace {

// Writes all `size` bytes to `descriptor`, going on after a write that takes
// only part or that a signal interrupts, and waiting for a slow reader also
// when the descriptor was left non-blocking. Returns 0 once all are written,
// or the errno of the write that failed.
int write_all(int descriptor, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written > 0) {
            // A pipe or terminal may take part of a write; the rest follows.
            data += written;
            size -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            // A handler installed without SA_RESTART ran first, none of the
            // programs' own: the write goes on.
            continue;
        } else if (written < 0 && would_block(errno)) {
            // Output left non-blocking by whoever shares it: wait for the
            // reader rather than drop what it has not taken yet.
            if (!wait_until_ready(descriptor, POLLOUT)) {
                return EBADF;
            }
        } else {
            return written < 0 ? errno : EIO;
        }
    }
    return 0;
}

} // namespace

std::size_t stdout_block_size(std::size_t largest)
{
    struct stat status = {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        return largest;
    }
#ifdef F_SETPIPE_SZ
    // A pipe takes a write whole only up to its size, 16 pages unless grown
    // (64 KiB with 4 KiB pages, 1 MiB with 64 KiB pages).
    // An unprivileged process may grow it up to a limit the kernel sets
    // (1 MiB by default), so halve the request until it is granted.
    grow_pipe(largest, [](std::size_t size) {
        return ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(size)) >= 0;
    });
    const int size = ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
    if (size > 0) {
        return static_cast<std::size_t>(size);
    }
#endif
    return largest;
}

int write_stdout(const char* data, std::size_t size)
{
    return write_all(STDOUT_FILENO, data, size);
}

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
