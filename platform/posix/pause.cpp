#include "platform/posix/pause.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include "platform/posix/nonblocking.h"
#include "platform/posix/reopen_terminal.h"
#include "platform/stdout.h"

// At a terminal the pause blocks the signals it notes (not the faults, which
// the code that runs raises). They land only
// inside its one wait, ppoll() or pselect() with the mask from before, and
// SIGTTIN and SIGTTOU also inside each touch of the terminal, where the system
// refuses a job in the background with them. The handlers only note a signal.

namespace {

constexpr char pause_prompt[] = "Press any key to continue . . . ";

// The signals whose default action ends the process, but for SIGKILL, the
// real-time ones and the faults. prepare_console() ignores SIGPIPE and SIGXFSZ.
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
constexpr int fault_signals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// Room for every signal's number: 64 on most Linux systems, 127 on MIPS. A
// system with more leaves the rest uncaught.
constexpr int most_signals = 129;
struct sigaction actions_before[most_signals];
sigset_t caught;
int last_caught = 0;

// The mask from before the pause, with which the wait lets signals in; the
// caught signals that stay blocked outside it; SIGTTIN and SIGTTOU among them.
sigset_t mask_before;
sigset_t noted;
sigset_t terminal_stops;

// Set by the handlers, and stop_noted also by take_key() in the background:
// the first ending signal, the last stop, a continue.
volatile std::sig_atomic_t ending_noted = 0;
volatile std::sig_atomic_t stop_noted = 0;
volatile std::sig_atomic_t continue_noted = 0;

// Whether the single-key mode that the pause set is on, not put back since;
// whether the pause's line is the last one shown, with no stop taken since
// the mode was set. Read by the fault handler too.
volatile std::sig_atomic_t mode_on = 0;
volatile std::sig_atomic_t line_open = 1;
termios saved_settings;

// Whether the system dropped the last stop that the pause took, as Linux drops
// the stop of an orphaned process group.
bool stop_dropped = false;

// Standard input's and standard output's terminals opened anew, or -1.
int key_input = -1;
int line_output = -1;
bool output_is_terminal = false;

// True where the pause may touch standard input's terminal: its group is the
// foreground, or the terminal has no job control for this session (a
// pseudo-terminal's master end, another session's terminal).
bool in_foreground()
{
    const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
    return foreground == -1 || foreground == ::getpgrp() || ::tcgetsid(STDIN_FILENO) != ::getsid(0);
}

// Lets the caught terminal stops in around a touch of the terminal, so that
// a job put in the background since in_foreground() looked (SIGSTOP and bg)
// is refused: the touch fails with EINTR and the stop is noted.
void let_in_terminal_stops(bool let_in)
{
    ::sigprocmask(let_in ? SIG_UNBLOCK : SIG_BLOCK, &terminal_stops, nullptr);
}

// Sets single-key mode unless it is on: the terminal's settings now, saved to
// be put back, with ICANON and ECHO off, VMIN 1 and VTIME 0. With the mode
// on, ICANON or ECHO on tell of a shell's settings put on after SIGSTOP.
void set_mode()
{
    termios now = {};
    if (::tcgetattr(STDIN_FILENO, &now) != 0 ||
        (mode_on != 0 && (now.c_lflag & static_cast<tcflag_t>(ICANON | ECHO)) == 0)) {
        return;
    }
    saved_settings = now;
    now.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    now.c_cc[VMIN] = 1;
    now.c_cc[VTIME] = 0;
    let_in_terminal_stops(true);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &now) == 0) {
        mode_on = 1;
        line_open = 1;
    }
    let_in_terminal_stops(false);
}

// Puts the saved settings back where the pause's mode is on and the terminal
// is this job's; in the background it is another's. System calls only, as
// for the fault handler.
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

// Puts the terminal back before a signal ends the process, and ends the
// pause's line where it is the last one and the newline will not wait:
// output stopped with Ctrl-S leaves it out. System calls only, as above.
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

// A continue cancels a stop noted before it, as the system drops a pending one.
extern "C" void note_continue(int /*number*/)
{
    stop_noted = 0;
    continue_noted = 1;
}

// SA_RESETHAND has put the default action back: the signal raised here lands
// once this returns, and a fault comes again.
extern "C" void end_on_fault(int number)
{
    leave_terminal();
    static_cast<void>(::raise(number));
}

// Waits until watched[0] is ready, standard output reports an error
// (watched[1], asked for no event: a pipe with no reader) or a caught signal
// lands, for up to `timeout` (none: no bound). Gives what ppoll() gives.
int wait_for_events(pollfd (&watched)[2], const timespec* timeout)
{
#ifdef TALLIK_PAUSE_PSELECT
    // select() serves reading and writing only: an error or a hang-up asked
    // for no event goes unseen.
    fd_set ready;
    FD_ZERO(&ready);
    const short events = watched[0].events;
    if (events != 0) {
        FD_SET(watched[0].fd, &ready);
    }
    const int count =
        ::pselect(events != 0 ? watched[0].fd + 1 : 0, events == POLLIN ? &ready : nullptr,
                  events == POLLOUT ? &ready : nullptr, nullptr, timeout, &mask_before);
    watched[0].revents = count > 0 ? events : 0;
    watched[1].revents = 0;
    return count;
#else
    return ::ppoll(watched, 2, timeout, &mask_before);
#endif
}

