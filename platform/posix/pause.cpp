#include "platform/posix/pause.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include "platform/posix/nonblocking.h"
#include "platform/stdout.h"

// At a terminal the pause blocks the signals it catches. They land only
// inside its one wait, ppoll() or pselect() with the mask from before, and
// SIGTTIN and SIGTTOU also inside each touch of the terminal, where the system
// refuses a job in the background with them. The handlers only note a signal.
// Each round of the loop acts on the notes first, and a readiness seen before
// a stop is never used after it.

namespace {

constexpr char pause_prompt[] = "Press any key to continue . . . ";

// The signals whose default action ends the process, but for SIGKILL, the
// real-time ones and the faults. SIGPIPE and SIGXFSZ are not among them:
// prepare_console() ignores both.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};
constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int fault_signals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// Room for the lists and the real-time signals: 31 of them with glibc, 29
// with musl, 62 on FreeBSD. A system with more leaves the rest uncaught.
constexpr int most_caught = 128;

// The actions that the caught signals had, by their place in caught_numbers.
int caught_numbers[most_caught];
struct sigaction actions_before[most_caught];
int caught_count = 0;

// The mask from before the pause, with which the wait lets signals in.
sigset_t mask_before;
// SIGTTIN and SIGTTOU, where they are caught rather than ignored.
sigset_t terminal_stops;

// Set by the handlers: the first ending signal, the last stop, a continue.
volatile std::sig_atomic_t ending_noted = 0;
volatile std::sig_atomic_t stop_noted = 0;
volatile std::sig_atomic_t continue_noted = 0;

// Whether the pause's single-key mode is on the terminal, set by the pause and
// not put back since; whether the pause's line is still the last one shown,
// with no stop taken since the mode was set. Read by the fault handler too.
volatile std::sig_atomic_t mode_on = 0;
volatile std::sig_atomic_t line_open = 1;
termios saved_settings;

// Whether the last stop that the pause took was dropped by the system, as
// Linux drops the stop of an orphaned process group.
bool stop_dropped = false;

// Standard input's and standard output's terminals opened anew, non-blocking,
// or -1; and whether standard output is a terminal at all.
int key_input = -1;
int line_output = -1;
bool output_is_terminal = false;

// True where the pause may touch standard input's terminal: its group is the
// foreground, or the terminal is no job control's of this session, as a
// pseudo-terminal's master end or another session's terminal.
bool in_foreground()
{
    const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
    return foreground == -1 || foreground == ::getpgrp() || ::tcgetsid(STDIN_FILENO) != ::getsid(0);
}

// Lets the caught terminal stops in around a touch of the terminal, or blocks
// them again: a job put in the background since in_foreground() looked (by
// SIGSTOP and bg) is then refused, the touch fails with EINTR, and the stop is
// noted.
void let_in_terminal_stops(bool let_in)
{
    ::sigprocmask(let_in ? SIG_UNBLOCK : SIG_BLOCK, &terminal_stops, nullptr);
}

// Sets single-key mode where it is not on: the settings that the terminal has
// now, saved to be put back, with ICANON and ECHO off, VMIN 1 and VTIME 0
// (ISIG stays on). With the mode on, ICANON or ECHO back on tell of a shell's
// settings, put there while the job was stopped by SIGSTOP.
void set_mode()
{
    termios now = {};
    if (::tcgetattr(STDIN_FILENO, &now) != 0 ||
        (mode_on != 0 && (now.c_lflag & static_cast<tcflag_t>(ICANON | ECHO)) == 0)) {
        return;
    }
    saved_settings = now;
    termios single_key = now;
    single_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    single_key.c_cc[VMIN] = 1;
    single_key.c_cc[VTIME] = 0;
    let_in_terminal_stops(true);
    const bool set = ::tcsetattr(STDIN_FILENO, TCSANOW, &single_key) == 0;
    let_in_terminal_stops(false);
    if (set) {
        mode_on = 1;
        line_open = 1;
    }
}

// Puts the saved settings back where the pause's mode is on and the terminal
// is this job's; in the background it is another's. Async-signal-safe.
void put_back()
{
    if (mode_on == 0 || !in_foreground()) {
        return;
    }
    let_in_terminal_stops(true);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings) == 0) {
        mode_on = 0;
    }
    let_in_terminal_stops(false);
}

