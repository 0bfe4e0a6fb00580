#pragma once

// The stand-in for the command interpreter's "pause", which /bin/sh lacks:
// writes its prompt, waits for one key (one byte where standard input is no
// terminal) and ends the line. When standard output fails, it ends the run as
// end_after_failed_write() does.
void press_any_key();
