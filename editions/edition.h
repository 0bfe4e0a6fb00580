#pragma once

#include <string_view>

// The texts and pause setting of one edition. Each program links exactly one
// edition's definitions, so its edition is fixed when it is built.
extern const std::string_view menu_prompt;
extern const std::string_view number_prompt;
extern const std::string_view lower_prompt;
extern const std::string_view higher_prompt;
extern const std::string_view not_even_message;
extern const std::string_view order_message;
extern const bool pause_after_program;
