#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/console.h"
#include "platform/signal_notes-posix.h"
#include "platform/stdout.h"
#include "platform/wait-posix.h"

// /bin/sh has no "pause", so this file stands in for the command interpreter
// and knows that one command, behaving as it does on Windows.

namespace {

constexpr char pause_prompt[] = "Press any key to continue . . . ";

// The terminal settings to put back, read by the fault handler too.
termios saved_settings;

// Where the pause's line is ended when a signal ends the process: standard
// output's terminal opened anew, non-blocking, so that the newline is left
// out where it would wait (output stopped with Ctrl-S); -1 when standard
// output is no terminal, where nobody may read it for ever. Read by the fault
// handler too.
volatile std::sig_atomic_t newline_descriptor = -1;

int open_newline_descriptor()
{
    const char* terminal = ::isatty(STDOUT_FILENO) != 0 ? ::ttyname(STDOUT_FILENO) : nullptr;
    return terminal == nullptr ? -1
                               : ::open(terminal, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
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

// Sets single-key mode. A job in the background is stopped by SIGTTOU here,
// as any that touches the terminal is; the wait takes that stop as it comes.
void set_single_key()
{
    const termios single_key = single_key_settings();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &single_key);
}

// True while the terminal is in the pause's single-key mode, and so still the
// pause's to put back; false once it was put back, or once a program in the
// foreground or a shell has set it its own way. Async-signal-safe.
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

// Puts the saved settings back where the pause's mode is still on the
// terminal, and then, for an end, ends the pause's line where that cannot
// wait. Typed-ahead input is left alone: it is not a key of the pause's.
// SIGTTOU is held back, so that a job in the background does it too.
// Async-signal-safe.
void put_terminal_back(bool ending)
{
    sigset_t tty_output;
    sigemptyset(&tty_output);
    sigaddset(&tty_output, SIGTTOU);
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &tty_output, &before);
    if (in_single_key_mode()) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
        if (ending && newline_descriptor >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(newline_descriptor, "\n", 1);
        }
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void put_terminal_back_for_an_end()
{
    put_terminal_back(true);
}

// Drops what is left of a key's sequence and puts the settings back, once
// the key has come.
void restore_terminal()
{
    static_cast<void>(::tcflush(STDIN_FILENO, TCIFLUSH));
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

// Acts on the signals noted since it last ran: ends the process as the first
// ending one would, with the terminal put back; takes a stop (Ctrl-Z,
// SIGTTIN, SIGTTOU) with the terminal put back for the shell, however many
// came meanwhile; and once continued, from its own stop or from SIGSTOP,
// sets single-key mode again where a shell has put its own settings back.
void act_on_noted_signals()
{
    bool continued = false;
    for (;;) {
        if (const int ending = take_noted(ending_signal); ending != 0) {
            put_terminal_back(true);
            end_by_default(ending);
        }
        continued = take_noted(continuing_signal) != 0 || continued;
        const int stop = take_noted(stopping_signal);
        if (stop == 0) {
            break;
        }
        put_terminal_back(false);
        stop_by_default(stop);
        // Continued now, or never stopped, as a session's leader is not:
        // either way the key is still to come. Signals that came meanwhile
        // are taken first.
        continued = true;
    }
    if (continued && !in_single_key_mode()) {
        set_single_key();
    }
}

// Waits for one byte on the standard-input descriptor, also when it was left
// non-blocking; returns 0 once it has come, at the end of input or on an
// error. When the reader of standard output leaves meanwhile, as `| head`
// does once it has seen enough, nobody is left to see the prompt: returns
// EPIPE at once, as a write would. With a descriptor of noted signals, it
// acts on each of them as it is noted.
int wait_for_byte(int signal_notes)
{
    // Asked for no event, standard output still reports an error (a pipe
    // with no reader) or a hang-up.
    pollfd waited[] = {{STDIN_FILENO, POLLIN, 0}, {STDOUT_FILENO, 0, 0}, {signal_notes, POLLIN, 0}};
    for (;;) {
        if (signal_notes >= 0) {
            act_on_noted_signals();
        }
        if (::poll(waited, 3, -1) < 0) {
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

// One key press, with no Enter needed and no echo, the terminal put back
// however the wait ends. A key typed before the mode is set counts too: what
// waits unread becomes readable once line editing is off. Returns what
// wait_for_byte() gives, once the terminal is as it was.
int wait_for_key_at_terminal()
{
    const int signal_notes = start_noting_signals(put_terminal_back_for_an_end);
    if (signal_notes < 0) {
        // No descriptor to spare: it waits as on a pipe, for a whole line.
        return wait_for_byte(-1);
    }
    newline_descriptor = open_newline_descriptor();
    set_single_key();
    const int error = wait_for_byte(signal_notes);
    stop_noting_signals(restore_terminal);
    if (newline_descriptor >= 0) {
        ::close(newline_descriptor);
        newline_descriptor = -1;
    }
    return error;
}

// Writes the prompt, before anything is caught or the terminal changed, so
// that a signal while it waits for a slow reader takes its own course; then
// waits for the key, a byte from standard input when that is no terminal,
// and ends the line.
int press_any_key()
{
    // Standard input decides: it is where the key comes from, whatever
    // standard output is.
    const bool at_terminal = ::tcgetattr(STDIN_FILENO, &saved_settings) == 0;
    int error = write_stdout(pause_prompt, sizeof pause_prompt - 1);
    if (error == 0) {
        error = at_terminal ? wait_for_key_at_terminal() : wait_for_byte(-1);
    }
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
