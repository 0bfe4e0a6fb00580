#pragma once

// Reads one typed number; true only when a number was read. All output so far
// is flushed first, so a prompt is on the console before the read waits. A
// failed read leaves standard input failed for the rest of the run.
bool read_number(int& number);

// The common end of every program: the pause, when the edition asks for one,
// after all output is on the console. Returns the program's result, 0.
int end_program();
