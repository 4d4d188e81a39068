/*
 * Keeps the pictures of a prepared report as separate memory streams and links each picture object
 * to its stream by a number. Numbers start at 1 and follow the order of adding, and 0 means no
 * picture. The XML form stores the streams in the same order and no numbers, so order alone keeps
 * the links right after loading.
 */
#include "report/output/pages/vez_picture_cache.h"

#include "platform/core/exception.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/gdi/picture.h"
#include "report/core/model/vez_picture.h"
#include "report/core/text/vez_utils.h"
#include "report/core/xml/xml_item.h"

TvezPictureCache::TvezPictureCache() = default;

TvezPictureCache::~TvezPictureCache() = default;

void TvezPictureCache::AddPicture(TvezPictureView* picture)
{
    if (!picture)
        return;
    if (picture->GetPicture().Empty()) {
        picture->SetImageIndex(0);
        return;
    }
    TMemoryStream* stream = Add();
    picture->GetPicture().SaveToStream(*stream);
    // The stream was just appended, so the count is its number: the first picture gets 1. Equal
    // pictures are not merged.
    picture->SetImageIndex(GetCount());
}

void TvezPictureCache::GetPicture(TvezPictureView* picture, TStringList* errors)
{
    if (!picture)
        return;
    const int index = picture->GetImageIndex();
    // Covers 0 as well as numbers the cache does not hold. Number 3 is found at FStreams[2].
    if (index <= 0 || index > GetCount()) {
        picture->GetPicture().Clear();
        return;
    }
    TMemoryStream& stream = *FStreams[static_cast<size_t>(index - 1)];
    stream.SetPosition(0);
    try {
        picture->LoadPictureFromStream(stream);
    } catch (const Exception& e) {
        // Stored bytes come from a file that may be damaged or forged: the
        // object is shown without its picture.
        picture->GetPicture().Clear();
        if (errors)
            errors->Add("Picture " + std::to_string(index) + " of the prepared report: " + e.Message());
    }
}

// The cache owns the stream; the pointer survives later additions but not Clear.
TMemoryStream* TvezPictureCache::Add()
{
    FStreams.push_back(std::make_unique<TMemoryStream>());
    return FStreams.back().get();
}

void TvezPictureCache::Clear() { FStreams.clear(); }

void TvezPictureCache::SaveToXML(TvezXMLItem* element)
{
    element->Clear();
    for (const auto& stream : FStreams) {
        TvezXMLItem* item = element->Add();
        item->SetName("item");
        stream->SetPosition(0);
        item->SetProp("stream", vezStreamToString(*stream), TvezXMLCodePage::Cp1251);
    }
}

void TvezPictureCache::LoadFromXML(TvezXMLItem* element, TStringList* errors)
{
    Clear();
    for (int i = 0; i < element->GetCount(); ++i) {
        TMemoryStream* stream = Add();
        try {
            vezStringToStream(element->GetItems(i)->GetProp("stream", TvezXMLCodePage::Cp1251), *stream);
        } catch (const Exception& e) {
            // The emptied stream keeps its place. If item 2 fails, the third picture is still
            // number 3.
            stream->Clear();
            if (errors)
                errors->Add("Picture " + std::to_string(i + 1) + " of the prepared report: " + e.Message());
        }
    }
}
