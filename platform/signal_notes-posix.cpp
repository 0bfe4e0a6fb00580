#include "platform/signal_notes-posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>

namespace {

// The signals whose default action ends the process, apart from the faults
// and the real-time ones.
constexpr int ending_signals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1,   SIGUSR2, SIGALRM,
    SIGTERM, SIGXCPU, SIGXFSZ,   SIGVTALRM, SIGPROF,
#ifdef __linux__
    SIGPOLL, SIGPWR,  SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// Raised by the code that is running: a handler that only noted one would
// return to the same fault, or to an abort() that ends the process at once.
constexpr int fault_signals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Room for the signals above and the real-time ones: 33 on Linux, 62 on
// FreeBSD. The actions are kept by place in this list, never by signal
// number, which may be NSIG or more.
constexpr int most_caught = 128;

// The caught signals, their kinds, the actions they had and their notes.
// Filled before any handler is set, and read by the handlers.
int caught[most_caught];
signal_kind kinds[most_caught];
struct sigaction previous[most_caught];
volatile std::sig_atomic_t noted[most_caught];
int caught_count = 0;

// The pipe whose reading end wakes the wait; its writing end is non-blocking,
// so a handler never waits on it: a full pipe holds a wake-up already.
int wake_reading = -1;
int wake_writing = -1;

void (*fault_action)() = nullptr;

int place_of(int signal_number)
{
    for (int place = 0; place < caught_count; ++place) {
        if (caught[place] == signal_number) {
            return place;
        }
    }
    return -1;
}

// Notes the signal and wakes the wait. Keeps errno, which the code it
// interrupted may be about to read.
extern "C" void note_signal(int signal_number)
{
    const int saved_errno = errno;
    const int place = place_of(signal_number);
    if (place >= 0) {
        noted[place] = 1;
    }
    [[maybe_unused]] const ssize_t woken = ::write(wake_writing, "", 1);
    errno = saved_errno;
}

// SA_RESETHAND has put the default action back: the raised signal is taken
// with it as soon as this returns, and so is a fault, which comes again.
extern "C" void end_on_fault(int signal_number)
{
    fault_action();
    static_cast<void>(::raise(signal_number));
}

// Adds `signal_number` to the caught ones with `handler`, unless it was
// ignored or there is no room left for it.
void catch_signal(int signal_number, signal_kind kind, const struct sigaction& handler)
{
    if (caught_count == most_caught) {
        return;
    }
    struct sigaction& before = previous[caught_count];
    ::sigaction(signal_number, nullptr, &before);
    if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN) {
        return;
    }
    caught[caught_count] = signal_number;
    kinds[caught_count] = kind;
    noted[caught_count] = 0;
    ++caught_count;
    ::sigaction(signal_number, &handler, nullptr);
}

// The action that notes a signal. No SA_RESTART: a call that waits returns,
// and whoever made it sees the note. Every signal is held back while it runs.
struct sigaction noting_action()
{
    struct sigaction noting = {};
    noting.sa_handler = note_signal;
    sigfillset(&noting.sa_mask);
    return noting;
}

bool make_wake_pipe()
{
    int ends[2];
    if (::pipe(ends) != 0) {
        return false;
    }
    for (const int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    wake_reading = ends[0];
    wake_writing = ends[1];
    return true;
}

void drain_wake_pipe()
{
    char wakes[64];
    while (::read(wake_reading, wakes, sizeof wakes) > 0) {
    }
}

sigset_t caught_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int place = 0; place < caught_count; ++place) {
        sigaddset(&set, caught[place]);
    }
    return set;
}

} // namespace

int start_noting_signals(void (*on_fault)())
{
    if (!make_wake_pipe()) {
        return -1;
    }
    fault_action = on_fault;
    caught_count = 0;
    const struct sigaction noting = noting_action();
    for (const int signal_number : ending_signals) {
        catch_signal(signal_number, ending_signal, noting);
    }
#ifdef SIGRTMIN
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        catch_signal(signal_number, ending_signal, noting);
    }
#endif
    for (const int signal_number : stopping_signals) {
        catch_signal(signal_number, stopping_signal, noting);
    }
    catch_signal(SIGCONT, continuing_signal, noting);

    // Held back, the other signals wait until the process has ended; SIGTTOU
    // among them lets a job in the background put the terminal back.
    struct sigaction ending = {};
    ending.sa_handler = end_on_fault;
    ending.sa_flags = static_cast<int>(SA_RESETHAND);
    sigfillset(&ending.sa_mask);
    for (const int signal_number : fault_signals) {
        catch_signal(signal_number, ending_signal, ending);
    }
    return wake_reading;
}

int take_noted(signal_kind kind)
{
    drain_wake_pipe();
    int first = 0;
    for (int place = 0; place < caught_count; ++place) {
        if (kinds[place] == kind && noted[place] != 0) {
            noted[place] = 0;
            first = first != 0 ? first : caught[place];
        }
    }
    return first;
}

void stop_by_default(int signal_number)
{
    struct sigaction stopping = {};
    stopping.sa_handler = SIG_DFL;
    sigemptyset(&stopping.sa_mask);
    ::sigaction(signal_number, &stopping, nullptr);
    static_cast<void>(::raise(signal_number));
    const struct sigaction noting = noting_action();
    ::sigaction(signal_number, &noting, nullptr);
}

void end_by_default(int signal_number)
{
    struct sigaction ending = {};
    ending.sa_handler = SIG_DFL;
    sigemptyset(&ending.sa_mask);
    ::sigaction(signal_number, &ending, nullptr);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
    static_cast<void>(::raise(signal_number));
    // Not reached: every signal that is taken for an end ends the process.
    std::_Exit(128 + signal_number);
}

void stop_noting_signals(void (*while_held)())
{
    const sigset_t held = caught_set();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &held, &before);
    while_held();
    for (int place = 0; place < caught_count; ++place) {
        ::sigaction(caught[place], &previous[place], nullptr);
        if (noted[place] != 0) {
            static_cast<void>(::raise(caught[place]));
        }
    }
    caught_count = 0;
    ::close(wake_reading);
    ::close(wake_writing);
    wake_reading = wake_writing = -1;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}
