/*
 * Starts the program through RunProgram, whose result becomes the exit code.
 */
#include "app/startup.h"

int main() { return RunProgram(); }
