#pragma once

#include <string>
#include <string_view>

// The optional debug log: lines are appended only when the file already
// exists, so a user turns tracing on by creating the file. Each line starts
// with the local time as "hh:mm:ss:mmm: ". Failures to write are silent:
// tracing must never disturb the work it traces.
class TDebugLog final {
public:
    explicit TDebugLog(std::string fileName);

    const std::string& FileName() const { return FFileName; }
    void Write(std::string_view line);

    // "%02d:%02d:%02d:%03d: " of the clock service's current time.
    static std::string TimePrefix();

private:
    std::string FFileName;
};

// The protocol layer's log: the program's file name with "log" in place of
// "exe", or "vesk.log" in the working directory when the name has no ".exe"
// (always so on this platform).
std::string ProtocolLogFileName(std::string_view programPath);
