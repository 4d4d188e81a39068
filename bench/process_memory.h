#pragma once

// The process's own memory figures for the benchmarks, from /proc.
#include <fstream>
#include <string>

// "VmHWM" (the peak) or "VmRSS" of this process in MiB.
inline double MemoryMiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(line.find(':') + 1)) / 1024.0;
    return 0;
}

inline double PeakMemoryMiB() { return MemoryMiB("VmHWM"); }

// The peak resident memory is counted again from here.
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
