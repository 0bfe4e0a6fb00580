#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "platform/console.h"
#include "platform/posix/wait.h"
#include "platform/stdout.h"

// /bin/sh has no "pause", so this file stands in for the command interpreter
// and knows that one command, behaving as it does on Windows.
//
// At a terminal the pause blocks the signals it catches and lets them land
// only inside its one wait, ppoll() or pselect() with the mask from before,
// which unblocks them atomically with the wait; SIGTTIN and SIGTTOU, which
// the system sends a job that touches the terminal from the background, land
// inside those touches too. Their handlers only note them; the code after
// the wait acts on the notes. So no signal can come between a look at the
// notes and the wait, and none nests in another.

// macOS has no ppoll(); TALLIK_PAUSE_PSELECT takes the same path elsewhere.
#if defined(TALLIK_PAUSE_PSELECT) || defined(__APPLE__)
#define PAUSE_WAITS_IN_PSELECT 1
#endif

namespace {

constexpr char pause_prompt[] = "Press any key to continue . . . ";

enum class signal_kind { ending, stopping, continuing, fault };

struct caught_signal {
    int number;
    signal_kind kind;
};

// The signals that the pause catches at a terminal, apart from the real-time
// ones, which all end the process. SIGPIPE and SIGXFSZ are not among them:
// prepare_console() ignores both. A fault is raised by the code that runs, so
// its handler acts at once instead of noting it.
constexpr caught_signal caught_signals[] = {
    {SIGHUP, signal_kind::ending},    {SIGINT, signal_kind::ending},
    {SIGQUIT, signal_kind::ending},   {SIGUSR1, signal_kind::ending},
    {SIGUSR2, signal_kind::ending},   {SIGALRM, signal_kind::ending},
    {SIGTERM, signal_kind::ending},   {SIGXCPU, signal_kind::ending},
    {SIGVTALRM, signal_kind::ending}, {SIGPROF, signal_kind::ending},
#ifdef __linux__
    {SIGPOLL, signal_kind::ending},   {SIGPWR, signal_kind::ending},
    {SIGSTKFLT, signal_kind::ending},
#endif
#ifdef SIGEMT
    {SIGEMT, signal_kind::ending},
#endif
    {SIGTSTP, signal_kind::stopping}, {SIGTTIN, signal_kind::stopping},
    {SIGTTOU, signal_kind::stopping}, {SIGCONT, signal_kind::continuing},
    {SIGILL, signal_kind::fault},     {SIGTRAP, signal_kind::fault},
    {SIGABRT, signal_kind::fault},    {SIGBUS, signal_kind::fault},
    {SIGFPE, signal_kind::fault},     {SIGSEGV, signal_kind::fault},
    {SIGSYS, signal_kind::fault},
};

// Room for the table and the real-time signals: 31 of them with glibc, 62 on
// FreeBSD. A system with more leaves the rest uncaught.
constexpr int most_caught = 128;

// The actions that the caught signals had, by their place in `caught_numbers`,
// never by signal number, which may run past any array.
int caught_numbers[most_caught];
struct sigaction actions_before[most_caught];
int caught_count = 0;

// The mask from before the pause; the wait lets the caught signals in with it.
sigset_t wait_mask;

// The stops that the system sends a job in the background that touches the
// terminal, SIGTTIN and SIGTTOU, where they are caught rather than ignored.
sigset_t terminal_stops;

// Set by the handlers, and by the code after the wait while the caught
// signals are blocked: the first ending signal, the last stop, and whether
// single-key mode is to be set (again) once the terminal is this job's.
volatile std::sig_atomic_t ending_noted = 0;
volatile std::sig_atomic_t stop_noted = 0;
volatile std::sig_atomic_t mode_wanted = 1;

// The settings to put back, and the name of standard output's terminal,
// empty where it is none or a pseudo-terminal's master end, whose name
// (/dev/ptmx) opens another one. Read by the fault handler too.
termios saved_settings;
char own_terminal[256];
bool output_is_terminal = false;

// Returns the saved settings with ICANON and ECHO off, VMIN 1 and VTIME 0;
// ISIG stays on, so Ctrl-C, Ctrl-\ and Ctrl-Z still send their signals.
termios single_key_settings()
{
    termios single_key = saved_settings;
    single_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    single_key.c_cc[VMIN] = 1;
    single_key.c_cc[VTIME] = 0;
    return single_key;
}

// True while the terminal holds the pause's single-key settings, and so is
// still the pause's to put back. Async-signal-safe.
bool in_single_key_mode()
{
    termios now = {};
    if (::tcgetattr(STDIN_FILENO, &now) != 0) {
        return false;
    }
    const termios single_key = single_key_settings();
    return now.c_iflag == single_key.c_iflag && now.c_oflag == single_key.c_oflag &&
           now.c_cflag == single_key.c_cflag && now.c_lflag == single_key.c_lflag &&
           now.c_cc[VMIN] == single_key.c_cc[VMIN] && now.c_cc[VTIME] == single_key.c_cc[VTIME];
}

// True unless another process group is the terminal's foreground: one that is
// not the controlling terminal has no foreground to respect.
bool in_foreground()
{
    const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
    return foreground == -1 || foreground == ::getpgrp();
}

// Standard output's terminal opened anew and non-blocking, so that a write to
// it never waits; -1 where it has no such name or no descriptor is free.
int open_own_terminal()
{
    const int own = own_terminal[0] == '\0'
                        ? -1
                        : ::open(own_terminal, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
#ifdef PAUSE_WAITS_IN_PSELECT
    // select() takes no descriptor from FD_SETSIZE on: standard output serves.
    if (own >= FD_SETSIZE) {
        ::close(own);
        return -1;
    }
#endif
    return own;
}

// Ends the pause's line where standard output is a terminal and the newline
// will not wait: output stopped with Ctrl-S leaves it out. Async-signal-safe.
void end_line_at_once()
{
    if (!output_is_terminal) {
        return;
    }
    if (const int own = open_own_terminal(); own >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(own, "\n", 1);
        ::close(own);
        return;
    }
    pollfd output = {STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&output, 1, 0) == 1 && (output.revents & POLLOUT) != 0) {
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, "\n", 1);
    }
}

