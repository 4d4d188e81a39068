/*
 * Resolves a port number in two steps: a non-empty registry value wins, and a missing entry or a
 * std::exception falls through to the computed name.
 */
#include "platform/serial/serial_port_map.h"

#include "platform/registry/registry.h"

std::string SerialDeviceName(int portNum)
{
    std::string name = "COM" + std::to_string(portNum);
    try {
        TRegistry reg;
        std::string device;
        if (reg.OpenKey(SerialPortsKey, false) && reg.ReadText(name, device) && !device.empty())
            return device;
    } catch (const std::exception&) {
        // Settings that cannot be read leave the usual device.
    }
    return "/dev/ttyS" + std::to_string(portNum - 1);
}
