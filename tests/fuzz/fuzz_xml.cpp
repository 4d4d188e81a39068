// Arbitrary bytes as a report document: the reader either refuses them with
// its format error or gives a tree that writes out and reads back to the
// same bytes, whole and partially loaded. Attribute values go through the
// unescaping of both code pages.
#include "platform/core/stream.h"
#include "report/core/xml/xml_document.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TMemoryStream> StreamOf(const std::string& bytes)
{
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream->SetPosition(0);
    return stream;
}

std::string Saved(TvezXMLDocument& document)
{
    TMemoryStream stream;
    document.SaveToStream(stream);
    return stream.Bytes();
}

void ReadValues(const TvezXMLItem& item)
{
    try {
        (void)vezAttrToText(item.GetText(), TvezXMLCodePage::Utf8);
        (void)vezAttrToText(item.GetText(), TvezXMLCodePage::Cp1251);
    } catch (const TvezInvalidXMLException&) {
        // A bad entity is refused like any other fault of the file.
    }
    for (int i = 0; i < item.GetCount(); ++i)
        ReadValues(*item.GetItems(i));
}

std::string SavedAfterLoad(const std::string& bytes, bool partial, bool indent)
{
    TvezXMLDocument document;
    document.SetIndentOutput(indent);
    if (partial) {
        document.LoadFromStream(StreamOf(bytes));
    } else {
        auto stream = StreamOf(bytes);
        document.LoadFromStream(*stream);
    }
    return Saved(document);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    TvezXMLDocument document;
    try {
        auto stream = StreamOf(bytes);
        document.LoadFromStream(*stream);
    } catch (const TvezInvalidXMLException&) {
        return 0;
    }
    ReadValues(*document.GetRoot());
    // What loads whole loads partially too, its marked elements read back
    // from the stream when written.
    TvezXMLDocument partial;
    partial.LoadFromStream(StreamOf(bytes));
    for (bool indent : { false, true }) {
        // Written whole, the document reads back to the same bytes both
        // ways; written from the partial load it carries the markers of
        // the elements left in the stream, which a partial load keeps and
        // a whole load drops.
        document.SetIndentOutput(indent);
        std::string written = Saved(document);
        partial.SetIndentOutput(indent);
        std::string writtenPartial = Saved(partial);
        if (SavedAfterLoad(written, false, indent) != written || SavedAfterLoad(written, true, indent) != written
            || SavedAfterLoad(writtenPartial, true, indent) != writtenPartial
            || SavedAfterLoad(writtenPartial, false, indent) != written)
            std::abort();
    }
    return 0;
}
