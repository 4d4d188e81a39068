/*
 * Holds named looks (colour, font and frame) in sets, and sets in a sheet, and moves both to and
 * from XML. Loading parses the whole stream before touching what is held, fills the items through
 * the shared XML helpers and ends in Apply, which makes a report's objects take their styles again
 * by name. Sets of a sheet have no report, so Apply does nothing for them. Saving builds a
 * document in memory first, each set writing its own element, and then streams it. Lookups by name
 * ignore letter case, and SetName keeps two items of one set from sharing a name.
 */
#include "report/core/model/vez_styles.h"

#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/core/text_case.h"
#include "platform/rtti/published.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_frame.h"
#include "report/core/model/vez_publish.h"
#include "report/core/model/vez_view.h"
#include "report/core/model/vez_xml_files.h"
#include "report/core/xml/xml_document.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

template<typename T>
const T* AsStyled(const TObject* o)
{
    return dynamic_cast<const T*>(o);
}

// The first item constructed registers the properties; call_once makes later or concurrent
// constructions skip it.
void PublishStyleItem()
{
    static std::once_flag once;
    std::call_once(once, [] {
        vezRegisterViewClasses();
        using T = TvezStyleItem;
        PublishProperty(MakeProperty("Name", StringTypeInfo(), &T::GetName, &T::SetName));
        PublishProperty(MakeProperty("Color", ColorTypeInfo(), &T::GetColor, &T::SetColor));
        PublishProperty(vezPublish::OwnedObject("Font", TClassRef::Of<T>(), &T::GetFont, &T::SetFont));
        PublishProperty(vezPublish::OwnedObject("Frame", TClassRef::Of<T>(), &T::GetFrame, &T::SetFrame));
    });
}

// Reads a whole document before anything changes: a malformed one raises.
std::unique_ptr<TvezXMLDocument> ReadDocument(TStream& stream)
{
    auto document = std::make_unique<TvezXMLDocument>();
    document->LoadFromStream(stream);
    return document;
}

// The fill callback completes the tree before anything reaches the stream, so an exception raised
// while filling leaves the stream unwritten.
void SaveDocument(TStream& stream, const std::function<void(TvezXMLItem&)>& fill)
{
    TvezXMLDocument document;
    document.SetIndentOutput(true);
    fill(*document.GetRoot());
    document.SaveToStream(stream);
}

}

TvezStyleItem::TvezStyleItem(TCollection* collection)
    : TCollectionItem(collection)
    , FColor(clTransparent)
    , FFont(std::make_unique<TFont>())
    , FFrame(std::make_unique<TvezFrame>())
{
    PublishStyleItem();
    FFont->SetName("Arial");
    FFont->SetSize(10);
    FFont->SetCharset(vezCharset);
}

TvezStyleItem::~TvezStyleItem() = default;

void TvezStyleItem::SetName(std::string name)
{
    // The check comes before the assignment, so a refused name changes nothing. The item itself is
    // skipped, which lets "title" become "Title". An empty name counts like any other, and an item
    // outside a collection takes whatever it is given.
    if (TCollection* styles = GetCollection())
        for (int i = 0; i < styles->GetCount(); ++i) {
            const auto* other = static_cast<const TvezStyleItem*>(styles->GetItem(i));
            if (other != this && SameText(other->FName, name))
                throw EvezStyleError("Duplicate name");
        }
    FName = std::move(name);
}

void TvezStyleItem::CreateUniqueName()
{
    TCollection* styles = GetCollection();
    // With Style1 and Style3 in the set the result is Style2. The item's own present name counts
    // as taken too: a lone item called Style1 becomes Style2.
    for (int n = 1;; ++n) {
        const std::string name = "Style" + std::to_string(n);
        bool taken = false;
        for (int i = 0; styles && i < styles->GetCount() && !taken; ++i)
            taken = SameText(static_cast<const TvezStyleItem*>(styles->GetItem(i))->FName, name);
        if (!taken) {
            // Set directly, since the loop has just shown that no item of the set has this name.
            FName = name;
            return;
        }
    }
}

void TvezStyleItem::SetFont(const TFont& font) { FFont->Assign(font); }

void TvezStyleItem::SetFrame(const TvezFrame& frame) { FFrame->Assign(&frame); }

void TvezStyleItem::Assign(const TPersistent* source)
{
    const auto* style = dynamic_cast<const TvezStyleItem*>(source);
    if (!style) {
        TCollectionItem::Assign(source);
        return;
    }
    // The name goes first because it can be refused: one already held by another item of this set
    // raises before colour, font or frame has changed.
    SetName(style->FName);
    FColor = style->FColor;
    SetFont(*style->FFont);
    SetFrame(*style->FFrame);
}

// The base is told to make TvezStyleItem objects, which the static casts in Add and GetItems rely
// on.
TvezStyles::TvezStyles(TvezReportLink* report)
    : TCollection(CollectionItemOf<TvezStyleItem>)
    , FReport(report)
{
}

TvezStyleItem* TvezStyles::Add() { return static_cast<TvezStyleItem*>(TCollection::Add()); }

TvezStyleItem* TvezStyles::GetItems(int index) const { return static_cast<TvezStyleItem*>(GetItem(index)); }

TvezStyleItem* TvezStyles::Find(const std::string& name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(GetItems(i)->GetName(), name))
            return GetItems(i);
    return nullptr;
}

