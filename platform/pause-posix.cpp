#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "platform/console.h"
#include "platform/stdout.h"

// /bin/sh has no "pause", so this file stands in for the command interpreter
// and knows that one command, behaving as it does on Windows.

namespace {

constexpr char pause_prompt[] = "Press any key to continue . . . ";

// The terminal settings to put back, read by the signal handler too.
termios saved_settings;

// The signals that may end the process while the terminal is changed.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Waits for one byte on the standard-input descriptor; returns at once at the
// end of input or on an error.
void read_one_byte()
{
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
    }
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

// One key press, with no Enter needed and no echo; Ctrl-C still interrupts.
void wait_for_key_at_terminal()
{
    struct sigaction ending = {};
    ending.sa_handler = end_on_signal;
    ending.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigemptyset(&ending.sa_mask);
    struct sigaction previous[std::size(ending_signals)] = {};
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        ::sigaction(ending_signals[i], &ending, &previous[i]);
    }

    termios single_key = saved_settings;
    single_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    single_key.c_cc[VMIN] = 1;
    single_key.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &single_key);

    static_cast<void>(write_stdout(pause_prompt, sizeof pause_prompt - 1));
    read_one_byte();

    restore_terminal();
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        ::sigaction(ending_signals[i], &previous[i], nullptr);
    }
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
