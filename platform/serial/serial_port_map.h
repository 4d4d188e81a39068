#pragma once

#include <string>

// The device behind "COMn": the registry value "COMn" under
// \Software\Kormeth\VESKCfg2\Ports when it names one, stored by the program
// or typed into the settings file by hand (COM1=/dev/ttyUSB0), else
// /dev/ttyS(n-1). A registry that cannot be read counts as no entry.
std::string SerialDeviceName(int portNum);

constexpr const char* SerialPortsKey = "\\Software\\Kormeth\\VESKCfg2\\Ports";
