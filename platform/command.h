#pragma once

// Runs `command` as the platform's command interpreter would. On Windows that
// is the C runtime's system(), whose result it gives. On POSIX, where /bin/sh
// has no "pause", it knows that one command and runs nothing: it gives 0 after
// the pause, and 127, sh's exit status for a command it cannot find, for any
// other.
int run_command(const char* command);
