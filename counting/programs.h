#pragma once

// The seven counting programs of the menu. Each does its own console input and
// output, ends with the edition's end step and returns 0.

int count_to_ten();
int count_ninety_to_hundred();
int evens_ninety_to_hundred();
int count_down_from_three();
int odds_down_from_ninety_nine();
int count_to_number();
int evens_between();
