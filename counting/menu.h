#pragma once

// The whole run of a program: the menu prompt, one selection, and at most one
// counting program. Returns the exit status, always 0.
int run_menu();
