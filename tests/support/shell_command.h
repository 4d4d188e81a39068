#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A command of the system's validators, its output thrown away: its exit
// status.
inline int RunShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// What a command prints on its standard output.
inline std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// A file name quoted for the shell.
inline std::string Quoted(const std::string& path)
{
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
