#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pipe_growth.h"
#include "platform/stdout.h"
#include "platform/write_all-posix.h"

std::size_t stdout_block_size(std::size_t largest)
{
    struct stat status = {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        return largest;
    }
#ifdef F_SETPIPE_SZ
    // A pipe takes a write whole only up to its size, 64 KiB unless grown.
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
