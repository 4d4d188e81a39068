#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class TFileStream;
class TStream;
class TvezCustomExportFilter;

// The file a filter writes: its FileName, or a bare name (no folder in it)
// put into the filter's DefaultPath when that is set.
std::string vezExportFileName(const TvezCustomExportFilter& filter);

// Where a file-writing filter puts its bytes: the caller's stream when the
// filter has one, else the filter's file, written aside and put in place
// only when the export ends whole. A file neither committed nor closed is
// dropped when the output goes, so the file it would have replaced keeps
// its old bytes.
class TvezExportOutput final {
public:
    TvezExportOutput();
    ~TvezExportOutput();
    TvezExportOutput(const TvezExportOutput&) = delete;
    TvezExportOutput& operator=(const TvezExportOutput&) = delete;

    // True when the filter has a stream or a file name to write to.
    static bool HasTarget(const TvezCustomExportFilter& filter);

    // Opens the filter's stream, or its file aside; throws Exception naming
    // the file when it cannot be made.
    void Open(const TvezCustomExportFilter& filter);
    // The same, the failure reported as the report's silent mode says;
    // false then.
    bool OpenReported(const TvezCustomExportFilter& filter);

    bool IsOpen() const { return FStream != nullptr; }
    // The open stream or file.
    TStream& Stream() const { return *FStream; }
    // The file written, empty for a stream.
    const std::string& FileName() const { return FFileName; }

    // Ends the output: a file is put in place when the export ended whole,
    // dropped unwritten when it was abandoned. True when a file was put in
    // place; throws naming the file when it cannot be, the old file then
    // as it was.
    bool Close(bool abandoned);

private:
    TStream* FStream { nullptr };
    std::unique_ptr<TFileStream> FFile;
    std::string FFileName;
};

// Text an export writes, handed to its stream in pieces of about flushSize
// bytes as it is made, so that a long document is never held whole.
class TvezExportText final {
public:
    TvezExportText(TStream& output, size_t flushSize);

    TvezExportText& operator+=(std::string_view text)
    {
        FBuffer += text;
        if (FBuffer.size() >= FFlushSize)
            Flush();
        return *this;
    }
    // The text and "\r\n".
    void Line(std::string_view text)
    {
        *this += text;
        *this += "\r\n";
    }
    // Hands on what is kept; the owner calls it once the text is whole.
    void Flush();

private:
    TStream& FOutput;
    size_t FFlushSize;
    std::string FBuffer;
};
