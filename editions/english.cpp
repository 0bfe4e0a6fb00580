#include "editions/edition.h"

// The English edition, built into tallik.
const std::string_view menu_prompt = "Enter a number from 1 to 7 to run a specific program: ";
const std::string_view number_prompt = "Enter a Number: ";
const std::string_view lower_prompt = "Enter a lower even number: ";
const std::string_view higher_prompt = "Enter a higher even number: ";
const std::string_view not_even_message = "Number is not even\n";
const std::string_view order_message = "Lower even number is higher than the higher even number.\n";
const bool pause_after_program = true;
