#include "counting/console_io.h"

#include <iostream>

#include "editions/edition.h"
#include "output/output.h"
#include "platform/command.h"

bool read_number(int& number)
{
    flush_output();
    // The stream's state is what tells: after a failed extraction the stored
    // value is 0 or a range limit, none of which was typed.
    return static_cast<bool>(std::cin >> number);
}

int end_program()
{
    if (pause_after_program) {
        flush_output();
        run_command("pause");
    }
    return 0;
}
