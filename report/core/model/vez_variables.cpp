/*
 * Keeps named variant values in ordered collections and saves the categorised list as XML.
 * Categories are not objects: a header is an ordinary item whose name starts with a blank, so
 * membership follows from position alone, and each insertion or deletion can change it. The
 * category methods find the header by name and then scan to the next one. The array variant reuses
 * the same items but turns its keys into text. A single global list is made on demand and freed
 * explicitly.
 */
#include "report/core/model/vez_variables.h"

#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/core/text_case.h"
#include "platform/rtti/published.h"
#include "report/core/model/vez_xml_files.h"
#include "report/core/xml/xml_document.h"

#include <memory>
#include <mutex>

namespace {

// A category's name as a list shows it: at most this many characters.
constexpr size_t kMaxCategoryName = 255;

// " Totals" is a header and "" is not; a lone blank heads a category with an empty name.
bool IsHeader(const TvezVariable* item) { return !item->GetName().empty() && item->GetName().front() == ' '; }

// The first count characters of UTF-8 text.
std::string LeadingCharacters(const std::string& text, size_t count)
{
    size_t at = 0;
    for (size_t n = 0; at < text.size() && n < count; ++n) {
        ++at;
        // Bytes of the form 10xxxxxx continue a character, so they are taken along with its first
        // byte and the cut cannot split it: one character of text starting with C3 A9 gives both
        // bytes.
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text.substr(0, at);
}

void PublishVariable()
{
    static std::once_flag once;
    std::call_once(once, [] {
        PublishProperty(MakeProperty("Name", StringTypeInfo(), &TvezVariable::GetName, &TvezVariable::SetName));
        PublishProperty(MakeProperty("Value", VariantTypeInfo(), &TvezVariable::GetValue, &TvezVariable::SetValue));
    });
}

template<typename T>
T* ItemOf(const TCollection& collection, int index)
{
    // The cast holds because both collections here are constructed to make TvezVariable items.
    return static_cast<T*>(collection.GetItem(index));
}

// Made by vezInitialize (or the first use before it) and freed by
// vezFinalize, never by a static destructor.
TvezVariables* GlobalVariables = nullptr;

}

TvezVariable::TvezVariable(TCollection* collection)
    : TCollectionItem(collection)
    , FValue(Null())
{
    PublishVariable();
}

void TvezVariable::Assign(const TPersistent* source)
{
    const auto* variable = dynamic_cast<const TvezVariable*>(source);
    if (!variable) {
        TCollectionItem::Assign(source);
        return;
    }
    // Neither this nor SetName looks for duplicates; where two items share a name, lookups reach
    // the first.
    FName = variable->FName;
    FValue = variable->FValue;
}

TvezVariables::TvezVariables()
    : TCollection(CollectionItemOf<TvezVariable>)
{
}

TvezVariable* TvezVariables::Add() { return static_cast<TvezVariable*>(TCollection::Add()); }

TvezVariable* TvezVariables::Insert(int index) { return static_cast<TvezVariable*>(TCollection::Insert(index)); }

TvezVariable* TvezVariables::GetItems(int index) const { return ItemOf<TvezVariable>(*this, index); }

int TvezVariables::IndexOf(const std::string& name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(GetItems(i)->GetName(), name))
            return i;
    return -1;
}

TVariant TvezVariables::GetVariable(const std::string& name) const
{
    int index = IndexOf(name);
    return index < 0 ? Null() : GetItems(index)->GetValue();
}

void TvezVariables::SetVariable(const std::string& name, const TVariant& value)
{
    int index = IndexOf(name);
    // A new item goes to the end of the list and so falls into the last category, if there is one.
    // AddVariable is the way to place it in a chosen category.
    TvezVariable* item = index < 0 ? Add() : GetItems(index);
    if (index < 0)
        item->SetName(name);
    item->SetValue(value);
}

int TvezVariables::HeaderOf(const std::string& category) const { return IndexOf(" " + category); }

int TvezVariables::CategoryEnd(int header) const
{
    // For the items " A", "x", "y", " B" and header 0 the result is 3, the index of " B"; for
    // header 3 it is 4, the count.
    int end = header + 1;
    while (end < GetCount() && !IsHeader(GetItems(end)))
        ++end;
    return end;
}

void TvezVariables::AddVariable(const std::string& category, const std::string& name, const TVariant& value)
{
    int header = HeaderOf(category);
    if (header < 0)
        return;
    // Inserting at the end index pushes the next header back by one, so the new item becomes the
    // last of this category.
    TvezVariable* item = Insert(CategoryEnd(header));
    item->SetName(name);
    item->SetValue(value);
}

