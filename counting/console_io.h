#pragma once

#include <string_view>

// Writes a fixed text to standard output, byte for byte.
void write_text(std::string_view text);

// Writes one number line: the value in decimal and a newline.
void write_number_line(int value);

// Reads one typed number; true only when a number was read. Standard input is
// tied to standard output, so everything written so far shows before the read
// waits. A failed read leaves standard input failed for the rest of the run.
bool read_number(int& number);

// The common end of every program: the pause, when the edition asks for one,
// after all output is on the console. Returns the program's result, 0.
int end_program();
