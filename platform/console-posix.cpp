#include <csignal>

#include "platform/console.h"
#include "platform/stdin-posix.h"

void prepare_console()
{
    // A closed pipe then fails the write with EPIPE, and the output goes on.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    read_stdin_by_descriptor();
}