// Puts the terminal back and ends the pause's line where it is still the
// last one and the newline will not wait (output stopped with Ctrl-S leaves
// it out), before a signal ends the process. Async-signal-safe.
void leave_terminal()
{
    put_back();
    if (line_open == 0 || !output_is_terminal || !in_foreground()) {
        return;
    }
    pollfd output = {line_output >= 0 ? line_output : STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&output, 1, 0) == 1 && (output.revents & POLLOUT) != 0) {
        [[maybe_unused]] const ssize_t written = ::write(output.fd, "\n", 1);
    }
}

extern "C" void note_ending(int number)
{
    if (ending_noted == 0) {
        ending_noted = number;
    }
}

extern "C" void note_stop(int number)
{
    stop_noted = number;
}

extern "C" void note_continue(int /*number*/)
{
    continue_noted = 1;
}

// SA_RESETHAND has put the default action back: the signal raised here lands
// once this returns, and a fault comes again.
extern "C" void end_on_fault(int number)
{
    leave_terminal();
    static_cast<void>(::raise(number));
}

// Lets in every caught signal that is pending, one a round: a handler blocks
// the rest. Sets errno.
void let_pending_in()
{
    const timespec no_time = {};
#ifdef TALLIK_PAUSE_PSELECT
    while (::pselect(0, nullptr, nullptr, nullptr, &no_time, &mask_before) < 0 && errno == EINTR) {
    }
#else
    while (::ppoll(nullptr, 0, &no_time, &mask_before) < 0 && errno == EINTR) {
    }
#endif
}

// Takes `number` with its default action: it stops or ends the process, or,
// where the system drops a stop, returns at once. The caught signals stay
// blocked but for this one.
void take_by_default(int number)
{
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    struct sigaction noting = {};
    ::sigaction(number, &default_action, &noting);
    static_cast<void>(::raise(number));
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, number);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    ::sigprocmask(SIG_BLOCK, &just_this, nullptr);
    ::sigaction(number, &noting, nullptr);
}

// Acts on the notes once every pending signal is noted. The first ending
// signal ends the process as it would; it comes before a stop that came with
// it. A stop is taken once, however many came, with the terminal put back
// first. Its SIGCONT tells it from one that the system dropped.
void act_on_notes()
{
    for (;;) {
        let_pending_in();
        if (const int ending = ending_noted; ending != 0) {
            leave_terminal();
            take_by_default(ending);
            std::_Exit(128 + ending); // not reached: the signal ends the process
        }
        const int stop = stop_noted;
        continue_noted = 0;
        if (stop == 0) {
            return;
        }
        put_back();
        stop_noted = 0;
        take_by_default(stop);
        let_pending_in();
        stop_dropped = continue_noted == 0;
        line_open = line_open != 0 && stop_dropped ? 1 : 0;
    }
}

// Waits until watched[0] is ready, standard output reports an error
// (watched[1], asked for no event: a pipe with no reader) or a caught signal
// lands, for up to `timeout` (none: no bound). Gives what ppoll() gives.
int wait_for_events(pollfd (&watched)[2], const timespec* timeout)
{
#ifdef TALLIK_PAUSE_PSELECT
    // select() serves reading and writing only: standard output's error and
    // a hang-up asked for no event go unseen.
    pollfd& first = watched[0];
    fd_set reading;
    fd_set writing;
    FD_ZERO(&reading);
    FD_ZERO(&writing);
    if ((first.events & POLLIN) != 0) {
        FD_SET(first.fd, &reading);
    }
    if ((first.events & POLLOUT) != 0) {
        FD_SET(first.fd, &writing);
    }
    const int top = first.events != 0 ? first.fd + 1 : 0;
    const int ready = ::pselect(top, &reading, &writing, nullptr, timeout, &mask_before);
    first.revents = 0;
    watched[1].revents = 0;
    if (ready > 0) {
        first.revents = static_cast<short>((FD_ISSET(first.fd, &reading) ? POLLIN : 0) |
                                           (FD_ISSET(first.fd, &writing) ? POLLOUT : 0));
    }
    return ready;
#else
    return ::ppoll(watched, 2, timeout, &mask_before);
#endif
}

