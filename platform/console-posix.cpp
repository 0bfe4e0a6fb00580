#include <csignal>
#include <cstdio>

#include "platform/console.h"

void prepare_console()
{
    // A closed pipe then fails the write with EPIPE, which the stream notes.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    // Number runs bring their own 64 KiB blocks, and every other text is
    // small and due on the console at once. Without stdio's 4 KiB buffer in
    // between, each block reaches the descriptor in a single write.
    static_cast<void>(std::setvbuf(stdout, nullptr, _IONBF, 0));
}
