#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "start_program.h"

// start_with_output none PROGRAM
// start_with_output pipe COUNT PROGRAM
//
// Starts PROGRAM (a Windows path) with this process's standard input and
// error, and a standard output that a Windows parent can give it and a host
// shell cannot. `none`: no standard-output handle at all. `pipe`: a Windows
// pipe made with CreatePipe, whose first COUNT bytes this process reads
// before it closes its end, as a reader that has seen enough, and then copies
// to its own standard output. Waits, and ends with the program's exit status.

namespace {

// Reads up to `count` bytes from `pipe`, as many as come before it ends.
std::vector<char> first_bytes(HANDLE pipe, DWORD count)
{
    std::vector<char> bytes(count);
    DWORD got = 0;
    while (got < count) {
        DWORD read = 0;
        if (::ReadFile(pipe, bytes.data() + got, count - got, &read, nullptr) == FALSE ||
            read == 0) {
            break;
        }
        got += read;
    }
    bytes.resize(got);
    return bytes;
}

} // namespace

// The entry with wide arguments, declared for the warning that wants every
// function declared before it is defined.
int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv)
{
    const bool none = argc == 3 && std::wcscmp(argv[1], L"none") == 0;
    const bool pipe = argc == 4 && std::wcscmp(argv[1], L"pipe") == 0;
    if (!none && !pipe) {
        std::fputs("usage: start_with_output none PROGRAM | pipe COUNT PROGRAM\n", stderr);
        return 2;
    }
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (none) {
        const HANDLE started = start_program(argv[2], input, nullptr, error, nullptr, nullptr);
        return started == nullptr ? cannot_start : exit_status(started);
    }
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (::CreatePipe(&reading, &writing, nullptr, 0) == FALSE) {
        std::fprintf(stderr, "start_with_output: no pipe: error %lu\n", ::GetLastError());
        return cannot_start;
    }
    const HANDLE started = start_program(argv[3], input, writing, error, nullptr, nullptr);
    ::CloseHandle(writing); // the program's copy is then the pipe's only writer
    if (started == nullptr) {
        return cannot_start;
    }
    const std::vector<char> bytes = first_bytes(reading, std::wcstoul(argv[2], nullptr, 10));
    ::CloseHandle(reading);
    // Only now: whoever sees them knows that the reader has gone.
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
                &written, nullptr);
    return exit_status(started);
}
