#pragma once

#include <string_view>

// The bytes that end a line on standard output. Windows programs write CR LF,
// as the C runtime's text mode does, to consoles, pipes and files alike.
#ifdef _WIN32
inline constexpr std::string_view line_end = "\r\n";
#else
inline constexpr std::string_view line_end = "\n";
#endif
