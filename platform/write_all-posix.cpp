#include "platform/write_all-posix.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/wait-posix.h"

int write_all(int descriptor, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written > 0) {
            // A pipe or terminal may take part of a write; the rest follows.
            data += written;
            size -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            // A signal came first, a stop say: the write goes on.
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
