#include <csignal>

#include "platform/console.h"
#include "platform/failed_write.h"
#include "platform/stdin-posix.h"

void prepare_console(const char* program_name)
{
    set_program_name(program_name);
    // A reader that has gone then fails the write with EPIPE, and a file that
    // reaches the user's size limit fails it with EFBIG; each is a failed
    // write, which ends the run as such, not the signal's death.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    read_stdin_by_descriptor();
}
