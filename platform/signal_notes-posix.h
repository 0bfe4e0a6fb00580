#pragma once

// The signals that come while the pause waits at a terminal. Their handlers
// only note them and wake the wait, which acts on them in its own time, one
// at a time: no handler nests in itself, stops the process or waits on a
// device. Faults are the exception, since the code that raised one cannot go
// on: their handler ends the process at once.

// What the wait does with a noted signal.
enum signal_kind { ending_signal, stopping_signal, continuing_signal };

// Starts noting every signal that ends, stops or continues the process,
// except those that were ignored, as a shell or nohup meant. A fault runs
// `on_fault`, which must be async-signal-safe, then ends the process as the
// signal would. Gives the descriptor that is readable while a note waits, or
// -1 when no pipe could be made for it, and then nothing is caught.
int start_noting_signals(void (*on_fault)());

// Takes every note of one kind: gives the signal of the first, or 0 when
// none of that kind was noted. Reads the waiting wake-ups first, so that a
// note that comes later wakes the wait again.
int take_noted(signal_kind kind);

// Stops the process as `signal_number` would have, with its default action,
// until it is continued; goes on at once where the system drops the stop, as
// Linux does for a session's leader. The signal is noted again afterwards.
void stop_by_default(int signal_number);

// Ends the process as `signal_number` would have, with its default action.
[[noreturn]] void end_by_default(int signal_number);

// Puts the actions back as they were and closes the wake-up pipe, running
// `while_held` (the terminal's restore) with the caught signals held back, so
// that none comes between. A signal noted but not yet taken is raised again,
// to be taken as the process would have taken it.
void stop_noting_signals(void (*while_held)());
