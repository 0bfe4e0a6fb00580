#include <cstdio>

// A stand-in for cmd.exe planted where a program is started: it only says that
// it ran, so that a test sees which interpreter the pause started.
int main()
{
    std::fputs("planted cmd.exe ran\n", stdout);
    return 0;
}
