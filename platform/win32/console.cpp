#include "platform/console.h"
#include "platform/failure_line.h"

void prepare_console(const char* program_name)
{
    // Windows has no SIGPIPE: a write to a closed pipe just fails.
    set_program_name(program_name);
}
