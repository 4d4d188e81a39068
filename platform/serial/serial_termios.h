#pragma once

#include "platform/serial/serial_device.h"

#include <string>
#include <termios.h>

// The line settings in the terminal interface's terms. Some devices keep
// only part of what is written (a pseudo-terminal always reports eight data
// bits and no parity), so the mapping is a stage of its own.
TSerialState StateFromTermios(const termios& t);
// Writes the state into t, leaving every other flag; false with the reason
// for a rate or size the interface does not know.
bool StateToTermios(const TSerialState& state, termios& t, std::string& why);
