#include "counting/menu.h"
#include "platform/console.h"

// cuentik: the menu with the Spanish edition, which CMakeLists.txt links in.
int main()
{
    prepare_console("cuentik");
    return run_menu();
}
