#include "platform/command.h"

#include <cstring>

#include "platform/posix/pause.h"

int run_command(const char* command)
{
    if (std::strcmp(command, "pause") == 0) {
        press_any_key();
        return 0;
    }
    // The exit status that sh gives for a command it cannot find.
    return 127;
}
