#include "report/core/xml/xml_writer.h"

#include "platform/core/stream.h"
#include "report/core/xml/xml_document.h"

// No room is set aside up front: most documents written are a single
// object's, copied through a stream, and run to a few hundred bytes; a
// longer one grows the buffer once to about twice the flush size, and a
// flush keeps that room.
TvezXMLWriter::TvezXMLWriter(TStream& stream)
    : FStream(stream)
{
}

void TvezXMLWriter::FlushBuffer()
{
    if (FBuffer.empty())
        return;
    FStream.WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
    FBuffer.clear();
}

void TvezXMLWriter::WriteLn(std::string_view text)
{
    FBuffer += text;
    if (FIndentOutput)
        FBuffer += "\r\n";
    if (FBuffer.size() > FlushSize)
        FlushBuffer();
}

void TvezXMLWriter::WriteHeader() { WriteLn("<?xml version=\"1.0\" encoding=\"utf-8\"?>"); }

void TvezXMLWriter::StartLine(int depth)
{
    if (FIndentOutput)
        FBuffer.append(static_cast<size_t>(depth) * 2, ' ');
}

void TvezXMLWriter::WriteItem(TvezXMLItem& item, int depth)
{
    if (depth >= vezMaxXMLDepth)
        throw TvezInvalidXMLException();
    bool reloaded = false;
    if (item.GetUnloadable() && !item.GetLoaded() && FDocument) {
        FDocument->LoadItem(&item);
        reloaded = item.GetLoaded();
    }
    StartLine(depth);
    FBuffer += '<';
    FBuffer += item.GetName();
    const std::string_view text = item.GetText();
    if (!text.empty()) {
        if (text.front() != ' ')
            FBuffer += ' ';
        FBuffer += text;
    }
    if (item.GetUnloadable())
        FBuffer += " ld=\"0\"";
    if (item.GetCount() == 0) {
        WriteLn("/>");
    } else {
        WriteLn(">");
        for (int i = 0; i < item.GetCount(); ++i)
            WriteItem(*item.GetItems(i), depth + 1);
        StartLine(depth);
        FBuffer += "</";
        FBuffer += item.GetName();
        WriteLn(">");
    }
    if (reloaded)
        item.Clear();
}

void TvezXMLWriter::WriteRootItem(TvezXMLItem& item)
{
    WriteItem(item, 0);
    FlushBuffer();
}
