#include <cstdlib>

#include "platform/console.h"

void prepare_console()
{
    // Windows has no SIGPIPE: a write to a closed pipe just fails.
}

int run_command(const char* command)
{
    return std::system(command);
}
