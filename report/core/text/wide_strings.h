#pragma once

#include "platform/core/component.h"
#include "platform/core/exception.h"

#include <cstdint>
#include <string>
#include <vector>

class TStream;
class TStrings;

// Put or Insert at an index beyond the end of the list.
class EWideStringError : public Exception {
public:
    using Exception::Exception;
};

// The lines of a text object, as UTF-16. Each line carries an object value
// the list never reads (text layout keeps its line flags there); the list
// owns the lines, not what the values may point at. Lines are compared
// exactly, case included.
class TWideStrings final : public TPersistent {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // The empty line, or 0, for an index out of range.
    std::u16string Get(int index) const;
    intptr_t GetObject(int index) const;
    // Ignored for an index out of range.
    void PutObject(int index, intptr_t value);

    int Add(const std::u16string& text) { return AddObject(text, 0); }
    int AddObject(const std::u16string& text, intptr_t value);
    void AddStrings(const TWideStrings& other);
    // Both replace line index when it exists and append when index is
    // Count; any other index raises "Wide String Out of Bounds".
    void Insert(int index, const std::u16string& text);
    void Put(int index, const std::u16string& text);
    // Raises EListError for an index out of range.
    void Delete(int index);
    void Clear() { FItems.clear(); }
    int IndexOf(const std::u16string& text) const;

    // Every line followed by CR LF, the last one too.
    std::u16string GetTextStr() const;
    // A line ends at CR, LF, U+2028 or the end; CR LF, a lone CR and a lone
    // LF each end one line, and a final break adds no empty line.
    void SetTextStr(const std::u16string& text);

    void Assign(const TPersistent* source) override;
    // Lines of an 8-bit list are widened (text is UTF-8 inside the program),
    // with their objects.
    void Assign(const TStrings& source);
    // The destination gets the lines narrowed and their objects.
    void AssignTo(TStrings& dest) const;

    // From the position on: UTF-16 little-endian behind its byte-order mark
    // FF FE; without the mark the bytes are 8-bit text in the system code
    // page (Windows-1251), which is also how one or two bytes are read.
    void LoadFromStream(TStream& stream);
    // The rest of the stream as UTF-16 little-endian without a mark.
    void LoadFromWStream(TStream& stream);
    // GetTextStr as UTF-16 little-endian, without a byte-order mark, so
    // LoadFromStream does not read it back (LoadFromWStream does).
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const std::string& path);

    // A list with lines is stored as "UTF8", a list of its lines each
    // encoded in UTF-8. "Strings", the form older streams hold (8-bit
    // lines in the system code page or wide lines), is still read.
    void DefineProperties(TFiler& filer) override;
    // Written through a temporary file: a failed save keeps the old file.
    void SaveToFile(const std::string& path) const;

protected:
    void AssignTo(TPersistent* dest) const override;

private:
    struct TItem {
        std::u16string Text;
        intptr_t Object { 0 };
    };

    std::vector<TItem> FItems;
};
