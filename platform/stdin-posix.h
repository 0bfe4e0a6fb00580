#pragma once

// Makes std::cin read standard input through the platform's own buffer, which
// waits on a descriptor left non-blocking instead of taking it as the end.
void read_stdin_by_descriptor();
