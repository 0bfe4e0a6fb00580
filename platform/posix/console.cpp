#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <streambuf>

#include "platform/console.h"
#include "platform/failure_line.h"
#include "platform/posix/nonblocking.h"

namespace {

// The C runtime's stdin takes EAGAIN for the end of input, so std::cin gets
// this buffer instead: the smallest stream buffer that reads the descriptor
// and waits when there is nothing yet. It is stream plumbing only; std::cin's
// own extraction still reads the numbers. It reads in chunks, as stdio does,
// so what follows a number on the same read waits here for the next
// extraction and never reaches the pause, which reads the descriptor.
class descriptor_input final : public std::streambuf {
  protected:
    // Refills the buffer with what one read gives; the end of input at 0 or
    // on an error.
    int_type underflow() override
    {
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got > 0) {
                setg(chunk, chunk, chunk + got);
                return traits_type::to_int_type(chunk[0]);
            }
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 && would_block(errno) && wait_until_ready(STDIN_FILENO, POLLIN)) {
                continue;
            }
            return traits_type::eof();
        }
    }

  private:
    char chunk[1 << 16] = {};
};

descriptor_input stdin_buffer;

} // namespace

void prepare_console(const char* program_name)
{
    set_program_name(program_name);
    // A reader that has gone then fails the write with EPIPE, and a file that
    // reaches the user's size limit fails it with EFBIG; each is a failed
    // write, which ends the run as such, not the signal's death.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    std::cin.rdbuf(&stdin_buffer);
}
