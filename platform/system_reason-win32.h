#pragma once

#include <windows.h>

#include <string>

// The system's text for `error` in US English, as the line on standard error
// gives it: on one line, without the line end that FormatMessageA puts after
// it. Its number ("error 112") where Windows has no such text in plain ASCII.
std::string system_reason(DWORD error);
