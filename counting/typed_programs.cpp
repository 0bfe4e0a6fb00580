#include "counting/console_io.h"
#include "counting/programs.h"
#include "editions/edition.h"
#include "output/output.h"

// Programs 6 and 7: runs computed from typed numbers. A number that cannot be
// read ends the program quietly; no value that was never read is used.

int count_to_number()
{
    int number = 0;
    write_text(number_prompt);
    if (read_number(number)) {
        write_number_run(1, number, 1);
    }
    return end_program();
}

int evens_between()
{
    int count = 0;
    int number = 0;
    write_text(lower_prompt);
    if (!read_number(count)) {
        return end_program();
    }
    if (count % 2 != 0) {
        write_text(not_even_message);
        return end_program();
    }
    write_text(higher_prompt);
    if (!read_number(number)) {
        return end_program();
    }
    if (number > count) {
        write_number_run(count, number, 2);
    } else {
        write_text(order_message);
    }
    return end_program();
}
