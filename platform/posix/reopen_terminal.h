#pragma once

// The terminal of `descriptor` opened anew by its name, with `flags` and
// O_NONBLOCK, so that a read or write on it never waits while the shell's
// shared description keeps its own flags. -1 where `descriptor` is no terminal,
// where no descriptor is free, or where the name opens another terminal: a
// pseudo-terminal's master end is named /dev/ptmx, which makes a new one.
int reopen_terminal(int descriptor, int flags);
