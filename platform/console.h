#pragma once

// Gets the process ready for console use before anything is read or written.
// `program_name` names the program in the line that a failed write to
// standard output leaves on standard error. On POSIX, a reader that goes away
// or a file-size limit then fails a write instead of ending the process, and
// std::cin waits on an input left non-blocking.
void prepare_console(const char* program_name);
