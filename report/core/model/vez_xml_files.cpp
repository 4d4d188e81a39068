/*
 * Passes whole files through a memory stream, so the callbacks do not touch the disk, and turns
 * objects into child elements and back with a TvezXMLSerializer.
 */
#include "report/core/model/vez_xml_files.h"

#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "platform/core/text_case.h"
#include "report/core/model/vez_serializer.h"
#include "report/core/xml/xml_item.h"

namespace {

// The largest variable list or style sheet read: far beyond any real one
// (a variable or a style is one line), and no more is ever allocated.
constexpr size_t kMaxXMLFileSize = 64u * 1024 * 1024;

}

void vezLoadXMLFile(const std::string& fileName, const std::function<void(TStream&)>& load)
{
    TMemoryStream stream;
    const std::string bytes = ReadFileBytes(fileName, kMaxXMLFileSize);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing left the position at the end, where load would find nothing to read.
    stream.SetPosition(0);
    load(stream);
}

void vezSaveXMLFile(const std::string& fileName, const std::function<void(TStream&)>& save)
{
    TMemoryStream stream;
    // Runs before the file is touched, so an exception from save leaves the old file in place.
    save(stream);
    WriteFileAtomic(fileName, stream.Bytes());
}

void vezAddObjectItem(TvezXMLItem& parent, const std::string& name, TObject* object)
{
    TvezXMLSerializer serializer(nullptr);
    std::string attributes = serializer.ObjToXML(object);
    // Drops the separator that may precede the first attribute; the item holds its attributes
    // without it.
    if (!attributes.empty() && attributes.front() == ' ')
        attributes.erase(0, 1);
    TvezXMLItem* child = parent.Add();
    child->SetName(name);
    child->SetText(std::move(attributes));
}

void vezReadObjectItems(const TvezXMLItem& parent, const std::string& name, const std::function<TObject*()>& make)
{
    TvezXMLSerializer serializer(nullptr);
    for (int i = 0; i < parent.GetCount(); ++i) {
        const TvezXMLItem* child = parent.GetItems(i);
        // make is called once for each matching child, so children of other names create no
        // object.
        if (SameText(child->GetName(), name))
            serializer.XMLToObj(child->GetText(), make());
    }
}
