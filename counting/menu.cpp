#include "counting/menu.h"

#include <iterator>

#include "counting/console_io.h"
#include "counting/programs.h"
#include "editions/edition.h"
#include "output/output.h"

namespace {

using program_function = int (*)();

// Selection n runs programs[n - 1].
constexpr program_function programs[] = {
    count_to_ten,          count_ninety_to_hundred,    evens_ninety_to_hundred,
    count_down_from_three, odds_down_from_ninety_nine, count_to_number,
    evens_between,
};

} // namespace

int run_menu()
{
    int program = 0;
    write_text(menu_prompt);
    if (read_number(program) && program >= 1 && program <= static_cast<int>(std::size(programs))) {
        programs[program - 1]();
    }
    flush_output();
    return 0;
}
