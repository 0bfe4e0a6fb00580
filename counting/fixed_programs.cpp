#include "counting/console_io.h"
#include "counting/programs.h"
#include "output/output.h"

// Programs 1 to 5: fixed sequences, no input.

int count_to_ten()
{
    int counter = 0;
    while (counter < 10) {
        ++counter;
        write_number_line(counter);
    }
    return end_program();
}

int count_ninety_to_hundred()
{
    int counter = 89;
    while (counter < 100) {
        ++counter;
        write_number_line(counter);
    }
    return end_program();
}

int evens_ninety_to_hundred()
{
    int counter = 90;
    while (counter <= 100) {
        write_number_line(counter);
        counter += 2;
    }
    return end_program();
}

int count_down_from_three()
{
    int counter = 3;
    while (counter > 0) {
        write_number_line(counter);
        --counter;
    }
    return end_program();
}

int odds_down_from_ninety_nine()
{
    int counter = 99;
    while (counter > 90) {
        write_number_line(counter);
        counter -= 2;
    }
    return end_program();
}
