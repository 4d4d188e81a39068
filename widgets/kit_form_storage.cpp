/*
 * Saves and restores a form's chosen component properties and a list of named values along with
 * its placement. SavePlacement runs the inherited save first, then the properties through a
 * TPropsStorage whose callbacks lead back here, then the stored values; RestorePlacement goes in
 * the same order. During a save to an ini file, FBatch holds an in-memory copy of the file, and
 * WriteText and EraseStoreSection use it whenever it is set. The property list keeps component
 * pointers, so each resolved component is asked for a free notification and its entries are
 * dropped when it goes.
 */
#include "widgets/kit_form_storage.h"

#include "widgets/kit_strutils.h"

#include "platform/core/exception.h"
#include "platform/core/text_case.h"
#include "platform/registry/registry_store.h"

// --- TStoredValue -------------------------------------------------------------

TStoredValue::TStoredValue(TCollection* collection)
    : TCollectionItem(collection)
{
}

TStoredValues* TStoredValue::Values() const
{
    // Null when the item is in no collection or in one of another type; Save and Restore then do
    // nothing.
    return dynamic_cast<TStoredValues*>(GetCollection());
}

void TStoredValue::SetName(const std::string& value)
{
    // A change of case only, "width" to "Width", is accepted here, because the duplicate search
    // below ignores case and would find this very item.
    if (SameText(value, FName)) {
        FName = value;
        return;
    }
    if (TStoredValues* values = Values(); values && values->IndexOf(value) >= 0)
        throw EListError("String list does not allow duplicates");
    FName = value;
}

std::string TStoredValue::GetDisplayName() const
{
    return FName.empty() ? TCollectionItem::GetDisplayName() : FName;
}

void TStoredValue::Assign(const TPersistent* source)
{
    if (auto* other = dynamic_cast<const TStoredValue*>(source)) {
        // An empty value is copied as Unassigned. OnSave and OnRestore are not copied, and SetName
        // still throws when another item in this collection has the name.
        FValue = VarIsEmpty(other->FValue) ? Unassigned() : other->FValue;
        SetName(other->FName);
        FKeyString = other->FKeyString;
        return;
    }
    TCollectionItem::Assign(source);
}

void TStoredValue::Save()
{
    TStoredValues* values = Values();
    if (!values || !values->GetStorage())
        return;
    // The handler gets a copy, so it can change what is written while FValue stays as it was.
    TVariant value = FValue;
    if (OnSave)
        OnSave(this, value);
    std::string text = VarToStr(value);
    if (!FKeyString.empty())
        text = XorEncode(FKeyString, text);
    values->GetStorage()->WriteString(FName, text);
}

void TStoredValue::Restore()
{
    TStoredValues* values = Values();
    if (!values || !values->GetStorage())
        return;
    // The current value serves as the default, so a name absent from the store leaves the item's
    // text unchanged. With a key it is encoded first, since the result is decoded below whether it
    // was stored or is the default.
    std::string defaultText = VarToStr(FValue);
    if (!FKeyString.empty())
        defaultText = XorEncode(FKeyString, defaultText);
    std::string text = values->GetStorage()->ReadString(FName, defaultText);
    if (!FKeyString.empty())
        text = XorDecode(FKeyString, text);
    // What was read is always text: a number 5 comes back as the string "5" unless OnRestore
    // converts it.
    TVariant value(text);
    if (OnRestore)
        OnRestore(this, value);
    FValue = value;
}

// --- TStoredValues ------------------------------------------------------------

TStoredValues::TStoredValues(TFormPlacement* storage)
    : TCollection(CollectionItemOf<TStoredValue>)
    , FStorage(storage)
{
}

// Names are compared without regard to case; -1 when none matches.
int TStoredValues::IndexOf(const std::string& name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(GetItem(i)->GetName(), name))
            return i;
    return -1;
}

TStoredValue* TStoredValues::GetValue(const std::string& name) const
{
    int index = IndexOf(name);
    return index < 0 ? nullptr : GetItem(index);
}

void TStoredValues::SetValue(const std::string& name, const TStoredValue* item)
{
    // A name that is not in the list is ignored; nothing is added.
    if (TStoredValue* mine = GetValue(name))
        mine->Assign(item);
}

TVariant TStoredValues::GetStoredValue(const std::string& name) const
{
    TStoredValue* item = GetValue(name);
    // Null stands for an unknown name.
    return item ? item->GetValue() : Null();
}

void TStoredValues::SetStoredValue(const std::string& name, const TVariant& value)
{
    TStoredValue* item = GetValue(name);
    // Unlike SetValue, this adds the missing item. The failed lookup means SetName cannot meet a
    // duplicate.
    if (!item) {
        item = Add();
        item->SetName(name);
    }
    item->SetValue(value);
}

void TStoredValues::SaveValues()
{
    for (int i = 0; i < GetCount(); ++i)
        GetItem(i)->Save();
}

void TStoredValues::RestoreValues()
{
    for (int i = 0; i < GetCount(); ++i)
        GetItem(i)->Restore();
}

// --- TFormStorage -------------------------------------------------------------

TFormStorage::TFormStorage(TComponent* AOwner)
    : TFormPlacement(AOwner)
{
}

TFormStorage::~TFormStorage()
{
    // From here on Notification leaves the list alone. The components may outlive this object, so
    // their registrations are withdrawn.
    FFreeing = true;
    for (int i = 0; i < FStoredProps.Count(); ++i)
        if (auto* component = dynamic_cast<TComponent*>(FStoredProps.GetObject(i)))
            component->RemoveFreeNotification(this);
}

