#include "counting/menu.h"
#include "platform/console.h"

// tallik: the menu with the English edition, which programs.txt binds it to.
int main()
{
    prepare_console("tallik");
    return run_menu();
}
