#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "start_program.h"

// start_without_comspec DIRECTORY PROGRAM [COMSPEC]
//
// Starts PROGRAM (a Windows path) with DIRECTORY as its current directory and
// this process's environment, less COMSPEC, or with COMSPEC set to the third
// argument when there is one; hands on the standard handles, waits, and ends
// with the program's exit status. As a scheduler or a service with a bare
// environment starts a program. Ends with 120 when the program cannot start.

namespace {

// True when the environment entry `entry` ("NAME=value") is COMSPEC's.
bool is_comspec(const wchar_t* entry)
{
    static const wchar_t prefix[] = L"COMSPEC=";
    return _wcsnicmp(entry, prefix, sizeof prefix / sizeof prefix[0] - 1) == 0;
}

// Appends one "NAME=value" entry and its terminating null to `block`.
void add_entry(std::vector<wchar_t>& block, const wchar_t* entry)
{
    block.insert(block.end(), entry, entry + std::wcslen(entry) + 1);
}

// This process's environment block with COMSPEC dropped, or replaced by
// `comspec` when that is not null.
std::vector<wchar_t> environment_without_comspec(const wchar_t* comspec)
{
    std::vector<wchar_t> block;
    std::vector<wchar_t> replacement;
    if (comspec != nullptr) {
        const wchar_t name[] = L"COMSPEC=";
        replacement.assign(name, name + sizeof name / sizeof name[0] - 1);
        replacement.insert(replacement.end(), comspec, comspec + std::wcslen(comspec) + 1);
    }
    wchar_t* strings = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        if (!is_comspec(entry)) {
            add_entry(block, entry);
        } else if (!replacement.empty()) {
            add_entry(block, replacement.data()); // where it stood, keeping the order
            replacement.clear();
        }
    }
    ::FreeEnvironmentStringsW(strings);
    if (!replacement.empty()) {
        add_entry(block, replacement.data());
    }
    block.push_back(L'\0');
    return block;
}

} // namespace

// The entry with wide arguments, declared for the warning that wants every
// function declared before it is defined.
int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3 || argc > 4) {
        std::fputs("usage: start_without_comspec DIRECTORY PROGRAM [COMSPEC]\n", stderr);
        return 2;
    }
    std::vector<wchar_t> environment = environment_without_comspec(argc == 4 ? argv[3] : nullptr);
    const HANDLE started =
        start_program(argv[2], ::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                      ::GetStdHandle(STD_ERROR_HANDLE), environment.data(), argv[1]);
    return started == nullptr ? cannot_start : exit_status(started);
}
