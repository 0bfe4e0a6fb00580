#pragma once

// Gets the process ready for console use before anything is read or written.
// `program_name` names the program in the line that a failed write to
// standard output leaves on standard error. On POSIX, a reader that goes away
// or a file-size limit then fails a write instead of ending the process, and
// std::cin waits on an input left non-blocking.
void prepare_console(const char* program_name);

// Runs `command` as the platform's command interpreter would. On Windows that
// is the C runtime's system(), whose result it gives. On POSIX, where /bin/sh
// has no "pause", it knows that one command and runs nothing: it gives 0 after
// the pause, and 127, sh's exit status for a command it cannot find, for any
// other.
int run_command(const char* command);
