#pragma once

#include <poll.h>

// Waiting on a descriptor that was left non-blocking, for the writers and
// readers of the standard streams.

// Waits until `descriptor` is ready for `events` (POLLIN or POLLOUT), or has
// an error or hang-up that the next read or write will report; false only when
// it cannot be waited on. Async-signal-safe, and errno is kept on success.
bool wait_until_ready(int descriptor, short events);

// True when a read or write failed only because the descriptor is non-blocking
// and not ready.
bool would_block(int error);
