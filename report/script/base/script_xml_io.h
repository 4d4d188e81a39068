#pragma once

#include "platform/core/exception.h"

#include <cstdint>
#include <string>

class TStream;
class TvsXMLItem;

// A document the reader refuses. The message is always "Invalid file
// format"; the offset tells where reading stopped: the number of bytes read
// up to and including the one found wrong (the whole size when the bytes
// ran out).
class EvsXMLFormatError : public Exception {
public:
    explicit EvsXMLFormatError(int64_t offset)
        : Exception("Invalid file format")
        , FOffset(offset)
    {
    }

    int64_t Offset() const { return FOffset; }
    // The message and where: "Invalid file format at byte 12".
    std::string MessageAtOffset() const { return Message() + " at byte " + std::to_string(FOffset); }

private:
    int64_t FOffset;
};

// Reads the script engine's XML from a stream through a buffer of its own.
// Destroying the reader puts the stream just after the last character it
// consumed. Every format error raises EvsXMLFormatError, its offset counted
// in the stream's positions.
class TvsXMLReader final {
public:
    explicit TvsXMLReader(TStream& stream);
    ~TvsXMLReader();
    TvsXMLReader(const TvsXMLReader&) = delete;
    TvsXMLReader& operator=(const TvsXMLReader&) = delete;

    // The first tag must be the XML declaration.
    void ReadHeader();
    // The next tag, comments skipped: its name and its attribute text. An
    // empty name at the end of the stream outside a tag.
    void ReadItem(std::string& name, std::string& text);
    // An element with its children into item.
    void ReadRootItem(TvsXMLItem& item) { ReadElement(item, 0); }
    void SetPosition(int64_t position);
    int64_t GetPosition() const { return FPosition; }
    [[noreturn]] void RaiseException();

private:
    static constexpr int64_t kBufferSize = 4096;

    // The next character, or -1 at the end of the stream.
    int ReadChar();
    void ReadElement(TvsXMLItem& item, int depth);

    TStream& FStream;
    int64_t FSize { 0 };
    int64_t FPosition { 0 };
    std::string FBuffer;
    size_t FBufferPos { 0 };
};

// Writes the script engine's XML: one line per tag with auto-indent (two
// blanks per level, CR LF), else the whole document as a single line.
class TvsXMLWriter final {
public:
    explicit TvsXMLWriter(TStream& stream);

    void WriteHeader(bool autoIndent);
    // Raises Exception when the tree is nested deeper than a reader takes.
    void WriteRootItem(const TvsXMLItem& item, bool autoIndent);
    void WriteLn(const std::string& line, bool autoIndent);
    void FlushBuffer();

private:
    static constexpr size_t kBufferSize = 4096;

    void WriteItem(const TvsXMLItem& item, int level, bool autoIndent);

    TStream& FStream;
    std::string FBuffer;
};
