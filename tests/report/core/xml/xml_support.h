/*
 * Shared helpers that turn bytes into a stream or a document, and a document back into bytes.
 */
#pragma once

#include "platform/core/stream.h"
#include "report/core/xml/xml_document.h"

#include <memory>
#include <string>

// Documents to and from bytes in memory.
inline std::unique_ptr<TMemoryStream> StreamOf(const std::string& bytes)
{
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end, where a load would find nothing.
    stream->SetPosition(0);
    return stream;
}

inline void LoadText(TvezXMLDocument& document, const std::string& bytes)
{
    // The stream is freed on return, so the document is only lent it.
    auto stream = StreamOf(bytes);
    document.LoadFromStream(*stream);
}

inline std::string SavedText(TvezXMLDocument& document)
{
    TMemoryStream stream;
    document.SaveToStream(stream);
    return stream.Bytes();
}

constexpr char XmlHeader[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
