#include "report/core/xml/xml_reader.h"

#include "report/script/base/xml_tag.h"

#include "platform/core/stream.h"
#include "platform/core/text_case.h"

#include <cstring>

TvezXMLReader::TvezXMLReader(TStream& stream)
    : FStream(stream)
    , FPosition(stream.GetPosition())
{
}

TvezXMLReader::~TvezXMLReader()
{
    try {
        FStream.SetPosition(FPosition);
    } catch (const Exception&) {
        // The stream failed already; its error was raised to the caller.
        return;
    }
}

void TvezXMLReader::SetPosition(int64_t position)
{
    FStream.SetPosition(position);
    FPosition = position;
    FBufferEnd = 0;
    FBufferPos = 0;
    FAtEnd = false;
}

void TvezXMLReader::Refuse() const { throw TvezInvalidXMLException(FAtEnd ? FPosition : FPosition - 1); }

bool TvezXMLReader::Refill()
{
    FBufferPos = 0;
    FBufferEnd = static_cast<size_t>(FStream.Read(FBuffer.data(), BufferSize));
    FAtEnd = FBufferEnd == 0;
    return !FAtEnd;
}

int TvezXMLReader::NextByte()
{
    if (FBufferPos == FBufferEnd && !Refill())
        return -1;
    ++FPosition;
    return static_cast<unsigned char>(FBuffer[FBufferPos++]);
}

bool TvezXMLReader::ReadItem(std::string& name, std::string& text)
{
    std::string tag;
    TXMLTagRead read;
    do {
        // Outside a tag: skip to the next "<".
        for (;;) {
            if (FBufferPos == FBufferEnd && !Refill()) {
                name.clear();
                text.clear();
                return false;
            }
            const char* start = FBuffer.data() + FBufferPos;
            const void* found = std::memchr(start, '<', FBufferEnd - FBufferPos);
            if (found) {
                size_t skipped = static_cast<size_t>(static_cast<const char*>(found) - start) + 1;
                FBufferPos += skipped;
                FPosition += static_cast<int64_t>(skipped);
                break;
            }
            FPosition += static_cast<int64_t>(FBufferEnd - FBufferPos);
            FBufferPos = FBufferEnd;
        }
        // Inside a tag: collect up to ">".
        read = ReadXMLTag([this] { return NextByte(); }, tag);
        if (read == TXMLTagRead::Broken)
            Refuse();
    } while (read == TXMLTagRead::Comment);
    SplitXMLTag(std::move(tag), name, text);
    // "< a>" and "<>" name nothing; only the end of the stream may.
    if (name.empty())
        Refuse();
    return true;
}

void TvezXMLReader::ReadHeader()
{
    std::string name, text;
    if (!ReadItem(name, text) || name.compare(0, 4, "?xml") != 0)
        Refuse();
}

void TvezXMLReader::ReadRootItem(TvezXMLItem& item, bool readChildren, TvezXMLClosing closing, int depth)
{
    int64_t start = FPosition;
    std::string name, text;
    if (!ReadItem(name, text) || name[0] == '/')
        Refuse();
    ReadElement(item, start, std::move(name), std::move(text), readChildren, closing, depth);
}

// element -> "<" name [text] "/>" | "<" name [text] ">" {element} "</" name ">"
void TvezXMLReader::ReadElement(TvezXMLItem& item, int64_t start, std::string name, std::string text,
                                bool readChildren, TvezXMLClosing closing, int depth)
{
    if (depth >= vezMaxXMLDepth)
        Refuse();
    // The marker goes first, so that what stood before it decides whether
    // the tag is empty: a text ending in "/" would be written back as one.
    bool marked = vezRemoveUnloadMarker(text);
    bool complete = false;
    if (name.back() == '/') {
        // No name ends in "/", so none is written back in a form that
        // reads differently.
        while (name.back() == '/')
            name.pop_back();
        complete = true;
    } else if (!text.empty() && text.back() == '/') {
        text.pop_back();
        complete = true;
    }
    if (name.empty())
        Refuse();
    while (!complete) {
        int64_t childStart = FPosition;
        std::string childName, childText;
        if (!ReadItem(childName, childText)) {
            if (closing == TvezXMLClosing::Required)
                Refuse();
            break;
        }
        if (childName[0] == '/') {
            if (!SameText(std::string_view(childName).substr(1), name))
                Refuse();
            break;
        }
        ReadElement(*item.Add(), childStart, std::move(childName), std::move(childText), readChildren, closing,
                    depth + 1);
    }
    item.SetName(std::move(name));
    item.SetText(std::move(text));
    if (marked && !readChildren) {
        item.SetUnloadable(true);
        item.Clear();
        item.SetOffset(start);
        item.SetLoaded(false);
    }
}
