#pragma once

#include <windows.h>

// How the launchers of the Windows tests start a program and wait for it.

// What a launcher ends with when the program cannot start.
inline constexpr int cannot_start = 120;

// Starts `program` (a Windows path, which is also its whole command line) with
// `input`, `output` and `error` as its standard handles, any of them null for
// none, in `environment` (a Unicode block; null for this process's own) and
// `directory` (null for this process's own). Only these handles, and others
// made inheritable, reach it. Gives its process handle, or null when it
// cannot start, having said why on standard error.
HANDLE start_program(const wchar_t* program, HANDLE input, HANDLE output, HANDLE error,
                     wchar_t* environment, const wchar_t* directory);

// Waits for `process` to end, closes it and gives its exit status.
int exit_status(HANDLE process);