void TvezStyles::GetList(TStrings& list) const
{
    list.Clear();
    for (int i = 0; i < GetCount(); ++i)
        list.Add(GetItems(i)->GetName());
}

void TvezStyles::Apply()
{
    if (!FReport)
        return;
    for (TvezComponent* object : FReport->GetAllObjects())
        if (object->HasStyle()) {
            // A copy, so that the name passed on does not depend on the object that SetStyle is
            // changing.
            const std::string style = object->GetStyle();
            object->SetStyle(Find(style) ? style : std::string());
        }
}

void TvezStyles::LoadFromFile(const std::string& fileName)
{
    vezLoadXMLFile(fileName, [this](TStream& stream) { LoadFromStream(stream); });
}

void TvezStyles::LoadFromStream(TStream& stream)
{
    std::unique_ptr<TvezXMLDocument> document = ReadDocument(stream);
    if (!SameText(document->GetRoot()->GetName(), "style")) {
        Clear();
        return;
    }
    // An attribute is decoded only when it is read, so a document that
    // parsed can still be refused half-way: the styles held before come back.
    TvezXMLDocument kept;
    // The snapshot holds the set's own name as well as its items.
    SaveToXMLItem(*kept.GetRoot());
    try {
        LoadFromXMLItem(*document->GetRoot());
    } catch (...) {
        // An item refused while being read stops the first load before its Apply, so the objects
        // still have their style names; this second load brings the items back and applies them
        // again.
        LoadFromXMLItem(*kept.GetRoot());
        throw;
    }
}

void TvezStyles::LoadFromXMLItem(const TvezXMLItem& element)
{
    // The old items must go first, or an incoming name that matches one of them would be refused
    // as a duplicate. Apply comes last because it looks styles up among the items just read.
    Clear();
    FName = element.GetProp("Name", TvezXMLCodePage::Cp1251);
    vezReadObjectItems(element, "item", [this] { return Add(); });
    Apply();
}

void TvezStyles::SaveToFile(const std::string& fileName) const
{
    vezSaveXMLFile(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TvezStyles::SaveToStream(TStream& stream) const
{
    SaveDocument(stream, [this](TvezXMLItem& root) { SaveToXMLItem(root); });
}

void TvezStyles::SaveToXMLItem(TvezXMLItem& element) const
{
    element.SetName("style");
    // Written in the same code page that LoadFromXMLItem reads; changing one side alone would
    // garble names outside ASCII.
    element.SetProp("Name", FName, TvezXMLCodePage::Cp1251);
    for (int i = 0; i < GetCount(); ++i)
        vezAddObjectItem(element, "item", GetItems(i));
}

TvezStyleSheet::TvezStyleSheet() = default;

TvezStyleSheet::~TvezStyleSheet() = default;

TvezStyles* TvezStyleSheet::Add()
{
    // The sheet owns the set. The pointer returned stays good while the vector grows, as only the
    // unique_ptr moves, and ends with Delete, Clear or a load.
    FItems.push_back(std::make_unique<TvezStyles>());
    return FItems.back().get();
}

void TvezStyleSheet::Delete(int index)
{
    // Called only for its range check: with two sets, index 2 raises here instead of reaching
    // erase.
    GetItems(index);
    FItems.erase(FItems.begin() + index);
}

void TvezStyleSheet::Clear() { FItems.clear(); }

TvezStyles* TvezStyleSheet::GetItems(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<size_t>(index)].get();
}

TvezStyles* TvezStyleSheet::Find(const std::string& name) const
{
    int index = IndexOf(name);
    return index < 0 ? nullptr : GetItems(index);
}

int TvezStyleSheet::IndexOf(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(FItems[static_cast<size_t>(i)]->GetName(), name))
            return i;
    return -1;
}

void TvezStyleSheet::GetList(TStrings& list) const
{
    list.Clear();
    for (const auto& styles : FItems)
        list.Add(styles->GetName());
}

void TvezStyleSheet::LoadFromFile(const std::string& fileName)
{
    vezLoadXMLFile(fileName, [this](TStream& stream) { LoadFromStream(stream); });
}

void TvezStyleSheet::LoadFromStream(TStream& stream)
{
    std::unique_ptr<TvezXMLDocument> document = ReadDocument(stream);
    const TvezXMLItem& root = *document->GetRoot();
    // Read whole before anything is replaced: a style refused half-way
    // leaves the sheet as it was.
    std::vector<std::unique_ptr<TvezStyles>> loaded;
    if (SameText(root.GetName(), "stylesheet")) {
        // Children with another element name are passed over. Two sets of the same name are both
        // kept, and Find then gives the first.
        for (int i = 0; i < root.GetCount(); ++i) {
            if (!SameText(root.GetItems(i)->GetName(), "style"))
                continue;
            loaded.push_back(std::make_unique<TvezStyles>());
            loaded.back()->LoadFromXMLItem(*root.GetItems(i));
        }
    }
    // With another root the new list is empty, so the swap empties the sheet. The old sets are
    // freed when loaded goes out of scope, and pointers to them end there.
    FItems.swap(loaded);
}

void TvezStyleSheet::SaveToFile(const std::string& fileName) const
{
    vezSaveXMLFile(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TvezStyleSheet::SaveToStream(TStream& stream) const
{
    SaveDocument(stream, [this](TvezXMLItem& root) {
        root.SetName("stylesheet");
        for (const auto& styles : FItems)
            styles->SaveToXMLItem(*root.Add());
    });
}
