#include "start_program.h"

#include <cstdio>
#include <cwchar>
#include <vector>

HANDLE start_program(const wchar_t* program, HANDLE input, HANDLE output, HANDLE error,
                     wchar_t* environment, const wchar_t* directory)
{
    std::vector<wchar_t> command_line{L'"'};
    command_line.insert(command_line.end(), program, program + std::wcslen(program));
    command_line.insert(command_line.end(), {L'"', L'\0'});

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    for (HANDLE handle : {input, output, error}) {
        if (handle != nullptr) {
            ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        }
    }
    PROCESS_INFORMATION started{};
    if (::CreateProcessW(program, command_line.data(), nullptr, nullptr, TRUE,
                         CREATE_UNICODE_ENVIRONMENT, environment, directory, &startup,
                         &started) == FALSE) {
        std::fprintf(stderr, "cannot start %ls: error %lu\n", program, ::GetLastError());
        return nullptr;
    }
    ::CloseHandle(started.hThread);
    return started.hProcess;
}

int exit_status(HANDLE process)
{
    ::WaitForSingleObject(process, INFINITE);
    DWORD status = cannot_start;
    ::GetExitCodeProcess(process, &status);
    ::CloseHandle(process);
    return static_cast<int>(status);
}