// Reads one byte of the key without blocking: from standard input's terminal
// opened anew, or as many as FIONREAD says are there; on a pipe, as it comes.
// At a terminal, the rest of the input is dropped. Gives whether the wait is
// over: a byte, the end of input or an error, not a byte that another reader
// took or a stop that came first.
bool take_byte(bool at_terminal)
{
    char byte = 0;
    int there = 1;
    ssize_t got = -1;
    errno = EAGAIN;
    let_in_terminal_stops(true); // none on a pipe
    if (key_input >= 0) {
        got = ::read(key_input, &byte, 1);
    } else if (!at_terminal || (::ioctl(STDIN_FILENO, FIONREAD, &there) == 0 && there > 0)) {
        got = ::read(STDIN_FILENO, &byte, 1);
    }
    const int error = errno;
    if (got > 0 && at_terminal) {
        static_cast<void>(::tcflush(STDIN_FILENO, TCIFLUSH));
    }
    let_in_terminal_stops(false);
    if (there == 0) {
        // Readable with nothing there: a hang-up, which select() tells so.
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        return ::poll(&input, 1, 0) == 1 && (input.revents & (POLLHUP | POLLERR)) != 0;
    }
    // EIO: refused in the background, where SIGTTIN is ignored; or hung up.
    return got >= 0 || (error != EINTR && !would_block(error) && (error != EIO || in_foreground()));
}

// Waits for the key, then for standard output to take the newline after it.
// Each round acts on the notes; in the foreground, sets the mode; waits,
// watching standard input only where the key may be read; and reads it only
// on that wait's readiness with no signal since. Gives 0, or the errno of
// standard output: EPIPE at once when its reader leaves, as `| head` does.
int wait_for_key(bool at_terminal)
{
    const timespec look_again = {0, 250'000'000};
    bool key_taken = false;
    for (;;) {
        act_on_notes();
        const bool here = in_foreground();
        if (at_terminal && here && !key_taken) {
            set_mode();
        }
        if (stop_noted != 0) {
            continue;
        }
        // In the background, stop as the system stops a job that touches the
        // terminal; where SIGTTOU cannot, no signal tells of fg: look again.
        if (!here && !key_taken && sigismember(&terminal_stops, SIGTTOU) == 1 && !stop_dropped) {
            stop_noted = SIGTTOU;
            continue;
        }
        pollfd watched[] = {{STDIN_FILENO, static_cast<short>(here ? POLLIN : 0), 0},
                            {STDOUT_FILENO, 0, 0}};
        if (key_taken) {
            watched[0] = {line_output >= 0 ? line_output : STDOUT_FILENO, POLLOUT, 0};
        }
        const int ready = wait_for_events(watched, here || key_taken ? nullptr : &look_again);
        if (ready < 0 && errno != EINTR) {
            return 0;
        }
        // ppoll() reports a ready descriptor ahead of a pending signal.
        let_pending_in();
        if (ready <= 0 || ending_noted != 0 || stop_noted != 0 || continue_noted != 0) {
            continue;
        }
        if ((watched[1].revents & (POLLERR | POLLHUP)) != 0) {
            return EPIPE;
        }
        if (key_taken && watched[0].revents != 0) {
            const ssize_t written = ::write(watched[0].fd, "\n", 1);
            if (written == 1) {
                return 0;
            }
            if (written < 0 && (errno == EINTR || would_block(errno))) {
                continue;
            }
            return written < 0 ? errno : EIO;
        }
        if ((watched[0].revents & (POLLHUP | POLLERR)) != 0 ||
            (!key_taken && (watched[0].revents & POLLIN) != 0 && take_byte(at_terminal))) {
            key_taken = true;
            put_back();
        }
    }
}

