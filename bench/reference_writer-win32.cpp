#include <windows.h>

#include <charconv>
#include <cstdlib>
#include <vector>

// The yardstick for the Windows benchmarks: the lines 1 to N, each ended by
// CR LF, made in memory and handed to the standard-output handle in one
// WriteFile call per MiB, the fastest way a program can feed a console. Given
// a second argument, it first reads a line of standard input, as the programs
// read their numbers, so that a benchmark can time both from the typing on.

namespace {

constexpr std::size_t chunk_size = std::size_t{1} << 20;
constexpr std::size_t longest_line = 12; // "2147483647\r\n"

// Hands all `size` bytes at `data` to `handle`, in as many calls as it takes.
void write_all(HANDLE handle, const char* data, std::size_t size)
{
    while (size > 0) {
        DWORD written = 0;
        if (WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) == FALSE ||
            written == 0) {
            return;
        }
        data += written;
        size -= written;
    }
}

// Reads `handle` up to the end of a line, or of the input.
void read_a_line(HANDLE handle)
{
    for (;;) {
        char byte = 0;
        DWORD read = 0;
        if (ReadFile(handle, &byte, 1, &read, nullptr) == FALSE || read != 1 || byte == '\n') {
            return;
        }
    }
}

} // namespace

// Writes the lines 1 to the number given as the first argument, then exits 0;
// with a second argument, after a line of standard input.
int main(int argc, char** argv)
{
    const long last = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (argc > 2) {
        read_a_line(GetStdHandle(STD_INPUT_HANDLE));
    }
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::vector<char> chunk(chunk_size + longest_line);
    std::size_t used = 0;
    for (long value = 1; value <= last; ++value) {
        char* end = std::to_chars(chunk.data() + used, chunk.data() + chunk.size(), value).ptr;
        *end++ = '\r';
        *end++ = '\n';
        used = static_cast<std::size_t>(end - chunk.data());
        if (used >= chunk_size) {
            write_all(out, chunk.data(), used);
            used = 0;
        }
    }
    write_all(out, chunk.data(), used);
    return 0;
}
