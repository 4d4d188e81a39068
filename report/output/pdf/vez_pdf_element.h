#pragma once

#include "platform/core/object.h"

#include <cstdint>
#include <string>

class TStream;

// Something written into a PDF file: the file itself, a page, a font. Its
// text is collected in a buffer and written out by Flush; every line ends
// with CR LF, the last one included.
class TvezPDFElement : public TObject {
public:
    ~TvezPDFElement() override = default;

    // Records where the element starts in stream.
    virtual void SaveToStream(TStream& stream);

    void Write(const std::string& text) { FBuffer += text; }
    void WriteLn(const std::string& text)
    {
        FBuffer += text;
        FBuffer += "\r\n";
    }
    // Writes the buffer to stream and empties it.
    void Flush(TStream& stream);

    int64_t GetOffset() const { return FOffset; }
    // The 1-based position in the owner's list.
    int GetIndex() const { return FIndex; }
    void SetIndex(int index) { FIndex = index; }

protected:
    int64_t FOffset { 0 };
    int FIndex { 0 };
    std::string FBuffer;
};

// A value as a PDF text string: literal, "(" and ")" and "\" escaped, when
// every character lies between a blank and "z"; else FEFF and the UTF-16
// code units of the (UTF-8) value as upper-case hexadecimal.
std::string vezPDFString(const std::string& value);

// A number as the content and dictionaries write it: a whole value as its
// integer, any other with two decimals and a point, whatever the locale;
// a value that is no number (NaN, infinite) as 0, which a reader can
// parse. Pages write tens of numbers per object, so it allocates nothing.
void vezPDFAppendNumber(std::string& text, double value);
std::string vezPDFNumber(double value);
