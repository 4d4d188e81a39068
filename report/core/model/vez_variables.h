#pragma once

#include "platform/core/collection.h"
#include "platform/variant/variant.h"

#include <string>

class TStream;
class TStrings;
class TvezXMLItem;

// A named value of a report. A new one has an empty name and a null value.
class TvezVariable final : public TCollectionItem {
public:
    explicit TvezVariable(TCollection* collection);

    const std::string& GetName() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }
    const TVariant& GetValue() const { return FValue; }
    void SetValue(const TVariant& value) { FValue = value; }

    // Copies name and value of another variable.
    void Assign(const TPersistent* source) override;

private:
    std::string FName;
    TVariant FValue;
};

// A report's variables in one ordered list, grouped by a convention: an
// item whose name begins with a blank heads a category named by the rest,
// and the items after it up to the next header belong to it. Items before
// the first header belong to none. Names compare without regard to case.
//
// As an XML file:
//   <?xml version="1.0" encoding="utf-8"?>
//   <variables>
//     <item Name=" Totals"/>
//     <item Name="Sum" Value="[Price] * 2"/>
//   </variables>
// Values are written as text (Windows-1251, as every template string but a
// text object's), so one read back holds a string.
class TvezVariables final : public TCollection {
public:
    TvezVariables();

    TvezVariable* Add();
    TvezVariable* Insert(int index);
    TvezVariable* GetItems(int index) const;

    // The first item of that name; a header only by its full name, leading
    // blank included. -1 when there is none.
    int IndexOf(const std::string& name) const;
    // The value of that item; null when there is none.
    TVariant GetVariable(const std::string& name) const;
    // Sets the value of that item, or appends one.
    void SetVariable(const std::string& name, const TVariant& value);
    // A new item behind the last one of the category (an item without a
    // name included); nothing when the category does not exist.
    void AddVariable(const std::string& category, const std::string& name, const TVariant& value);
    void DeleteVariable(const std::string& name);
    // The header and every item up to the next header.
    void DeleteCategory(const std::string& category);
    // The categories' names in order, each at most 255 characters, after
    // the list's lines unless clear.
    void GetCategoriesList(TStrings& list, bool clear = true) const;
    // The names of the category's items (those before the first header for
    // an empty category), up to the next header or an item without a
    // name. Empty when the category does not exist.
    void GetVariablesList(const std::string& category, TStrings& list) const;

    // Loading parses the whole document first: a malformed one raises
    // TvezInvalidXMLException and leaves the list as it was. A document of
    // another root element loads an empty list.
    void LoadFromFile(const std::string& fileName);
    void LoadFromStream(TStream& stream);
    void LoadFromXMLItem(const TvezXMLItem& element);
    // The file is written whole to a temporary file and renamed over the
    // old one, which a failure leaves as it was.
    void SaveToFile(const std::string& fileName) const;
    void SaveToStream(TStream& stream) const;
    void SaveToXMLItem(TvezXMLItem& element) const;

private:
    // The index of the category's header, -1 when there is none, and the
    // index behind its last item.
    int HeaderOf(const std::string& category) const;
    int CategoryEnd(int header) const;
};

// Variables used as an array whose keys are variants: an item's name is
// its key's text, compared without regard to case.
class TvezArray final : public TCollection {
public:
    TvezArray();

    TvezVariable* GetItems(int index) const;
    int IndexOf(const TVariant& key) const;
    TVariant GetVariable(const TVariant& key) const;
    void SetVariable(const TVariant& key, const TVariant& value);
};

// The variables every report sees, made by vezInitialize (or on first
// use).
TvezVariables& vezGlobalVariables();
// Frees them, when the engine shuts down.
void vezFreeGlobalVariables();
