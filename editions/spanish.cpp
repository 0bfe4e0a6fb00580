#include "editions/edition.h"

// The Spanish edition, built into cuentik.
const std::string_view menu_prompt = "Introduzca un numero del 1 al 7 para correr un programa: ";
const std::string_view number_prompt = "Introduzca un numero: ";
const std::string_view lower_prompt = "Introduzca un numero par inferior: ";
const std::string_view higher_prompt = "Introduzca un numero par superior: ";
const std::string_view not_even_message = "Numero no es par\n";
const std::string_view order_message = "Numero inferior es menor que el numero superior\n";
const bool pause_after_program = false;
