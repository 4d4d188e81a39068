#pragma once

#include <exception>
#include <string>

// The name of the exception object's own class as it is declared
// ("EConvertError", "EInvalidGraphic", "EStringListError"): the class
// carries it in its run-time type information, so every exception class,
// present or to come, names itself without a table to keep up. Namespaces
// are left out; a name the run-time cannot spell gives "Exception".
std::string ExceptionClassOf(const std::exception& e);
