#include "platform/failure_line.h"

namespace {

// The name that the line starts with.
const char* program_name = "";

} // namespace

void set_program_name(const char* name)
{
    program_name = name;
}

std::string failure_line(const std::string& reason)
{
    return std::string(program_name) + ": standard output could not be written: " + reason;
}
