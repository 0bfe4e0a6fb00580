#include "platform/posix/nonblocking.h"

#include <poll.h>

#include <cerrno>

bool wait_until_ready(int descriptor, short events)
{
    const int saved_errno = errno;
    pollfd waited = {descriptor, events, 0};
    for (;;) {
        const int ready = ::poll(&waited, 1, -1);
        if (ready > 0) {
            // An error or hang-up is left for the read or write to report, as
            // it would on a blocking descriptor; only a closed one cannot wait.
            errno = saved_errno;
            return (waited.revents & POLLNVAL) == 0;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

bool would_block(int error)
{
    // The two are one value on some systems and two on others.
#if EAGAIN == EWOULDBLOCK
    return error == EAGAIN;
#else
    return error == EAGAIN || error == EWOULDBLOCK;
#endif
}
