// Preloaded into a program under test (LD_PRELOAD), this makes the write(2)
// call to standard output whose number FAIL_WRITE gives fail with ENOSPC, as
// on a disk that is full, and lets every other call through, as once the disk
// has room again. Without FAIL_WRITE every call goes through.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using write_function = ssize_t (*)(int, const void*, size_t);

// The calls to standard output so far.
long stdout_calls = 0;

// The number of the call that fails, 0 for none.
long failing_call()
{
    const char* number = std::getenv("FAIL_WRITE");
    return number == nullptr ? 0 : std::atol(number);
}

} // namespace

extern "C" ssize_t write(int descriptor, const void* data, size_t size)
{
    static const auto next_write = reinterpret_cast<write_function>(::dlsym(RTLD_NEXT, "write"));
    static const long failing = failing_call();
    if (descriptor == STDOUT_FILENO && ++stdout_calls == failing) {
        errno = ENOSPC;
        return -1;
    }
    return next_write(descriptor, data, size);
}