// Puts the saved settings back where the pause's mode is still on the
// terminal, also from the background, which only an ignored or blocked
// SIGTTOU allows; then, with `ending`, ends the line. Async-signal-safe.
void put_terminal_back(bool ending)
{
    if (in_single_key_mode()) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
        if (ending) {
            end_line_at_once();
        }
    }
}

signal_kind kind_of(int number)
{
    for (const caught_signal& caught : caught_signals) {
        if (caught.number == number) {
            return caught.kind;
        }
    }
    return signal_kind::ending; // a real-time signal
}

extern "C" void note_signal(int number)
{
    const signal_kind kind = kind_of(number);
    if (kind == signal_kind::stopping) {
        stop_noted = number;
    } else if (kind == signal_kind::continuing) {
        mode_wanted = 1;
    } else if (ending_noted == 0) {
        ending_noted = number;
    }
}

// SA_RESETHAND has put the default action back: the signal raised here lands
// once this returns, and a fault comes again.
extern "C" void end_on_fault(int number)
{
    put_terminal_back(true);
    static_cast<void>(::raise(number));
}

// Takes `number` with its default action: it stops or ends the process, or,
// where the system drops a stop, as Linux does for an orphaned process group,
// returns at once. The caught signals stay blocked but for this one.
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

// Lets the caught terminal stops in around a touch of the terminal, or blocks
// them again. A job that is in the background by the time it touches it (a
// SIGSTOP and bg may have come since in_foreground() looked) is then refused
// by the system itself, with the stop it sends such a job, which is noted.
void let_in_terminal_stops(bool let_in)
{
    ::sigprocmask(let_in ? SIG_UNBLOCK : SIG_BLOCK, &terminal_stops, nullptr);
}