void TvezVariables::DeleteVariable(const std::string& name)
{
    // Given a header's full name, blank included, this removes the header alone, and its items
    // then belong to the category before it.
    int index = IndexOf(name);
    if (index >= 0)
        Delete(index);
}

void TvezVariables::DeleteCategory(const std::string& category)
{
    int header = HeaderOf(category);
    if (header < 0)
        return;
    // Runs backwards because each deletion moves the later items down; the header goes last, so
    // its index stays right throughout.
    for (int i = CategoryEnd(header) - 1; i >= header; --i)
        Delete(i);
}

void TvezVariables::GetCategoriesList(TStrings& list, bool clear) const
{
    if (clear)
        list.Clear();
    for (int i = 0; i < GetCount(); ++i)
        if (IsHeader(GetItems(i)))
            list.Add(LeadingCharacters(GetItems(i)->GetName().substr(1), kMaxCategoryName));
}

void TvezVariables::GetVariablesList(const std::string& category, TStrings& list) const
{
    list.Clear();
    // An empty category starts at the top of the list, so a list that begins with a header gives
    // no names.
    int first = 0;
    if (!category.empty()) {
        int header = HeaderOf(category);
        if (header < 0)
            return;
        first = header + 1;
    }
    for (int i = first; i < GetCount(); ++i) {
        const TvezVariable* item = GetItems(i);
        if (item->GetName().empty() || IsHeader(item))
            break;
        list.Add(item->GetName());
    }
}

void TvezVariables::LoadFromFile(const std::string& fileName)
{
    vezLoadXMLFile(fileName, [this](TStream& stream) { LoadFromStream(stream); });
}

void TvezVariables::LoadFromStream(TStream& stream)
{
    TvezXMLDocument document;
    document.LoadFromStream(stream);
    // Clearing only after the parse keeps the old list when the document is malformed; clearing
    // before the root test makes another root give an empty list.
    Clear();
    if (SameText(document.GetRoot()->GetName(), "variables"))
        LoadFromXMLItem(*document.GetRoot());
}

void TvezVariables::LoadFromXMLItem(const TvezXMLItem& element)
{
    // Cleared here as well, since this method can be called directly with an element.
    Clear();
    vezReadObjectItems(element, "item", [this] { return Add(); });
}

void TvezVariables::SaveToFile(const std::string& fileName) const
{
    vezSaveXMLFile(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TvezVariables::SaveToStream(TStream& stream) const
{
    TvezXMLDocument document;
    document.SetIndentOutput(true);
    document.GetRoot()->SetName("variables");
    SaveToXMLItem(*document.GetRoot());
    document.SaveToStream(stream);
}

// Leaves the element's name to the caller; SaveToStream sets "variables", which LoadFromStream
// looks for.
void TvezVariables::SaveToXMLItem(TvezXMLItem& element) const
{
    for (int i = 0; i < GetCount(); ++i)
        vezAddObjectItem(element, "item", GetItems(i));
}

TvezArray::TvezArray()
    : TCollection(CollectionItemOf<TvezVariable>)
{
}

TvezVariable* TvezArray::GetItems(int index) const { return ItemOf<TvezVariable>(*this, index); }

int TvezArray::IndexOf(const TVariant& key) const
{
    // Keys are matched by their text, so the number 1 and the string "1" reach the same item.
    const std::string name = VarToStr(key);
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(GetItems(i)->GetName(), name))
            return i;
    return -1;
}

TVariant TvezArray::GetVariable(const TVariant& key) const
{
    int index = IndexOf(key);
    return index < 0 ? Null() : GetItems(index)->GetValue();
}

void TvezArray::SetVariable(const TVariant& key, const TVariant& value)
{
    int index = IndexOf(key);
    TvezVariable* item;
    if (index < 0) {
        item = static_cast<TvezVariable*>(Add());
        item->SetName(VarToStr(key));
    } else {
        item = GetItems(index);
    }
    item->SetValue(value);
}

TvezVariables& vezGlobalVariables()
{
    // After vezFreeGlobalVariables the next call makes a new, empty list; references taken before
    // that point to the freed one.
    if (!GlobalVariables)
        GlobalVariables = new TvezVariables();
    return *GlobalVariables;
}

void vezFreeGlobalVariables()
{
    delete GlobalVariables;
    // Resetting the pointer makes a second call harmless and lets the next use start afresh.
    GlobalVariables = nullptr;
}
