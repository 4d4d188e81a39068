/*
 * Saves published properties as text items of a sectioned store and sets them again from there.
 * StoreObjectsProps and LoadObjectsProps go through "Component.Property" entries, whose components
 * must already be attached, as UpdateStoredList does with fromForm true. For each entry they set
 * the target, path and item prefix that the private methods share. Plain values pass through
 * PropertyText and SetPropertyText, string lists and collections use sections of their own, and
 * other sub-objects are walked by a nested storage that calls back into this one.
 */
#include "widgets/kit_props_storage.h"

#include "platform/core/exception.h"
#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"
#include "platform/core/integer_text.h"
#include "platform/core/text_case.h"
#include "platform/core/utf16.h"
#include "platform/gui/application.h"

#include <algorithm>
#include <map>

namespace {

std::string Trim(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    // Control characters count as blanks. The cast keeps bytes from 0x80 up, as in UTF-8 text,
    // from turning negative and being cut off as blanks.
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

std::string PropsReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    // An empty search text would match at every position and the loop would not end.
    if (what.empty() || what == with)
        return text;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

bool StoredAsText(TTypeKind kind)
{
    // For these kinds an empty text is a real value and has to be written, or an older text would
    // stay in the store.
    return kind == TTypeKind::tkString || kind == TTypeKind::tkWChar;
}

// The general format at the type's digits, but no longer than the value
// needs: a double cannot carry 18 digits, and its 17th would be noise.
std::string FloatText(Extended value, TFloatType type)
{
    int digits = FloatTypeDigits(type);
    double d = static_cast<double>(value);
    std::string text;
    // The shorter form is kept if it reads back as the same double: 0.1 passes at 15 digits as
    // "0.1", while 1/3 does not and takes the type's full digits. If neither reads back, the last
    // text stands.
    for (int precision : { std::min(digits, 15), digits }) {
        text = FloatToStr(d, precision);
        double back = 0;
        if (TryStrToFloat(text, back) && back == d)
            break;
    }
    // Stored numbers use "." whatever the regional settings, and SetPropertyText turns it back.
    // This comes after the read-back test, which needs the local separator.
    return PropsReplaceAll(text, FormatSettings().DecimalSeparator, ".");
}

const TTypeInfo* ElementOf(const TPropInfo& info)
{
    return info.Type ? info.Type->ElementType : nullptr;
}

} // namespace

// --- TPropInfoList ------------------------------------------------------------

TPropInfoList::TPropInfoList(const TObject* object)
{
    if (!object)
        return;
    for (const TPropInfo* info : GetPropList(object))
        if (info->Kind != TTypeKind::tkMethod && info->Kind != TTypeKind::tkUnknown)
            FList.push_back(info);
}

const TPropInfo* TPropInfoList::Find(const std::string& name) const
{
    for (const TPropInfo* info : FList)
        if (SameText(info->Name, name))
            return info;
    return nullptr;
}

bool TPropInfoList::Contains(const TPropInfo* info) const
{
    for (const TPropInfo* mine : FList)
        if (mine->Type == info->Type && SameText(mine->Name, info->Name))
            return true;
    return false;
}

void TPropInfoList::Delete(int index)
{
    // The index is not checked; the caller must keep it from 0 to GetCount() - 1.
    FList.erase(FList.begin() + index);
}

void TPropInfoList::Intersect(const TPropInfoList& other)
{
    // Goes backwards because Delete moves the later elements down by one.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (!other.Contains(FList[static_cast<size_t>(i)]))
            Delete(i);
}

// --- Entries --------------------------------------------------------------------

std::string CreateStoredItem(const std::string& compName, const std::string& propName)
{
    if (compName.empty() || propName.empty())
        return {};
    return compName + "." + propName;
}

bool ParseStoredItem(const std::string& item, std::string& compName, std::string& propName)
{
    // Only the first dot splits: "Edit1.Font.Size" gives "Edit1" and "Font.Size".
    size_t dot = item.find('.');
    if (item.empty() || dot == std::string::npos)
        return false;
    compName = Trim(item.substr(0, dot));
    propName = Trim(item.substr(dot + 1));
    // Both outputs are already written here, so a false result can leave one of them filled.
    return !compName.empty() && !propName.empty();
}

void UpdateStoredList(TComponent* owner, TStrings* list, bool fromForm)
{
    if (!owner || !list)
        return;
    for (int i = list->Count() - 1; i >= 0; --i) {
        std::string compName;
        std::string propName;
        if (!ParseStoredItem(list->Get(i), compName, propName)) {
            list->Delete(i);
        } else if (fromForm) {
            TComponent* component = owner->FindComponent(compName);
            // Attaches the component to its entry; ObjectsProps later works from this object and
            // not from the name.
            if (component)
                list->PutObject(i, component);
            else
                list->Delete(i);
        } else if (auto* component = dynamic_cast<TComponent*>(list->GetObject(i))) {
            // Follows a renamed component: "Edit1.Text" becomes "NameEdit.Text" once Edit1 is
            // called NameEdit.
            list->Put(i, CreateStoredItem(component->GetName(), propName));
            // The component is attached again after the text is replaced, since later passes drop
            // entries without one.
            list->PutObject(i, component);
        } else {
            list->Delete(i);
        }
    }
}

// --- TPropsStorage ------------------------------------------------------------

std::string TPropsStorage::ReadString(const std::string& section, const std::string& item,
                                      const std::string& defaultValue)
{
    return OnReadString ? OnReadString(section, item, defaultValue) : std::string();
}

void TPropsStorage::WriteString(const std::string& section, const std::string& item, const std::string& value)
{
    if (OnWriteString)
        OnWriteString(section, item, value);
}

void TPropsStorage::EraseSection(const std::string& section)
{
    if (OnEraseSection)
        OnEraseSection(section);
}

std::string TPropsStorage::GetItemName(const std::string& name) const
{
    // Plain values and string lists get their item names here. Collections and nested prefixes are
    // built from FItemPrefix directly, so an override does not change those.
    return FItemPrefix + name;
}

std::unique_ptr<TPropsStorage> TPropsStorage::CreateStorage()
{
    // Makes the storage for each sub-object and collection item. A derived class that names items
    // in its own way must override this too, or nested levels use the plain naming.
    return std::make_unique<TPropsStorage>();
}

void TPropsStorage::StoreProperties(const TStrings& propList)
{
    // Uses the object, section and prefix the caller has set; names the object does not have are
    // passed over.
    TPropInfoList props(FTarget);
    for (int i = 0; i < propList.Count(); ++i)
        if (const TPropInfo* info = props.Find(propList.Get(i)))
            StoreAnyProperty(*info);
}

void TPropsStorage::LoadProperties(const TStrings& propList)
{
    TPropInfoList props(FTarget);
    for (int i = 0; i < propList.Count(); ++i)
        if (const TPropInfo* info = props.Find(propList.Get(i)))
            LoadAnyProperty(*info);
}

namespace {

// Case-blind ordering of component names, as they are looked up.
struct TLessText {
    bool operator()(const std::string& a, const std::string& b) const { return AnsiCompareText(a, b) < 0; }
};

} // namespace

void TPropsStorage::StoreObjectsProps(TComponent* owner, TStrings& entries)
{
    ObjectsProps(owner, entries, true);
}

void TPropsStorage::LoadObjectsProps(TComponent* owner, TStrings& entries)
{
    ObjectsProps(owner, entries, false);
}

void TPropsStorage::ObjectsProps(TComponent* owner, TStrings& entries, bool store)
{
    // Changes the caller's list: names are brought up to date and entries without a component are
    // removed.
    UpdateStoredList(owner, &entries, false);
    std::map<std::string, std::unique_ptr<TPropInfoList>, TLessText> lists;
    for (int i = 0; i < entries.Count(); ++i) {
        auto* component = dynamic_cast<TComponent*>(entries.GetObject(i));
        // Entries of the same component share one property list instead of building it for each
        // entry.
        if (component && !lists.count(component->GetName()))
            lists.emplace(component->GetName(), std::make_unique<TPropInfoList>(component));
    }
    // Set before any property is handled, because references to components of this owner are
    // stored without an owner name and looked up in it on loading.
    FNameOwner = owner;
    // Clears the pointers on every way out, also when a callback or a property setter throws, so
    // none outlives the components.
    struct TClear {
        TPropsStorage& Storage;
        ~TClear()
        {
            Storage.FNameOwner = nullptr;
            Storage.FTarget = nullptr;
            Storage.FPath.clear();
        }
    } clear { *this };
    for (int i = 0; i < entries.Count(); ++i) {
        std::string compName;
        std::string propName;
        auto* component = dynamic_cast<TComponent*>(entries.GetObject(i));
        if (!component || !ParseStoredItem(entries.Get(i), compName, propName))
            continue;
        FTarget = component;
        // Each entry starts a new path, so the loop check in NestedStorage counts from this
        // component.
        FPath.assign(1, component);
        FItemPrefix = component->GetName();
        auto found = lists.find(FItemPrefix);
        if (found == lists.end())
            continue;
        // Added only after the lookup, which needs the bare name. Property Text of Edit1 is then
        // stored as item "Edit1_Text".
        FItemPrefix += "_";
        if (const TPropInfo* info = found->second->Find(propName)) {
            if (store)
                StoreAnyProperty(*info);
            else
                LoadAnyProperty(*info);
        }
    }
}

std::string TPropsStorage::PropertyText(const TPropInfo& info) const
{
    // An empty result means there is nothing to store, except for the kinds StoredAsText names. It
    // is also the answer when a getter or the needed type information is missing.
    const TObject* object = FTarget;
    switch (info.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
        return info.GetOrd ? std::to_string(info.GetOrd(object)) : std::string();
    case TTypeKind::tkChar:
        return info.GetOrd ? std::string(1, static_cast<char>(info.GetOrd(object) & 0xFF)) : std::string();
    case TTypeKind::tkWChar:
        return info.GetOrd ? Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(info.GetOrd(object) & 0xFFFF)))
                           : std::string();
    case TTypeKind::tkEnumeration:
        return info.GetOrd && info.Type ? GetEnumName(*info.Type, info.GetOrd(object)) : std::string();
    case TTypeKind::tkFloat:
        return info.GetFloat && info.Type ? FloatText(info.GetFloat(object), info.Type->FloatType) : std::string();
    case TTypeKind::tkString:
        return info.GetStr ? info.GetStr(object) : std::string();
    case TTypeKind::tkSet:
        if (info.GetOrd && ElementOf(info))
            return SetToString(*info.Type, info.GetOrd(object) & 0xFFFFFFFF);
        return {};
    case TTypeKind::tkVariant:
        return info.GetVariant ? VarToStr(info.GetVariant(object)) : std::string();
    case TTypeKind::tkClass: {
        if (!IsComponentReference(info) || !info.GetObject)
            return {};
        auto* component = dynamic_cast<TComponent*>(info.GetObject(object));
        // A null reference needs a text of its own, because LoadComponentRef takes an empty one as
        // nothing to do.
        if (!component)
            return "(null)";
        std::string text = component->GetName();
        TComponent* owner = component->GetOwner();
        // A component of another owner is written with that owner's name, such as
        // "DataForm.Table1". If the owner has no name, its class name without the leading T stands
        // in.
        if (owner && owner != FNameOwner) {
            std::string ownerName = owner->GetName();
            if (ownerName.empty()) {
                ownerName = ClassNameOf(owner);
                if (!ownerName.empty() && ownerName[0] == 'T')
                    ownerName.erase(0, 1);
            }
            text = ownerName + "." + text;
        }
        return text;
    }
    default:
        return {};
    }
}

