#pragma once

// The name that end_after_failed_write() gives the program; set once, by
// prepare_console(), before anything is written.
void set_program_name(const char* name);