// Waits until a descriptor of `watched` is ready or a caught signal has
// landed, for up to `timeout` (none: no bound). Gives what ppoll() gives: -1
// with EINTR once a signal has landed.
int wait_with_signals_let_in(pollfd* watched, int count, const timespec* timeout)
{
    for (int i = 0; i < count; ++i) {
        watched[i].revents = 0;
    }
#ifdef PAUSE_WAITS_IN_PSELECT
    // select() watches for reading and writing only: asked for neither, a
    // descriptor's error or hang-up goes unseen.
    fd_set reading;
    fd_set writing;
    FD_ZERO(&reading);
    FD_ZERO(&writing);
    int top = -1;
    for (int i = 0; i < count; ++i) {
        if (watched[i].fd < 0 || watched[i].fd >= FD_SETSIZE) {
            continue;
        }
        if ((watched[i].events & POLLIN) != 0) {
            FD_SET(watched[i].fd, &reading);
        }
        if ((watched[i].events & POLLOUT) != 0) {
            FD_SET(watched[i].fd, &writing);
        }
        top = watched[i].fd > top ? watched[i].fd : top;
    }
    const int ready = ::pselect(top + 1, &reading, &writing, nullptr, timeout, &wait_mask);
    for (int i = 0; i < count && ready > 0; ++i) {
        if (watched[i].fd >= 0 && watched[i].fd < FD_SETSIZE) {
            watched[i].revents =
                static_cast<short>((FD_ISSET(watched[i].fd, &reading) ? POLLIN : 0) |
                                   (FD_ISSET(watched[i].fd, &writing) ? POLLOUT : 0));
        }
    }
    return ready;
#else
    return ::ppoll(watched, static_cast<nfds_t>(count), timeout, &wait_mask);
#endif
}

// Acts on the notes, once every pending signal is noted too: a wait lets in
// one at a time, since a handler blocks the rest. Ends the process as the
// first ending signal would, with the terminal put back and the line ended;
// takes a stop once, however many came, with the terminal put back for the
// shell, and then what came while it was stopped.
void act_on_notes()
{
    const timespec no_time = {};
    for (;;) {
        while (wait_with_signals_let_in(nullptr, 0, &no_time) < 0 && errno == EINTR) {
        }
        if (const int ending = ending_noted; ending != 0) {
            put_terminal_back(true);
            take_by_default(ending);
            std::_Exit(128 + ending); // not reached: the signal ends the process
        }
        const int stop = stop_noted;
        if (stop == 0) {
            return;
        }
        stop_noted = 0;
        put_terminal_back(false);
        take_by_default(stop);
        mode_wanted = 1;
    }
}

// Waits once, the caught signals let in, and acts on what they noted.
bool wait_once(pollfd* watched, int count)
{
    const bool waited = wait_with_signals_let_in(watched, count, nullptr) >= 0 || errno == EINTR;
    act_on_notes();
    return waited;
}

// Makes the terminal ready for the key where it is this job's: sets
// single-key mode where it is wanted and not on already. In the background it
// stops by SIGTTOU, unless that is ignored. Gives whether the key may be read;
// after a stop, the wait that follows takes what came meanwhile first.
bool ready_for_the_key()
{
    if (in_foreground()) {
        if (mode_wanted != 0 && !in_single_key_mode()) {
            const termios single_key = single_key_settings();
            let_in_terminal_stops(true);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &single_key);
            let_in_terminal_stops(false);
        }
        mode_wanted = 0;
    } else if (stop_noted == 0 && sigismember(&terminal_stops, SIGTTOU) == 1) {
        stop_noted = SIGTTOU;
    }
    if (stop_noted == 0) {
        return in_foreground();
    }
    act_on_notes();
    return false;
}

