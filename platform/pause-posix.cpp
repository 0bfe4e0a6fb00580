#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "platform/console.h"
#include "platform/stdout.h"
#include "platform/wait-posix.h"

// /bin/sh has no "pause", so this file stands in for the command interpreter
// and knows that one command, behaving as it does on Windows.

namespace {

constexpr char pause_prompt[] = "Press any key to continue . . . ";

// The terminal settings to put back, read by the signal handlers too.
termios saved_settings;

// The signals that may end the process while the terminal is changed.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Waits for one byte on the standard-input descriptor, also when it was left
// non-blocking; returns at once at the end of input or on an error.
void read_one_byte()
{
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) < 0) {
        if (errno == EINTR) {
            continue;
        }
        if (!would_block(errno) || !wait_until_ready(STDIN_FILENO, POLLIN)) {
            return;
        }
    }
}

// Sets the terminal to one key at a time, with no echo; Ctrl-C, Ctrl-\ and
// Ctrl-Z still send their signals. Async-signal-safe.
void set_single_key()
{
    termios single_key = saved_settings;
    single_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    single_key.c_cc[VMIN] = 1;
    single_key.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &single_key);
}

// Drops what is left of a key's sequence and puts the settings back.
void restore_terminal()
{
    static_cast<void>(::tcflush(STDIN_FILENO, TCIFLUSH));
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

// Puts the terminal back, then lets the signal end the process as it would
// have. Uses only async-signal-safe calls.
extern "C" void end_on_signal(int signal_number)
{
    restore_terminal();
    static_cast<void>(write_stdout("\n", 1));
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

// One key press, with no Enter needed and no echo; Ctrl-C still interrupts
// and Ctrl-Z still stops, each with the terminal put back first.
void wait_for_key_at_terminal()
{
    sigset_t caught;
    sigemptyset(&caught);
    sigaddset(&caught, SIGTSTP);

    // A stop in the middle of ending would set single-key mode again.
    struct sigaction ending = {};
    ending.sa_handler = end_on_signal;
    ending.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigemptyset(&ending.sa_mask);
    sigaddset(&ending.sa_mask, SIGTSTP);
    struct sigaction previous[std::size(ending_signals)] = {};
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        catch_unless_ignored(ending_signals[i], ending, previous[i]);
        sigaddset(&caught, ending_signals[i]);
    }
    struct sigaction stopping = {};
    stopping.sa_handler = stop_on_signal;
    sigemptyset(&stopping.sa_mask);
    struct sigaction previous_stop = {};
    catch_unless_ignored(SIGTSTP, stopping, previous_stop);

    set_single_key();
    static_cast<void>(write_stdout(pause_prompt, sizeof pause_prompt - 1));
    read_one_byte();

    // Held back until the old actions are in place, so that none of them
    // comes between and changes the terminal once it is put back.
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &caught, &before);
    restore_terminal();
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        ::sigaction(ending_signals[i], &previous[i], nullptr);
    }
    ::sigaction(SIGTSTP, &previous_stop, nullptr);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

int press_any_key()
{
    if (::tcgetattr(STDIN_FILENO, &saved_settings) == 0) {
        wait_for_key_at_terminal();
    } else {
        static_cast<void>(write_stdout(pause_prompt, sizeof pause_prompt - 1));
        read_one_byte();
    }
    static_cast<void>(write_stdout("\n", 1));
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
