#include "report/core/xml/xml_reader.h"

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

// comment -> "<!--" chars "-->"; a run of exactly two "-" before ">" ends
// it, so "--->" does not.
void TvezXMLReader::SkipComment()
{
    int dashes = 0;
    for (;;) {
        int c = NextByte();
        if (c < 0)
            Refuse();
        if (dashes == 2) {
            if (c == '>')
                return;
            dashes = 0;
        } else if (c == '-') {
            ++dashes;
        } else {
            dashes = 0;
        }
    }
}

bool TvezXMLReader::ReadItem(std::string& name, std::string& text)
{
    std::string tag;
    for (;;) {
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
        tag.clear();
        bool comment = false;
        for (;;) {
            int c = NextByte();
            if (c < 0 || c == '<')
                Refuse();
            if (c == '>')
                break;
            tag += static_cast<char>(c);
            if (tag.size() == 3 && tag == "!--") {
                SkipComment();
                comment = true;
                break;
            }
        }
        if (!comment)
            break;
    }
    // Blanks before ">" belong to no attribute; a tag whose text then ends
    // in "/" is empty whatever stood between.
    while (!tag.empty() && tag.back() == ' ')
        tag.pop_back();
    size_t blank = tag.find(' ');
    if (blank == std::string::npos) {
        name = std::move(tag);
        text.clear();
    } else {
        // The writer puts one blank before an attribute text that lacks
        // one; more blanks there are dropped, so a text reads back the same.
        name = tag.substr(0, blank);
        text = tag.substr(tag.find_first_not_of(' ', blank));
    }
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