// Lets in each caught signal that is pending; a wait lets in one at a time,
// since a handler blocks the rest. Sets errno.
void let_pending_in()
{
    const timespec no_time = {};
    pollfd none[] = {{-1, 0, 0}, {-1, 0, 0}};
    while (wait_for_events(none, &no_time) < 0 && errno == EINTR) {
    }
}

// Takes `number` with its default action: it stops or ends the process, or,
// where the system drops a stop, returns at once.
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

// Acts on the notes once every pending signal is noted: the first ending
// signal ends the process as it would, before any stop that came with it; a
// stop is taken once, however many came, with the terminal put back first.
// The SIGCONT that ends a stop tells it from one that the system dropped.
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

// Reads one byte of the key, and at a terminal drops the rest of the input,
// without blocking: from the terminal opened anew, or as many as FIONREAD
// says are there. Gives whether the wait is over: a byte, the end of input or
// an error; not a byte that another reader took, nor a stop that came first.
bool take_byte(bool at_terminal)
{
    char byte = 0;
    int there = 1;
    ssize_t got = -1;
    errno = EAGAIN;
    let_in_terminal_stops(true);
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
        // Readable with nothing there: a hang-up, if select() said so.
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        // POLLNVAL: macOS's poll() cannot tell for a device; ending beats spinning.
        return ::poll(&input, 1, 0) == 1 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    // EIO: refused in the background, where SIGTTIN is ignored; or hung up.
    return got >= 0 || (error != EINTR && !would_block(error) && (error != EIO || in_foreground()));
}

// Takes the key, then waits for standard output to take the newline after it.
// Each round acts on the notes; in the foreground, sets the mode; waits,
// watching standard input only where the key may be read; and reads it only
// on that wait's readiness with no signal since. A stop starts the round
// over. Gives 0, or standard output's errno: EPIPE once its reader leaves.
int take_key(bool at_terminal)
{
    const timespec look_again = {0, 250'000'000};
    bool key_taken = false;
    for (;;) {
        act_on_notes();
        const bool here = in_foreground();
        if (at_terminal && here && !key_taken) {
            set_mode();
        }
        // In the background, stop as the system stops a job that touches the
        // terminal; where SIGTTOU cannot, fg sends no signal: look again.
        if (!here && !key_taken && sigismember(&terminal_stops, SIGTTOU) == 1 && !stop_dropped) {
            stop_noted = SIGTTOU;
        }
        if (stop_noted != 0) {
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
        if (key_taken) {
            const ssize_t written = ::write(watched[0].fd, "\n", 1);
            if (written == 1) {
                return 0;
            }
            if (written < 0 && (errno == EINTR || would_block(errno))) {
                continue;
            }
            return written < 0 ? errno : EIO;
        }
        if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ||
            ((watched[0].revents & POLLIN) != 0 && take_byte(at_terminal))) {
            key_taken = true;
            put_back();
        }
    }
}

// Catches `number` with `handler` unless it was ignored, as a shell or nohup
// meant, and notes it among the signals kept blocked but for a fault, which
// the code that runs raises.
void catch_signal(int number, void (*handler)(int))
{
    if (number >= most_signals || sigismember(&caught, number) == 1 ||
        ::sigaction(number, nullptr, &actions_before[number]) != 0) {
        return;
    }
    const struct sigaction& before = actions_before[number];
    if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN) {
        return;
    }
    sigaddset(&caught, number);
    last_caught = number > last_caught ? number : last_caught;
    struct sigaction action = {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    if (handler == end_on_fault) {
        action.sa_flags = static_cast<int>(SA_RESETHAND);
    } else {
        sigaddset(&noted, number);
    }
    ::sigaction(number, &action, nullptr);
}

// Opens the terminals anew and catches the signals, all blocked meanwhile;
// then keeps the noted ones blocked. No SA_RESTART: a touch of the terminal
// that a stop refuses fails rather than tries again.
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
    sigemptyset(&caught);
    sigemptyset(&noted);
    sigemptyset(&terminal_stops);
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &mask_before);
    for (const int number : ending_signals) {
        catch_signal(number, note_ending);
    }
#ifdef SIGRTMIN
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        catch_signal(number, note_ending);
    }
#endif
    for (const int number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        catch_signal(number, note_stop);
    }
    catch_signal(SIGCONT, note_continue);
    for (const int number : fault_signals) {
        catch_signal(number, end_on_fault);
    }
    // A stop that the parent left blocked is not the pause's to let in.
    for (const int stop : {SIGTTIN, SIGTTOU}) {
        if (sigismember(&noted, stop) == 1 && sigismember(&mask_before, stop) == 0) {
            sigaddset(&terminal_stops, stop);
        }
    }
    ::sigprocmask(SIG_SETMASK, &mask_before, nullptr);
    ::sigprocmask(SIG_BLOCK, &noted, nullptr);
}

// Puts the caught signals' actions back, then the mask: a signal that came
// since the last wait lands now, with the action it had before the pause.
void stop_catching()
{
    // No number past the last caught: macOS's sigismember() shifts by it.
    for (int number = 1; number <= last_caught; ++number) {
        if (sigismember(&caught, number) == 1) {
            ::sigaction(number, &actions_before[number], nullptr);
        }
    }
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
    // out before anything is caught: a signal while it waits for a slow
    // reader takes its own course.
    const bool at_terminal = ::isatty(STDIN_FILENO) != 0;
    int error = write_stdout(pause_prompt, sizeof pause_prompt - 1);
    if (error == 0) {
        if (at_terminal) {
            start_catching();
        } else {
            ::sigprocmask(SIG_BLOCK, nullptr, &mask_before);
        }
        error = take_key(at_terminal);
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
