#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

// Runs a shell command and gives its standard output; status gets its exit
// status (-1 when it could not be started).
inline std::string RunProgram(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int result = pclose(pipe);
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

// LibreOffice converting a file headless into folder, with a profile of its
// own so that no user's settings or running instance take part, and in the C
// locale so that the user's language does not either: under ru_RU a number
// in a converted CSV had a decimal comma.
inline int ConvertWithLibreOffice(const std::string& file, const std::string& filter, const std::string& folder)
{
    int status = 0;
    RunProgram("LC_ALL=C.UTF-8 LANG=C.UTF-8 soffice -env:UserInstallation=file://" + folder + "/profile --headless --convert-to '" + filter
            + "' --outdir " + folder + " " + file + " 2>&1",
        status);
    return status;
}