// Standard descriptor `descriptor`'s terminal opened anew by its name,
// non-blocking, with `flags`; -1 where no descriptor is free or the name opens
// another terminal (a pseudo-terminal's master end's /dev/ptmx makes a new one).
int reopen_terminal(int descriptor, int flags)
{
    char name[256];
    struct stat was = {};
    struct stat now = {};
    if (::isatty(descriptor) == 0 || ::ptsname(descriptor) != nullptr ||
        ::ttyname_r(descriptor, name, sizeof name) != 0 || ::fstat(descriptor, &was) != 0) {
        return -1;
    }
    const int reopened = ::open(name, flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (reopened >= 0 && (::fstat(reopened, &now) != 0 || now.st_rdev != was.st_rdev)) {
        ::close(reopened);
        return -1;
    }
    return reopened;
}

// Notes `number` among the caught signals, with the action it had, unless it
// was ignored, as a shell or nohup meant, or there is no room left.
bool remember_signal(int number)
{
    if (caught_count == most_caught ||
        ::sigaction(number, nullptr, &actions_before[caught_count]) != 0) {
        return false;
    }
    const struct sigaction& before = actions_before[caught_count];
    if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN) {
        return false;
    }
    caught_numbers[caught_count++] = number;
    return true;
}

// Catches `number` with `handler` where it was not ignored, and blocks it,
// unless it is a fault, which the code that runs raises.
void catch_signal(int number, void (*handler)(int), sigset_t& blocked)
{
    if (!remember_signal(number)) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    if (handler == end_on_fault) {
        action.sa_flags = static_cast<int>(SA_RESETHAND);
    } else {
        sigaddset(&blocked, number);
    }
    ::sigaction(number, &action, nullptr);
}

// Opens the terminals anew, then blocks the signals that the pause notes and
// catches them and the faults. No SA_RESTART: a touch of the terminal that a
// stop refuses must fail, not try again.
void start_catching()
{
    key_input = reopen_terminal(STDIN_FILENO, O_RDONLY);
    line_output = reopen_terminal(STDOUT_FILENO, O_WRONLY);
    output_is_terminal = ::isatty(STDOUT_FILENO) != 0;
#ifdef TALLIK_PAUSE_PSELECT
    // select() takes no descriptor from FD_SETSIZE on: standard output serves.
    if (line_output >= FD_SETSIZE) {
        ::close(line_output);
        line_output = -1;
    }
#endif
    // Nothing lands while the actions change; then the noted ones stay blocked.
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &mask_before);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int number : ending_signals) {
        catch_signal(number, note_ending, blocked);
    }
#ifdef SIGRTMIN
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        catch_signal(number, note_ending, blocked);
    }
#endif
    for (const int number : stop_signals) {
        catch_signal(number, note_stop, blocked);
    }
    catch_signal(SIGCONT, note_continue, blocked);
    for (const int number : fault_signals) {
        catch_signal(number, end_on_fault, blocked);
    }
    sigemptyset(&terminal_stops);
    for (const int stop : {SIGTTIN, SIGTTOU}) {
        if (sigismember(&blocked, stop) == 1) {
            sigaddset(&terminal_stops, stop);
        }
    }
    ::sigprocmask(SIG_SETMASK, &mask_before, nullptr);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
}

// Puts the caught signals' actions back, then the mask: a signal that came
// since the last wait lands now, with the action it had before the pause.
void stop_catching()
{
    for (int place = 0; place < caught_count; ++place) {
        ::sigaction(caught_numbers[place], &actions_before[place], nullptr);
    }
    caught_count = 0;
    ::sigprocmask(SIG_SETMASK, &mask_before, nullptr);
    for (int* reopened : {&key_input, &line_output}) {
        if (*reopened >= 0) {
            ::close(*reopened);
            *reopened = -1;
        }
    }
}

} // namespace

void press_any_key()
{
    // Standard input decides, whatever standard output is. The prompt goes
    // out before anything is caught, so that a signal while it waits for a
    // slow reader takes its own course.
    const bool at_terminal = ::isatty(STDIN_FILENO) != 0;
    int error = write_stdout(pause_prompt, sizeof pause_prompt - 1);
    if (error == 0) {
        if (at_terminal) {
            start_catching();
        } else {
            ::sigprocmask(SIG_BLOCK, nullptr, &mask_before);
        }
        error = wait_for_key(at_terminal);
        if (at_terminal) {
            put_back();
            stop_catching();
        }
    }
    // Nobody is left to see a prompt or to answer one.
    if (error != 0) {
        end_after_failed_write(error);
    }
}