void TPropsStorage::StoreAnyProperty(const TPropInfo& info)
{
    // A sub-object is stored by its contents. A component reference is not entered; only its name
    // is stored, further down.
    if (info.Kind == TTypeKind::tkClass && info.GetObject && !IsComponentReference(info)) {
        if (TObject* object = info.GetObject(FTarget))
            StoreObject(info, object);
        return;
    }
    std::string text = PropertyText(info);
    // An empty text of another kind is not written, and what the store already holds for the item
    // stays.
    if (!text.empty() || StoredAsText(info.Kind))
        WriteString(FStoreSection, GetItemName(info.Name), Trim(text));
}

void TPropsStorage::LoadAnyProperty(const TPropInfo& info)
{
    // Comes before the read-only check, since a sub-object is filled in place and its property
    // needs no setter.
    if (info.Kind == TTypeKind::tkClass && info.GetObject && !IsComponentReference(info)) {
        if (TObject* object = info.GetObject(FTarget))
            LoadObject(info, object);
        return;
    }
    // SetPropertyText calls most setters without checking them, so properties that cannot be
    // written must stop here.
    if (info.IsReadOnly())
        return;
    // The present value is the default for the read, so an item the store lacks sets the property
    // to what it already is.
    std::string text = PropertyText(info);
    if (!text.empty() || StoredAsText(info.Kind) || info.Kind == TTypeKind::tkClass)
        text = Trim(ReadString(FStoreSection, GetItemName(info.Name), text));
    else
        text.clear();
    // A text that does not fit this property leaves it as it was; the
    // others still load.
    try {
        SetPropertyText(info, text);
    } catch (const EPropertyError&) {
    } catch (const EConvertError&) {
    }
}

