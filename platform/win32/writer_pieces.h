#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// The pieces of the Windows writer that the unit tests reach on their own.

// One WriteFile call as write_through() makes it: 0 when it succeeded, with
// the count it took in `written`, else the error that GetLastError() gives.
using write_file_call = DWORD (*)(HANDLE output, const char* data, DWORD size, DWORD* written);

// Writes all `size` bytes to `output` through `write_file`, going on after a
// call that takes only part, and halving the size of each call while the
// handle, a console say, runs short of memory for one that large. Returns 0,
// or the error of the call that failed.
DWORD write_through(HANDLE output, const char* data, std::size_t size, write_file_call write_file);

// The write_file_call of the real WriteFile.
DWORD write_file(HANDLE output, const char* data, DWORD size, DWORD* written);

// The system's text for `error` in US English, as the line on standard error
// gives it: on one line, without the line end that FormatMessageA puts after
// it. Its number ("error 112") where Windows has no such text in plain ASCII.
std::string system_reason(DWORD error);