TStrings& TFormStorage::GetStoredProps()
{
    if (!HasState(csLoading))
        UpdateStoredList(GetOwner(), &FStoredProps, false);
    return FStoredProps;
}

void TFormStorage::SetStoredProps(const TStrings& value)
{
    // The old components must be released before Assign replaces the list that holds their
    // pointers.
    for (int i = 0; i < FStoredProps.Count(); ++i)
        if (auto* component = dynamic_cast<TComponent*>(FStoredProps.GetObject(i)))
            component->RemoveFreeNotification(this);
    FStoredProps.Assign(value);
    // While the form is loading, the named components may not exist yet; Loaded resolves the list
    // then.
    if (!HasState(csLoading))
        ResolveStoredProps();
}

void TFormStorage::ResolveStoredProps()
{
    UpdateStoredList(GetOwner(), &FStoredProps, true);
    for (int i = 0; i < FStoredProps.Count(); ++i)
        if (auto* component = dynamic_cast<TComponent*>(FStoredProps.GetObject(i)))
            component->FreeNotification(this);
}

void TFormStorage::Loaded()
{
    TFormPlacement::Loaded();
    ResolveStoredProps();
}

void TFormStorage::Notification(TComponent* component, TOperation operation)
{
    TFormPlacement::Notification(component, operation);
    if (operation != TOperation::opRemove || FFreeing || HasState(csDestroying))
        return;
    // Runs backwards because Delete shifts the later entries down. One component can have several
    // entries, one for each stored property.
    for (int i = FStoredProps.Count() - 1; i >= 0; --i)
        if (FStoredProps.GetObject(i) == component)
            FStoredProps.Delete(i);
}

void TFormStorage::SavePlacement()
{
    TFormPlacement::SavePlacement();
    TIniFile* ini = GetIniObject().GetIniFile();
    if (!ini) {
        // The registry store likewise takes the whole save in one write.
        TRegistryStore::TBatch batch;
        SaveProperties();
        FStoredValues.SaveValues();
        batch.Commit();
        return;
    }
    // Each value written on its own would rewrite the whole file; a save that
    // fails half-way writes none of them.
    FBatch = std::make_unique<TMemIniFile>(ini->GetFileName());
    // Clears FBatch on every way out, exceptions included, so later writes do not land in an
    // abandoned batch.
    struct TDrop {
        std::unique_ptr<TMemIniFile>& Batch;
        ~TDrop() { Batch.reset(); }
    } drop { FBatch };
    SaveProperties();
    FStoredValues.SaveValues();
    // The only point where the batch reaches the file; an exception before it leaves the batch
    // unwritten.
    FBatch->UpdateFile();
}

void TFormStorage::RestorePlacement()
{
    TFormPlacement::RestorePlacement();
    FRestored = true;
    RestoreProperties();
    FStoredValues.RestoreValues();
}

void TFormStorage::DoWriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    // An ini value takes one line, so each line break becomes a space; the registry keeps the text
    // as it is. "a\r\nb" becomes "a b", while "a\n\nb" holds two breaks and gets two spaces.
    if (GetUseRegistry() || value.find_first_of("\r\n") == std::string::npos) {
        WriteText(section, ident, value);
        return;
    }
    std::string line;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\r' || c == '\n') {
            // CR LF and LF CR are one break.
            if (i + 1 < value.size() && (value[i + 1] == '\r' || value[i + 1] == '\n') && value[i + 1] != c)
                ++i;
            line += ' ';
        } else {
            line += c;
        }
    }
    WriteText(section, ident, line);
}

void TFormStorage::WriteText(const std::string& section, const std::string& ident, const std::string& value)
{
    if (FBatch)
        IniWriteString(TIniObject(FBatch.get()), section, ident, value);
    else
        TFormPlacement::DoWriteString(section, ident, value);
}

void TFormStorage::EraseStoreSection(const std::string& section)
{
    // During a batched save the section must go from the batch itself; erased only in the file, it
    // would return when UpdateFile writes the batch out.
    if (FBatch) {
        FBatch->EraseSection(section);
        return;
    }
    // The store is released at the end only if this call opened it, so a caller that already has
    // it open keeps it.
    bool opened = IniNeeded(false);
    struct TClose {
        TFormStorage& Storage;
        bool Opened;
        ~TClose()
        {
            if (Opened)
                Storage.IniFree();
        }
    } close { *this, opened };
    IniEraseSection(GetIniObject(), section);
}

void TFormStorage::SaveProperties()
{
    TPropsStorage storage;
    storage.SetSection(GetIniSection());
    // Writes pass through DoWriteString, so properties get the same line-break handling and
    // batching.
    storage.OnWriteString = [this](const std::string& section, const std::string& item, const std::string& value) {
        DoWriteString(section, item, value);
    };
    storage.OnEraseSection = [this](const std::string& section) { EraseStoreSection(section); };
    storage.StoreObjectsProps(GetOwner(), FStoredProps);
}

void TFormStorage::RestoreProperties()
{
    TPropsStorage storage;
    storage.SetSection(GetIniSection());
    storage.OnReadString = [this](const std::string& section, const std::string& item, const std::string& def) {
        return DoReadString(section, item, def);
    };
    storage.OnEraseSection = [this](const std::string& section) { EraseStoreSection(section); };
    // A property that cannot be restored keeps the value it has; the
    // placement itself is restored all the same.
    try {
        // An exception ends the property loading at that point, but RestorePlacement still goes on
        // to the stored values.
        storage.LoadObjectsProps(GetOwner(), FStoredProps);
    } catch (const Exception& error) {
        (void)error;
    }
}