void TPropsStorage::SetPropertyText(const TPropInfo& info, const std::string& text)
{
    TObject* object = FTarget;
    switch (info.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64: {
        int64_t value = 0;
        // Text that is no integer leaves the property unchanged.
        if (TryReadInteger(Trim(text), value))
            SetPropValue(object, info, TVariant(value));
        return;
    }
    case TTypeKind::tkChar:
        if (!text.empty())
            info.SetOrd(object, static_cast<unsigned char>(text[0]));
        return;
    case TTypeKind::tkWChar: {
        std::u16string wide = Utf8ToUtf16(text);
        // Only the first UTF-16 unit is used, as the property holds one.
        if (!wide.empty())
            info.SetOrd(object, wide[0]);
        return;
    }
    case TTypeKind::tkEnumeration: {
        int value = info.Type ? GetEnumValue(*info.Type, text) : -1;
        // A name the type does not know gives a negative value and the property keeps its own.
        if (value >= 0)
            info.SetOrd(object, value);
        return;
    }
    case TTypeKind::tkFloat: {
        double value = 0;
        // Puts the local separator back: "1.5" is read as "1,5" where the comma is the decimal
        // separator.
        if (TryStrToFloat(PropsReplaceAll(text, ".", FormatSettings().DecimalSeparator), value))
            SetPropValue(object, info, TVariant(value));
        return;
    }
    case TTypeKind::tkString:
        info.SetStr(object, text);
        return;
    case TTypeKind::tkSet: {
        const TTypeInfo* element = ElementOf(info);
        if (!element)
            return;
        int64_t members = 0;
        std::string word;
        // Ends the current word and adds its member. Neighbouring separators, as in "], " or ", ",
        // give empty words that add nothing; members with ordinals 0 and 2 give 1 | 4 = 5.
        auto take = [&] {
            int ordinal = word.empty() ? -1 : GetEnumValue(*element, word);
            if (ordinal >= 0 && ordinal <= 31)
                members |= int64_t { 1 } << ordinal;
            word.clear();
        };
        for (char c : text) {
            if (c == ' ' || c == ',' || c == '[' || c == ']')
                take();
            else
                word += c;
        }
        // Takes the last word when no bracket or blank follows it.
        take();
        // The whole set is replaced: "[]" empties it, and names that are not known are left out.
        info.SetOrd(object, members);
        return;
    }
    case TTypeKind::tkVariant:
        info.SetVariant(object, TVariant(text));
        return;
    case TTypeKind::tkClass:
        LoadComponentRef(info, text);
        return;
    default:
        return;
    }
}