// Waits for one byte of standard input, also when it was left non-blocking;
// gives 0 once it has come, at the end of input or on an error, and EPIPE at
// once when the reader of standard output leaves meanwhile, as `| head` does.
// At a terminal, a byte and what follows it unread are dropped.
int wait_for_key(bool at_terminal)
{
    // Asked for no event, standard output still reports an error (a pipe
    // with no reader) or a hang-up.
    pollfd watched[] = {{STDIN_FILENO, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
    for (;;) {
        // In the background no byte is read, so input that waits there must
        // not wake the wait again and again.
        watched[0].events = !at_terminal || ready_for_the_key() ? POLLIN : 0;
        if (!wait_once(watched, 2)) {
            return 0;
        }
        if ((watched[1].revents & (POLLERR | POLLHUP)) != 0) {
            return EPIPE;
        }
        if (watched[1].revents != 0) {
            watched[1].fd = -1; // nothing to wait for there
        }
        if (watched[0].revents == 0 || (at_terminal && !in_foreground())) {
            continue;
        }
        char byte = 0;
        let_in_terminal_stops(true); // none on a pipe
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got > 0 && at_terminal) {
            static_cast<void>(::tcflush(STDIN_FILENO, TCIFLUSH));
        }
        let_in_terminal_stops(false);
        // EINTR: a stop noted, taken in the next round. EIO: the terminal is
        // not this job's, as where SIGTTIN is ignored, or has hung up.
        if (got >= 0 || (errno != EINTR && !would_block(errno))) {
            return 0;
        }
    }
}

// Ends the pause's line once the key has come, waiting for standard output
// as any write does, with the caught signals let in meanwhile. Gives 0, or
// the errno of the write.
int end_line_after_key()
{
    const int own = open_own_terminal();
    pollfd output = {own >= 0 ? own : STDOUT_FILENO, POLLOUT, 0};
    int error = 0;
    for (;;) {
        if (!wait_once(&output, 1)) {
            error = errno;
            break;
        }
        const ssize_t written = ::write(output.fd, "\n", 1);
        if (written == 1) {
            break;
        }
        if (written < 0 && (errno == EINTR || would_block(errno))) {
            continue;
        }
        error = written < 0 ? errno : EIO;
        break;
    }
    if (own >= 0) {
        ::close(own);
    }
    return error;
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

// Learns where the line is ended, then blocks the signals that the pause
// notes, and only then catches them and the faults. No SA_RESTART: nothing
// waits but the wait, which returns for a signal in any case.
void start_catching()
{
    output_is_terminal = ::isatty(STDOUT_FILENO) != 0;
    if (!output_is_terminal || ::ptsname(STDOUT_FILENO) != nullptr ||
        ::ttyname_r(STDOUT_FILENO, own_terminal, sizeof own_terminal) != 0) {
        own_terminal[0] = '\0';
    }

    sigset_t noted;
    sigemptyset(&noted);
    for (const caught_signal& caught : caught_signals) {
        if (remember_signal(caught.number) && caught.kind != signal_kind::fault) {
            sigaddset(&noted, caught.number);
        }
    }
#ifdef SIGRTMIN
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        if (remember_signal(number)) {
            sigaddset(&noted, number);
        }
    }
#endif
    for (const int stop : {SIGTTIN, SIGTTOU}) {
        if (sigismember(&noted, stop) == 1) {
            sigaddset(&terminal_stops, stop);
        }
    }
    ::sigprocmask(SIG_BLOCK, &noted, &wait_mask);

    struct sigaction noting = {};
    noting.sa_handler = note_signal;
    sigfillset(&noting.sa_mask);
    struct sigaction ending = {};
    ending.sa_handler = end_on_fault;
    ending.sa_flags = static_cast<int>(SA_RESETHAND);
    sigfillset(&ending.sa_mask);
    for (int place = 0; place < caught_count; ++place) {
        const int number = caught_numbers[place];
        ::sigaction(number, sigismember(&noted, number) == 1 ? &noting : &ending, nullptr);
    }
}

// Puts the caught signals' actions back, then the mask: a signal that came
// since the last wait lands now, with the action it had before the pause.
void stop_catching()
{
    for (int place = 0; place < caught_count; ++place) {
        ::sigaction(caught_numbers[place], &actions_before[place], nullptr);
    }
    caught_count = 0;
    ::sigprocmask(SIG_SETMASK, &wait_mask, nullptr);
}

// Writes the prompt, before anything is caught or the terminal changed, so
// that a signal while it waits for a slow reader takes its own course; then
// waits for the key, a byte from standard input when that is no terminal,
// and ends the line, putting the terminal back however the wait ends.
int press_any_key()
{
    // Standard input decides: it is where the key comes from, whatever
    // standard output is.
    const bool at_terminal = ::tcgetattr(STDIN_FILENO, &saved_settings) == 0;
    int error = write_stdout(pause_prompt, sizeof pause_prompt - 1);
    sigemptyset(&terminal_stops);
    if (error == 0) {
        if (at_terminal) {
            start_catching();
        } else {
            ::sigprocmask(SIG_BLOCK, nullptr, &wait_mask);
        }
        error = wait_for_key(at_terminal);
        if (error == 0) {
            error = end_line_after_key();
        }
        if (at_terminal) {
            put_terminal_back(false);
            stop_catching();
        }
    }
    // Nobody is left to see a prompt or to answer one.
    if (error != 0) {
        end_after_failed_write(error);
    }
    return 0;
}

} // namespace

int run_command(const char* command)
{
    if (std::strcmp(command, "pause") == 0) {
        return press_any_key();
    }
    // The exit status that sh gives for a command it cannot find.
    return 127;
}
