#include "counting/menu.h"
#include "platform/console.h"

// cuentik: the menu with the Spanish edition, which programs.txt binds it to.
int main()
{
    prepare_console("cuentik");
    return run_menu();
}
