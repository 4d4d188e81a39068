#pragma once

#include "widgets/kit_placement.h"
#include "widgets/kit_props_storage.h"

#include "platform/core/collection.h"
#include "platform/core/string_list.h"
#include "platform/variant/variant.h"

#include <functional>
#include <memory>
#include <string>

class TStoredValues;

using TStoredValueEvent = std::function<void(TObject* sender, TVariant& value)>;

// A named value kept in the form storage's section.
class TStoredValue : public TCollectionItem {
public:
    explicit TStoredValue(TCollection* collection);

    const std::string& GetName() const { return FName; }
    // Another item's name (compared without regard to case) is refused with
    // EListError and the name stays as it was.
    void SetName(const std::string& value);
    const TVariant& GetValue() const { return FValue; }
    void SetValue(const TVariant& value) { FValue = value; }
    // When set, the stored text is encoded with it.
    const std::string& GetKeyString() const { return FKeyString; }
    void SetKeyString(const std::string& value) { FKeyString = value; }

    std::string GetDisplayName() const override;
    void Assign(const TPersistent* source) override;
    void Clear() { FValue = Unassigned(); }
    bool IsValueStored() const { return !VarIsEmpty(FValue); }

    virtual void Save();
    virtual void Restore();

    TStoredValueEvent OnSave;
    TStoredValueEvent OnRestore;

private:
    TStoredValues* Values() const;

    std::string FName;
    TVariant FValue;
    std::string FKeyString;
};

// The named values of a form storage, saved and restored through its
// placement's section.
class TStoredValues : public TCollection {
public:
    explicit TStoredValues(TFormPlacement* storage);

    TFormPlacement* GetStorage() const { return FStorage; }
    void SetStorage(TFormPlacement* value) { FStorage = value; }
    TStoredValue* GetItem(int index) const { return static_cast<TStoredValue*>(TCollection::GetItem(index)); }
    TStoredValue* Add() { return static_cast<TStoredValue*>(TCollection::Add()); }

    // The first of that name (without regard to case), or -1.
    int IndexOf(const std::string& name) const;
    TStoredValue* GetValue(const std::string& name) const;
    // Assigns item to the one of that name; nothing when there is none.
    void SetValue(const std::string& name, const TStoredValue* item);
    // The value of that name; Null when there is none.
    TVariant GetStoredValue(const std::string& name) const;
    // Sets the value of that name, adding an item when there is none.
    void SetStoredValue(const std::string& name, const TVariant& value);

    void SaveValues();
    void RestoreValues();

private:
    TFormPlacement* FStorage { nullptr };
};

// A form placement that also keeps listed published properties of the
// form's components ("Component.Property" entries in StoredProps) and a
// collection of named values, in the same file and section, at the same
// moments.
class TFormStorage : public TFormPlacement {
public:
    explicit TFormStorage(TComponent* AOwner);
    ~TFormStorage() override;

    // The entries, each rewritten with its component's present name.
    TStrings& GetStoredProps();
    // Assigns the entries; once loaded each is resolved against the owner,
    // and a listed component that is freed leaves the list.
    void SetStoredProps(const TStrings& value);
    TStoredValues& GetStoredValues() { return FStoredValues; }
    void SetStoredValues(const TStoredValues& value) { FStoredValues.Assign(&value); }

    TVariant GetStoredValue(const std::string& name) const { return FStoredValues.GetStoredValue(name); }
    void SetStoredValue(const std::string& name, const TVariant& value) { FStoredValues.SetStoredValue(name, value); }

    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

protected:
    void SavePlacement() override;
    void RestorePlacement() override;
    // An ini file line cannot hold a line break: each becomes a blank there;
    // the registry store keeps the text whole.
    void DoWriteString(const std::string& section, const std::string& ident, const std::string& value) override;
    virtual void SaveProperties();
    virtual void RestoreProperties();

private:
    void ResolveStoredProps();
    void EraseStoreSection(const std::string& section);
    void WriteText(const std::string& section, const std::string& ident, const std::string& value);

    TStringList FStoredProps;
    TStoredValues FStoredValues { this };
    // While properties and values are saved to an ini file they gather
    // here and reach the file in one write.
    std::unique_ptr<TMemIniFile> FBatch;
    bool FFreeing { false };
};
