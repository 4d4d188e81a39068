#pragma once

#include "report/core/xml/xml_item.h"

#include <array>
#include <cstdint>
#include <string>

class TStream;

// Whether an element may end with the stream where its end tag is due. A
// whole document must be closed (a cut file is no document); an element
// read back from a backing stream may end there.
enum class TvezXMLClosing { Required, Optional };

// Reads elements from a stream through a 4,096-byte buffer. Outside tags
// everything but "<" is skipped (text between tags, line breaks, a
// byte-order mark before the header). Quotes are not special: the first
// ">" ends a tag.
class TvezXMLReader final {
public:
    // Starts at the stream's position.
    explicit TvezXMLReader(TStream& stream);
    // Leaves the stream just behind the last byte consumed.
    ~TvezXMLReader();
    TvezXMLReader(const TvezXMLReader&) = delete;
    TvezXMLReader& operator=(const TvezXMLReader&) = delete;

    void SetPosition(int64_t position);
    int64_t GetPosition() const { return FPosition; }

    // The first tag must be the header "<?xml ...?>".
    void ReadHeader();
    // One tag split at its first blank into name and attribute text;
    // comments are skipped. False at the end of the stream outside a tag.
    bool ReadItem(std::string& name, std::string& text);
    // One element with its descendants into item, which is at depth in its
    // tree. An element marked ld="0" loses the marker; without readChildren
    // it keeps no children and becomes unloadable, unloaded, with Offset
    // at its tag.
    void ReadRootItem(TvezXMLItem& item, bool readChildren, TvezXMLClosing closing, int depth = 0);

    // Refuses the document, naming the offset where the reading stopped:
    // the last byte taken, or the end of the stream when it ran out.
    [[noreturn]] void Refuse() const;

private:
    static constexpr size_t BufferSize = 4096;

    // The next byte, or -1 at the end of the stream.
    int NextByte();
    bool Refill();
    void ReadElement(TvezXMLItem& item, int64_t start, std::string name, std::string text, bool readChildren,
                     TvezXMLClosing closing, int depth);

    TStream& FStream;
    int64_t FPosition { 0 };
    std::array<char, BufferSize> FBuffer {};
    size_t FBufferEnd { 0 };
    size_t FBufferPos { 0 };
    // Set when the last refill found the stream at its end.
    bool FAtEnd { false };
};
