#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "platform/command.h"

namespace {

// True when `path` starts at the root of a drive (C:\...) or of a share or
// device (\\server\..., \\?\...): not looked up from the current directory or
// the current drive. Forward slashes do not count: given C:/... or //?/...,
// Wine's system() starts no interpreter at all.
bool is_absolute_path(const wchar_t* path)
{
    if (path[0] == L'\\') {
        return path[1] == L'\\';
    }
    const bool drive_letter =
        (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    return drive_letter && path[1] == L':' && path[2] == L'\\';
}

// True when the C runtime's own copy of the environment, the one system()
// reads, holds COMSPEC as an absolute path.
bool command_interpreter_is_absolute()
{
    // Asked with no buffer, the runtime gives the size that the value needs,
    // 0 when there is none (some runtimes say ERANGE as well, some do not).
    std::size_t size = 0;
    _wgetenv_s(&size, nullptr, 0, L"COMSPEC");
    if (size == 0) {
        return false;
    }
    std::vector<wchar_t> value(size);
    return _wgetenv_s(&size, value.data(), value.size(), L"COMSPEC") == 0 &&
           is_absolute_path(value.data());
}

// Points COMSPEC at the system's own cmd.exe unless it is an absolute path as
// is_absolute_path() takes one. Without it, system() looks for "cmd.exe"
// starting in the current directory, and would run whatever cmd.exe lies
// there, in a downloads folder say.
void default_command_interpreter()
{
    if (command_interpreter_is_absolute()) {
        return; // set by the user or by Windows: left as it is
    }
    static const wchar_t name[] = L"\\cmd.exe";
    wchar_t path[MAX_PATH + sizeof name / sizeof name[0]] = {};
    const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    std::wmemcpy(path + length, name, sizeof name / sizeof name[0]);
    // Through the C runtime: system() reads the runtime's copy of the
    // environment, which SetEnvironmentVariableW leaves alone.
    _wputenv_s(L"COMSPEC", path);
}

} // namespace

int run_command(const char* command)
{
    default_command_interpreter();
    // NOLINTNEXTLINE(cert-env33-c): tallik's pause is the interpreter's own `pause`, by design.
    return std::system(command);
}
