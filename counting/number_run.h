#pragma once

#include <ostream>

// Writes the number lines first, first + step, ... up to the last one not above
// `last`, for a step from 1 to 9; nothing when first > last. No value past
// `last` is ever formed as an int, so a run may end at the top of the range.
// Once a write to `out` fails, the rest of the run is skipped.
void write_number_run(std::ostream& out, int first, int last, int step);
