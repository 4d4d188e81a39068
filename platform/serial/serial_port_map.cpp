#include "platform/serial/serial_port_map.h"

#include "platform/registry/registry.h"

std::string SerialDeviceName(int portNum)
{
    std::string name = "COM" + std::to_string(portNum);
    try {
        TRegistry reg;
        if (reg.OpenKey(SerialPortsKey, false) && reg.GetDataType(name) == TRegDataType::rdString) {
            std::string device = reg.ReadString(name);
            if (!device.empty())
                return device;
        }
    } catch (const std::exception&) {
        // Settings that cannot be read leave the usual device.
    }
    return "/dev/ttyS" + std::to_string(portNum - 1);
}
