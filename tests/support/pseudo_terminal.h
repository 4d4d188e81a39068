#pragma once

#include "platform/registry/registry.h"
#include "platform/serial/serial_port_map.h"

#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

// A pseudo-terminal pair standing in for a serial line: the program opens
// the slave as its port, the test plays the far end on the master and reads
// the line settings back through an observer descriptor of the slave.
class TPseudoTerminal {
public:
    TPseudoTerminal()
    {
        Master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(Master);
        unlockpt(Master);
        SlavePath = ptsname(Master);
        Observer = open(SlavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    ~TPseudoTerminal()
    {
        close(Observer);
        close(Master);
    }

    termios Settings() const
    {
        termios t {};
        tcgetattr(Observer, &t);
        return t;
    }
    void Write(const std::vector<uint8_t>& bytes) const
    {
        if (::write(Master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            return;
    }
    // Waits (bounded) until the slave has input to read.
    bool WaitSlaveInput(int timeoutMs = 5000) const
    {
        pollfd p { Observer, POLLIN, 0 };
        return poll(&p, 1, timeoutMs) == 1;
    }
    // What the slave wrote, up to count bytes, waiting (bounded) for each.
    std::vector<uint8_t> Read(size_t count, int timeoutMs = 5000) const
    {
        std::vector<uint8_t> got;
        while (got.size() < count) {
            pollfd p { Master, POLLIN, 0 };
            if (poll(&p, 1, timeoutMs) != 1)
                break;
            uint8_t buf[512];
            ssize_t n = ::read(Master, buf, std::min(sizeof buf, count - got.size()));
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    int Master { -1 };
    int Observer { -1 };
    std::string SlavePath;
};

// Maps "COMn" to a device in the test's private registry for its lifetime.
class TPortMapping {
public:
    TPortMapping(int portNum, const std::string& device)
        : FName("COM" + std::to_string(portNum))
    {
        TRegistry reg;
        reg.OpenKey(SerialPortsKey, true);
        reg.WriteString(FName, device);
    }
    ~TPortMapping()
    {
        TRegistry reg;
        if (reg.OpenKey(SerialPortsKey, false))
            reg.DeleteValue(FName);
    }

private:
    std::string FName;
};

inline std::vector<uint8_t> EveryByte()
{
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return all;
}
