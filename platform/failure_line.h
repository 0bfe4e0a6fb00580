#pragma once

#include <string>

// The line that a failed write to standard output leaves on standard error,
// the same on every platform.

// Names the program in that line; set once, by prepare_console(), before
// anything is written.
void set_program_name(const char* name);

// The line, without its line end: the program's name, that standard output
// could not be written, and the system's `reason`.
std::string failure_line(const std::string& reason);
