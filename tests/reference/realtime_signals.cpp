// Prints the range of real-time signals of the C library that it is built
// against, "SIGRTMIN SIGRTMAX", and nothing where there are none (macOS):
// glibc keeps 32 and 33 for itself, musl 32 to 34, so the range is the C
// library's and not the tests' interpreter's.

#include <csignal>
#include <cstdio>

int main()
{
#ifdef SIGRTMIN
    std::printf("%d %d\n", SIGRTMIN, SIGRTMAX);
#endif
    return 0;
}
