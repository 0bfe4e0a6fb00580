#include "counting/menu.h"
#include "platform/console.h"

// tallik: the menu with the English edition, which CMakeLists.txt links in.
int main()
{
    prepare_console("tallik");
    return run_menu();
}