void TPropsStorage::LoadComponentRef(const TPropInfo& info, const std::string& text)
{
    if (text.empty() || !info.SetObject)
        return;
    if (SameText(text, "(null)")) {
        info.SetObject(FTarget, nullptr);
        return;
    }
    // A name without a dot belongs to the owner given to ObjectsProps. Outside such a run this is
    // null and the reference is left alone.
    TComponent* module = FNameOwner;
    std::string name = text;
    size_t dot = text.find('.');
    if (dot != std::string::npos) {
        module = FindGlobalComponent(text.substr(0, dot));
        name = text.substr(dot + 1);
    }
    if (!module)
        return;
    TComponent* component = module->FindComponent(name);
    // A component of the wrong class must not reach the setter, which expects the property's
    // class; the old reference stays.
    if (component && info.Type && !info.Type->ClassType.IsNull() && !info.Type->ClassType.IsInstance(component))
        return;
    // If the module has no component of that name, component is null here and the reference is
    // cleared.
    info.SetObject(FTarget, component);
}

void TPropsStorage::StoreObject(const TPropInfo& info, TObject* object)
{
    if (auto* list = dynamic_cast<TStrings*>(object))
        StoreStringList(info, *list);
    else if (auto* collection = dynamic_cast<TCollection*>(object))
        StoreCollection(info, *collection);
    else
        NestedStorage(object, FItemPrefix + info.Name, FStoreSection, true);
}

void TPropsStorage::LoadObject(const TPropInfo& info, TObject* object)
{
    if (auto* list = dynamic_cast<TStrings*>(object))
        LoadStringList(info, *list);
    else if (auto* collection = dynamic_cast<TCollection*>(object))
        LoadCollection(info, *collection);
    else
        NestedStorage(object, FItemPrefix + info.Name, FStoreSection, false);
}

