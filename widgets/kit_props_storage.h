#pragma once

#include "platform/core/collection.h"
#include "platform/core/component.h"
#include "platform/core/string_list.h"
#include "platform/rtti/published.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The published properties of one object that property storage walks:
// every kind but methods (events) and unknown ones.
class TPropInfoList final {
public:
    explicit TPropInfoList(const TObject* object);

    int GetCount() const { return static_cast<int>(FList.size()); }
    const TPropInfo* GetItem(int index) const { return FList.at(static_cast<size_t>(index)); }
    // The first of that name, compared without regard to case; null when none.
    const TPropInfo* Find(const std::string& name) const;
    // One of the same type and name (without regard to case) is in the list.
    bool Contains(const TPropInfo* info) const;
    void Delete(int index);
    // Keeps only what other contains too.
    void Intersect(const TPropInfoList& other);

private:
    std::vector<const TPropInfo*> FList;
};

// "Component.Property"; empty when either part is empty.
std::string CreateStoredItem(const std::string& compName, const std::string& propName);
// The parts before and after the first ".", trimmed; false when either is
// empty or there is no ".".
bool ParseStoredItem(const std::string& item, std::string& compName, std::string& propName);
// Walks the entries from the last. Resolving makes each entry's object the
// owner's component of its name and drops entries naming none; otherwise
// each entry is rewritten with its component's present name and entries
// without a component are dropped. Entries that do not parse are dropped.
void UpdateStoredList(TComponent* owner, TStrings* list, bool fromForm);

// Turns published properties into text values of an ini-like store and
// back, through three callbacks.
class TPropsStorage {
public:
    // An object property leading further than this below a stored component
    // is left out, so that a chain of sub-objects ends.
    static constexpr int MaxObjectDepth = 8;
    // A stored "Count" of a list or collection above this is taken as absent.
    static constexpr int MaxStoredCount = 100000;

    using TReadStringEvent = std::function<std::string(const std::string& section, const std::string& item,
                                                       const std::string& defaultValue)>;
    using TWriteStringEvent
        = std::function<void(const std::string& section, const std::string& item, const std::string& value)>;
    using TEraseSectionEvent = std::function<void(const std::string& section)>;

    TPropsStorage() = default;
    virtual ~TPropsStorage() = default;
    TPropsStorage(const TPropsStorage&) = delete;
    TPropsStorage& operator=(const TPropsStorage&) = delete;

    TObject* GetAObject() const { return FTarget; }
    void SetAObject(TObject* value) { FTarget = value; }
    const std::string& GetPrefix() const { return FItemPrefix; }
    void SetPrefix(const std::string& value) { FItemPrefix = value; }
    const std::string& GetSection() const { return FStoreSection; }
    void SetSection(const std::string& value) { FStoreSection = value; }

    // Each named property of the object, when it has one.
    void StoreProperties(const TStrings& propList);
    void LoadProperties(const TStrings& propList);
    // The "Component.Property" entries of the owner's components.
    void StoreObjectsProps(TComponent* owner, TStrings& entries);
    void LoadObjectsProps(TComponent* owner, TStrings& entries);

    TReadStringEvent OnReadString;
    TWriteStringEvent OnWriteString;
    TEraseSectionEvent OnEraseSection;

protected:
    virtual std::string ReadString(const std::string& section, const std::string& item,
                                   const std::string& defaultValue);
    virtual void WriteString(const std::string& section, const std::string& item, const std::string& value);
    virtual void EraseSection(const std::string& section);
    virtual std::string GetItemName(const std::string& name) const;
    virtual std::unique_ptr<TPropsStorage> CreateStorage();

private:
    // The value as stored text; a component reference's name for a class
    // property, nothing for any other object.
    std::string PropertyText(const TPropInfo& info) const;
    void ObjectsProps(TComponent* owner, TStrings& entries, bool store);
    void StoreAnyProperty(const TPropInfo& info);
    void LoadAnyProperty(const TPropInfo& info);
    void SetPropertyText(const TPropInfo& info, const std::string& text);
    void StoreObject(const TPropInfo& info, TObject* object);
    void LoadObject(const TPropInfo& info, TObject* object);
    void StoreStringList(const TPropInfo& info, TStrings& list);
    void LoadStringList(const TPropInfo& info, TStrings& list);
    void StoreCollection(const TPropInfo& info, TCollection& collection);
    void LoadCollection(const TPropInfo& info, TCollection& collection);
    // The component named by text ("Form.Component" or "Component").
    void LoadComponentRef(const TPropInfo& info, const std::string& text);
    // Stores or loads every property of object with a nested storage.
    void NestedStorage(TObject* object, const std::string& prefix, const std::string& section, bool store);
    // A stored count, or -1 when absent, no number or out of range.
    int ReadCount(const std::string& section, const std::string& item, const std::string& defaultValue);

    TObject* FTarget { nullptr };
    TComponent* FNameOwner { nullptr };
    std::string FItemPrefix;
    std::string FStoreSection;
    // The objects whose properties led here, the stored component first.
    std::vector<const TObject*> FPath;
};
