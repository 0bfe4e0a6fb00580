#include "counting/console_io.h"

#include <iostream>

#include "editions/edition.h"
#include "platform/console.h"

void write_text(std::string_view text)
{
    std::cout << text;
}

void write_number_line(int value)
{
    std::cout << value << '\n';
}

bool read_number(int& number)
{
    // The stream's state is what tells: after a failed extraction the stored
    // value is 0 or a range limit, none of which was typed.
    return static_cast<bool>(std::cin >> number);
}

int end_program()
{
    if (pause_after_program) {
        std::cout.flush();
        run_command("pause");
    }
    return 0;
}
