#pragma once

#include <cstddef>

// Asks grow(size) for `largest` bytes, then for half as much each time it is
// refused (grow gives false), while the request is above 4 KiB. A user's
// limit on growing a pipe is a power of two pages, so a request that halves
// from a power of two meets it exactly.
inline void grow_pipe(std::size_t largest, bool (*grow)(std::size_t size))
{
    for (std::size_t size = largest; size > 4096; size /= 2) {
        if (grow(size)) {
            return;
        }
    }
}
