#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

#include "platform/console.h"
#include "platform/stdout.h"
#include "platform/wait-posix.h"

// /bin/sh has no "pause", so this file stands in for the command interpreter
// and knows that one command, behaving as it does on Windows.

namespace {

constexpr char pause_prompt[] = "Press any key to continue . . . ";

// The terminal settings to put back, read by the signal handlers too.
termios saved_settings;

// Whether a handler ends the pause's line before the signal takes effect:
// only when standard output is a terminal, where a byte cannot wait long for
// a reader. Set before the handlers are, so they only read it.
volatile std::sig_atomic_t newline_on_signal = 0;

// The signals that can be caught and whose default action ends the process,
// apart from the real-time ones; each may come while the terminal is changed.
constexpr int ending_signals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV, SIGUSR2, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef __linux__
    SIGPOLL, SIGPWR,  SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// Calls `each` with every signal that may end the process: those above and,
// where there are any, the real-time signals, whose default action ends it too.
template <typename Function> void for_each_ending_signal(Function each)
{
    for (const int signal_number : ending_signals) {
        each(signal_number);
    }
#ifdef SIGRTMIN
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        each(signal_number);
    }
#endif
}

// Waits for one byte on the standard-input descriptor, also when it was left
// non-blocking; returns 0 once it has come, at the end of input or on an
// error. When the reader of standard output leaves meanwhile, as `| head`
// does once it has seen enough, nobody is left to see the prompt: returns
// EPIPE at once, as a write would.
int read_one_byte()
{
    // Asked for no event, standard output still reports an error (a pipe
    // with no reader) or a hang-up.
    pollfd waited[] = {{STDIN_FILENO, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
    for (;;) {
        if (::poll(waited, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 0;
        }
        if ((waited[1].revents & (POLLERR | POLLHUP)) != 0) {
            return EPIPE;
        }
        if (waited[1].revents != 0) {
            waited[1].fd = -1; // nothing to wait for there
        }
        if (waited[0].revents == 0) {
            continue;
        }
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) >= 0 || (errno != EINTR && !would_block(errno))) {
            return 0;
        }
    }
}

// Writes the prompt, then waits for one byte; returns 0, or the error that
// leaves nobody to see the prompt: its write's, or EPIPE once the reader has
// gone.
int prompt_and_wait()
{
    const int error = write_stdout(pause_prompt, sizeof pause_prompt - 1);
    return error != 0 ? error : read_one_byte();
}

// The saved settings changed to one key at a time, with no echo; Ctrl-C,
// Ctrl-\ and Ctrl-Z still send their signals. Async-signal-safe.
termios single_key_settings()
{
    termios single_key = saved_settings;
    single_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    single_key.c_cc[VMIN] = 1;
    single_key.c_cc[VTIME] = 0;
    return single_key;
}

// Sets the terminal to single-key mode. Async-signal-safe.
void set_single_key()
{
    const termios single_key = single_key_settings();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &single_key);
}

// Drops what is left of a key's sequence and puts the settings back.
void restore_terminal()
{
    static_cast<void>(::tcflush(STDIN_FILENO, TCIFLUSH));
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

// True while the terminal is in the single-key mode that the pause set, and
// so still the pause's to put back; false once it was put back at a stop, or
// once a program in the foreground has set it its own way. Async-signal-safe.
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

// Puts the terminal back where the pause's mode is still on it, ending the
// pause's line there when that cannot wait on a reader, then lets the signal
// end the process as it would have. SIGTTOU is held back meanwhile, so that a
// job in the background, which may not change the terminal, still puts it
// back and ends. Typed-ahead input is left alone: it is not a key of the
// pause's. Uses only async-signal-safe calls.
extern "C" void end_on_signal(int signal_number)
{
    if (in_single_key_mode()) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
        if (newline_on_signal != 0) {
            static_cast<void>(::write(STDOUT_FILENO, "\n", 1));
        }
    }
    // SA_RESETHAND has restored the default action, and SA_NODEFER lets the
    // signal be taken at once.
    static_cast<void>(::raise(signal_number));
}

// Ctrl-Z: puts the terminal back for the shell, stops as the signal would
// have, and once continued (SIGCONT) sets single-key mode again, so the pause
// goes on waiting for its key. Uses only async-signal-safe calls. Single-key
// mode is set here, after the stop, rather than in a handler of SIGCONT, which
// may come at any time, also after the pause has put the terminal back.
extern "C" void stop_on_signal(int signal_number)
{
    const int saved_errno = errno;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);

    struct sigaction stopping = {};
    stopping.sa_handler = SIG_DFL;
    sigemptyset(&stopping.sa_mask);
    struct sigaction ours = {};
    ::sigaction(signal_number, &stopping, &ours);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
    // Stops here until continued; the kernel drops the stop, and this goes on
    // at once, when no shell is there to continue the process.
    static_cast<void>(::raise(signal_number));
    ::sigaction(signal_number, &ours, nullptr);

    set_single_key();
    errno = saved_errno;
}

// Sets `handler` for `signal_number` and keeps what was there in `previous`;
// a signal that was ignored is left ignored, as the shell or nohup meant.
void catch_unless_ignored(int signal_number, const struct sigaction& handler,
                          struct sigaction& previous)
{
    ::sigaction(signal_number, nullptr, &previous);
    const bool ignored = (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN;
    if (!ignored) {
        ::sigaction(signal_number, &handler, nullptr);
    }
}

// One key press, with no Enter needed and no echo; a signal that ends the
// process and Ctrl-Z each put the terminal back first. Returns what
// prompt_and_wait() gives, once the terminal is as it was.
int wait_for_key_at_terminal()
{
    newline_on_signal = ::isatty(STDOUT_FILENO);
    sigset_t caught;
    sigemptyset(&caught);
    sigaddset(&caught, SIGTSTP);

    // A stop in the middle of ending would set single-key mode again, and
    // SIGTTOU would stop a job in the background that puts the terminal back.
    struct sigaction ending = {};
    ending.sa_handler = end_on_signal;
    ending.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigemptyset(&ending.sa_mask);
    sigaddset(&ending.sa_mask, SIGTSTP);
    sigaddset(&ending.sa_mask, SIGTTOU);
    struct sigaction previous[NSIG] = {};
    for_each_ending_signal([&](int signal_number) {
        catch_unless_ignored(signal_number, ending, previous[signal_number]);
        sigaddset(&caught, signal_number);
    });
    struct sigaction stopping = {};
    stopping.sa_handler = stop_on_signal;
    sigemptyset(&stopping.sa_mask);
    struct sigaction previous_stop = {};
    catch_unless_ignored(SIGTSTP, stopping, previous_stop);

    set_single_key();
    const int error = prompt_and_wait();

    // Held back until the old actions are in place, so that none of them
    // comes between and changes the terminal once it is put back.
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &caught, &before);
    restore_terminal();
    for_each_ending_signal(
        [&](int signal_number) { ::sigaction(signal_number, &previous[signal_number], nullptr); });
    ::sigaction(SIGTSTP, &previous_stop, nullptr);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return error;
}

int press_any_key()
{
    // Standard input decides: it is where the key comes from, whatever
    // standard output is.
    int error = ::tcgetattr(STDIN_FILENO, &saved_settings) == 0 ? wait_for_key_at_terminal()
                                                                : prompt_and_wait();
    if (error == 0) {
        error = write_stdout("\n", 1);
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
    // What sh answers for a command it cannot find.
    return 127;
}
