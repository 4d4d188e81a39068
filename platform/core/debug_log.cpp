/*
 * Appends time-stamped lines to a log file, opening and closing it for each line, so creating or
 * deleting the file takes effect at the next Write.
 */
#include "platform/core/debug_log.h"

#include "platform/core/services.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

TDebugLog::TDebugLog(std::string fileName)
    : FFileName(std::move(fileName))
{
}

std::string TDebugLog::TimePrefix()
{
    // The decoder that does not throw: an impossible clock value prints as 00:00:00:000.
    TDateTimeParts p = DecodeDateTime(Now());
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%02d:%02d:%02d:%03d: ", p.Hour, p.Minute, p.Second, p.MSec);
    return prefix;
}

void TDebugLog::Write(std::string_view line)
{
    // No O_CREAT: a missing file means tracing is off.
    int fd = ::open(FFileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;
    std::string text = TimePrefix();
    text.append(line);
    text += "\n";
    // Prefix, text and newline go out in one append, not in pieces.
    ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
}

std::string ProtocolLogFileName(std::string_view programPath)
{
    auto pos = programPath.rfind(".exe");
    if (pos == std::string_view::npos)
        return "vesk.log";
    std::string name(programPath);
    // Starts after the dot, which stays: "a.exe" becomes "a.log".
    name.replace(pos + 1, 3, "log");
    return name;
}