void TPropsStorage::StoreStringList(const TPropInfo& info, TStrings& list)
{
    std::string section = FStoreSection + "." + GetItemName(info.Name);
    // Erased first, so items of a longer list stored earlier do not remain behind the new ones.
    EraseSection(section);
    if (list.Count() <= 0)
        return;
    WriteString(section, "Count", std::to_string(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        WriteString(section, "Item" + std::to_string(i), list.Get(i));
}

int TPropsStorage::ReadCount(const std::string& section, const std::string& item, const std::string& defaultValue)
{
    int count = 0;
    // Text such as "abc", "-3" or "100001" gives -1, so a damaged count cannot start a huge loop.
    if (!TryReadInteger(Trim(ReadString(section, item, defaultValue)), count) || count < 0 || count > MaxStoredCount)
        return -1;
    return count;
}

void TPropsStorage::LoadStringList(const TPropInfo& info, TStrings& list)
{
    std::string section = FStoreSection + "." + GetItemName(info.Name);
    int count = ReadCount(section, "Count", "0");
    // Without a usable count above 0 the list keeps its lines.
    if (count <= 0)
        return;
    // Lines are gathered apart and assigned at once, so a read that throws leaves the list
    // untouched.
    TStringList lines;
    for (int i = 0; i < count; ++i)
        lines.Add(ReadString(section, "Item" + std::to_string(i), ""));
    list.Assign(lines);
}

void TPropsStorage::StoreCollection(const TPropInfo& info, TCollection& collection)
{
    std::string section = FStoreSection + "." + FItemPrefix + info.Name;
    EraseSection(section);
    // The count is kept in the parent section and the items in their own. With section "Main",
    // Columns of Grid1 has "Grid1_Columns.Count" in "Main" and "Item0_Width" in
    // "Main.Grid1_Columns".
    WriteString(FStoreSection, FItemPrefix + info.Name + ".Count", std::to_string(collection.GetCount()));
    for (int i = 0; i < collection.GetCount(); ++i)
        NestedStorage(collection.GetItem(i), "Item" + std::to_string(i) + "_", section, true);
}

void TPropsStorage::LoadCollection(const TPropInfo& info, TCollection& collection)
{
    std::string section = FStoreSection + "." + FItemPrefix + info.Name;
    // The present count is the default, so a missing one keeps the existing items.
    int count = ReadCount(FStoreSection, FItemPrefix + info.Name + ".Count", std::to_string(collection.GetCount()));
    collection.BeginUpdate();
    // Pairs EndUpdate with BeginUpdate even when loading an item throws.
    struct TEnd {
        TCollection& Collection;
        ~TEnd() { Collection.EndUpdate(); }
    } end { collection };
    // Items are made anew only when the count differs. Otherwise, or with a bad count (-1), the
    // existing ones are loaded in place and keep what the store does not name.
    if (count >= 0 && count != collection.GetCount()) {
        collection.Clear();
        for (int i = 0; i < count; ++i)
            collection.Add();
    }
    for (int i = 0; i < collection.GetCount(); ++i)
        NestedStorage(collection.GetItem(i), "Item" + std::to_string(i) + "_", section, false);
}

void TPropsStorage::NestedStorage(TObject* object, const std::string& prefix, const std::string& section, bool store)
{
    // A property leading back to an object on the way here would go round
    // for ever.
    std::vector<const TObject*> path = FPath;
    // StoreProperties and LoadProperties leave FPath empty, so the target is put in as the
    // starting object.
    if (path.empty() && FTarget)
        path.push_back(FTarget);
    // The path holds the starting object too: a sub-object eight levels down sees a size of 8 and
    // is still handled, the ninth sees 9 and is left out.
    if (std::find(path.begin(), path.end(), object) != path.end() || path.size() > MaxObjectDepth)
        return;
    // A storage of its own keeps this one's target and prefix unchanged while the caller is still
    // going through its items.
    std::unique_ptr<TPropsStorage> nested = CreateStorage();
    nested->FTarget = object;
    nested->FNameOwner = FNameOwner;
    nested->FItemPrefix = prefix;
    nested->FStoreSection = section;
    nested->FPath = std::move(path);
    nested->FPath.push_back(object);
    // The callbacks hold this, which is sound because nested ends with this method. Through them
    // each level reaches the outermost storage and any overrides of ReadString, WriteString and
    // EraseSection there.
    nested->OnReadString = [this](const std::string& s, const std::string& i, const std::string& d) {
        return ReadString(s, i, d);
    };
    nested->OnWriteString = [this](const std::string& s, const std::string& i, const std::string& v) {
        WriteString(s, i, v);
    };
    nested->OnEraseSection = [this](const std::string& s) { EraseSection(s); };
    // Below the top level no entry list applies: every property TPropInfoList keeps is stored or
    // loaded.
    TPropInfoList props(object);
    for (int i = 0; i < props.GetCount(); ++i) {
        if (store)
            nested->StoreAnyProperty(*props.GetItem(i));
        else
            nested->LoadAnyProperty(*props.GetItem(i));
    }
}
