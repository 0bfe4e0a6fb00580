// Preloaded into a program under test (LD_PRELOAD), this holds back one call
// of tcsetattr(3), tcflush(3), read(2) or write(2), whichever DELAY_CALL
// names, the DELAY_AT-th (the first unless given), for DELAY_SECONDS (a
// decimal fraction) before it goes through, so that a test can stop, move or
// signal the process just before that call. Of read and write only the calls
// of one byte count: the pause's key and the newline after it. Every other
// call goes through at once.

#include <dlfcn.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Whether this call of `name` is the one to hold back.
bool held_call(const char* name)
{
    static long calls = 0;
    const char* chosen = std::getenv("DELAY_CALL");
    if (chosen == nullptr || std::strcmp(chosen, name) != 0) {
        return false;
    }
    const char* at = std::getenv("DELAY_AT");
    return ++calls == (at == nullptr ? 1 : std::atol(at));
}

// Sleeps for DELAY_SECONDS, on through stops and signals, keeping errno.
void hold_back()
{
    const char* seconds = std::getenv("DELAY_SECONDS");
    const double delay = seconds == nullptr ? 0.5 : std::strtod(seconds, nullptr);
    const auto whole = static_cast<time_t>(delay);
    timespec left = {whole, static_cast<long>((delay - static_cast<double>(whole)) * 1e9)};
    const int saved_errno = errno;
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = saved_errno;
}

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int tcsetattr(int descriptor, int when, const termios* settings)
{
    static const auto next_tcsetattr = next<int (*)(int, int, const termios*)>("tcsetattr");
    if (held_call("tcsetattr")) {
        hold_back();
    }
    return next_tcsetattr(descriptor, when, settings);
}

extern "C" int tcflush(int descriptor, int queue)
{
    static const auto next_tcflush = next<int (*)(int, int)>("tcflush");
    if (held_call("tcflush")) {
        hold_back();
    }
    return next_tcflush(descriptor, queue);
}

extern "C" ssize_t read(int descriptor, void* data, size_t size)
{
    static const auto next_read = next<ssize_t (*)(int, void*, size_t)>("read");
    if (size == 1 && held_call("read")) {
        hold_back();
    }
    return next_read(descriptor, data, size);
}

extern "C" ssize_t write(int descriptor, const void* data, size_t size)
{
    static const auto next_write = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (size == 1 && held_call("write")) {
        hold_back();
    }
    return next_write(descriptor, data, size);
}
