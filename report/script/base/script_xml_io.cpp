/*
 * Turns a byte stream into a tree of items and back, both through a buffer. Reading pulls one tag
 * at a time and recurses for children; a tag's name alone tells the caller whether it got an
 * element, an end tag or the end of the stream. Writing recurses in the same shape and must finish
 * with a flush. Both sides share one depth limit, so what is written can be read again.
 */
#include "report/script/base/script_xml_io.h"

#include "report/script/base/script_xml.h"
#include "report/script/base/xml_tag.h"

#include "platform/core/exception.h"
#include "platform/core/stream.h"
#include "platform/core/text_case.h"

#include <memory>

TvsXMLReader::TvsXMLReader(TStream& stream)
    : FStream(stream)
    , FSize(stream.GetSize())
    , FPosition(stream.GetPosition())
{
}

// The buffer reads ahead, so the stream usually stands beyond the last character consumed.
TvsXMLReader::~TvsXMLReader() { FStream.SetPosition(FPosition); }

void TvsXMLReader::RaiseException() { throw EvsXMLFormatError(FPosition); }

void TvsXMLReader::SetPosition(int64_t position)
{
    FStream.SetPosition(position);
    FPosition = position;
    // Bytes already buffered belong to the old position and would otherwise be returned next.
    FBuffer.clear();
    FBufferPos = 0;
}

int TvsXMLReader::ReadChar()
{
    if (FBufferPos >= FBuffer.size()) {
        if (FPosition >= FSize)
            return -1;
        // FPosition counts characters handed out, not bytes fetched. The two agree here because
        // the buffer is used up, so the difference is what remains to be read.
        FBuffer.resize(static_cast<size_t>(std::min(kBufferSize, FSize - FPosition)));
        int64_t got = FStream.Read(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
        if (got <= 0)
            return -1;
        FBuffer.resize(static_cast<size_t>(got));
        FBufferPos = 0;
    }
    ++FPosition;
    // Unsigned, so byte 0xFF gives 255 and is not taken for the -1 of the end.
    return static_cast<unsigned char>(FBuffer[FBufferPos++]);
}

void TvsXMLReader::ReadItem(std::string& name, std::string& text)
{
    name.clear();
    text.clear();
    std::string tag;
    TXMLTagRead read;
    do {
        int c;
        // Text between tags is passed over without an error.
        do {
            c = ReadChar();
            if (c < 0)
                return;
        } while (c != '<');
        read = ReadXMLTag([this] { return ReadChar(); }, tag);
        if (read == TXMLTagRead::Broken)
            RaiseException();
    } while (read == TXMLTagRead::Comment);
    SplitXMLTag(std::move(tag), name, text);
}

void TvsXMLReader::ReadHeader()
{
    std::string name, text;
    ReadItem(name, text);
    if (name.compare(0, 4, "?xml") != 0)
        RaiseException();
}

void TvsXMLReader::ReadElement(TvsXMLItem& item, int depth)
{
    // The root is depth 0. An element at depth 1024 must close itself, as in "<a/>", because even
    // its end tag would be read one level deeper. The writer closes childless items that way.
    if (depth > kMaxXMLDepth)
        RaiseException();
    std::string name, text;
    ReadItem(name, text);
    item.SetName(name);
    item.SetText(text);
    // An end tag or the end of the stream is left in the item's name for the calling level to
    // interpret.
    if (name.empty() || name[0] == '/')
        return;
    if (name.back() == '/') {
        // Every closing slash goes, so the name reads back as written.
        while (!name.empty() && name.back() == '/')
            name.pop_back();
        item.SetName(name);
        return;
    }
    // With attributes the slash ends up in the text: <a b="1"/> gives b="1"/ and loses its last
    // character here.
    if (!text.empty() && text.back() == '/') {
        text.pop_back();
        item.SetText(text);
        return;
    }
    for (;;) {
        auto child = std::make_unique<TvsXMLItem>();
        ReadElement(*child, depth + 1);
        const std::string& childName = child->GetName();
        if (childName.empty())
            return; // left open at the end of the stream: kept as read
        // An end tag arrives as a child named "/a"; it is compared without regard to case and then
        // discarded.
        if (childName[0] == '/') {
            if (!SameText(childName.substr(1), name))
                RaiseException();
            return;
        }
        item.AddItem(child.release());
    }
}

TvsXMLWriter::TvsXMLWriter(TStream& stream)
    : FStream(stream)
{
}

// WriteLn flushes only above 4096 bytes and there is no flush on destruction, so the remainder
// must be flushed explicitly.
void TvsXMLWriter::FlushBuffer()
{
    FStream.WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
    FBuffer.clear();
}

void TvsXMLWriter::WriteLn(const std::string& line, bool autoIndent)
{
    FBuffer += line;
    if (autoIndent)
        FBuffer += "\r\n";
    if (FBuffer.size() > kBufferSize)
        FlushBuffer();
}

void TvsXMLWriter::WriteHeader(bool autoIndent) { WriteLn("<?xml version=\"1.0\"?>", autoIndent); }

void TvsXMLWriter::WriteItem(const TvsXMLItem& item, int level, bool autoIndent)
{
    if (level > kMaxXMLDepth)
        throw Exception("The XML tree is nested deeper than " + std::to_string(kMaxXMLDepth) + " levels");
    std::string indent = autoIndent ? std::string(static_cast<size_t>(level) * 2, ' ') : std::string();
    std::string line = indent + "<" + item.GetName();
    const std::string& text = item.GetText();
    if (!text.empty()) {
        // The reader splits name and attributes at the first blank, so one must stand between
        // them.
        if (text[0] != ' ')
            line += ' ';
        line += text;
    }
    line += item.Count() > 0 ? ">" : "/>";
    WriteLn(line, autoIndent);
    if (item.Count() == 0)
        return;
    for (int i = 0; i < item.Count(); ++i)
        WriteItem(*item.GetItem(i), level + 1, autoIndent);
    WriteLn(indent + "</" + item.GetName() + ">", autoIndent);
}

void TvsXMLWriter::WriteRootItem(const TvsXMLItem& item, bool autoIndent)
{
    WriteItem(item, 0, autoIndent);
    FlushBuffer();
}
