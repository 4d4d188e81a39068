#pragma once

#include "platform/core/collection.h"
#include "platform/core/exception.h"
#include "platform/gdi/graphics_objects.h"

#include <memory>
#include <string>
#include <vector>

class TStream;
class TStrings;
class TvezFrame;
class TvezReportLink;
class TvezXMLItem;

// A style renamed to the name of another of its set.
class EvezStyleError : public Exception {
public:
    using Exception::Exception;
};

// A named look for text objects: their fill colour, font and frame.
class TvezStyleItem final : public TCollectionItem {
public:
    explicit TvezStyleItem(TCollection* collection);
    ~TvezStyleItem() override;

    const std::string& GetName() const { return FName; }
    // Raises EvezStyleError "Duplicate name" when another style of the set
    // has that name (letter case aside); the name then stays.
    void SetName(std::string name);
    // "Style" and the smallest number from 1 that no style of the set has.
    void CreateUniqueName();
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value) { FColor = value; }
    TFont& GetFont() const { return *FFont; }
    void SetFont(const TFont& font);
    TvezFrame& GetFrame() const { return *FFrame; }
    void SetFrame(const TvezFrame& frame);

    // Copies name, colour, font and frame of another style.
    void Assign(const TPersistent* source) override;

private:
    std::string FName;
    TColor FColor;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TvezFrame> FFrame;
};

// A named set of styles, a report's own or one of a style sheet.
//
// As an XML file (a style sheet holds one such element per set):
//   <?xml version="1.0" encoding="utf-8"?>
//   <style Name="Office">
//     <item Name="Title" Color="536870911" Font.Height="-16" .../>
//   </style>
class TvezStyles final : public TCollection {
public:
    // report may be null: a set of a style sheet.
    explicit TvezStyles(TvezReportLink* report = nullptr);

    TvezStyleItem* Add();
    TvezStyleItem* GetItems(int index) const;
    // The first style of that name (letter case aside); null when none.
    TvezStyleItem* Find(const std::string& name) const;
    // Clears list and adds the names in order.
    void GetList(TStrings& list) const;
    // Every text object of the report takes its style again: its look when
    // the set has the style, else it forgets the style name.
    void Apply();

    const std::string& GetName() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }
    TvezReportLink* GetReport() const { return FReport; }

    // Loading parses the whole document first: a malformed one raises
    // TvezInvalidXMLException and leaves the set as it was. A document of
    // another root element loads an empty set.
    void LoadFromFile(const std::string& fileName);
    void LoadFromStream(TStream& stream);
    void LoadFromXMLItem(const TvezXMLItem& element);
    // Written whole to a temporary file and renamed over the old one.
    void SaveToFile(const std::string& fileName) const;
    void SaveToStream(TStream& stream) const;
    void SaveToXMLItem(TvezXMLItem& element) const;

private:
    std::string FName;
    TvezReportLink* FReport { nullptr };
};

// Style sets kept together in a file, each found by its name.
class TvezStyleSheet final {
public:
    TvezStyleSheet();
    ~TvezStyleSheet();
    TvezStyleSheet(const TvezStyleSheet&) = delete;
    TvezStyleSheet& operator=(const TvezStyleSheet&) = delete;

    // A new set without a report at the end.
    TvezStyles* Add();
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError for an index out of range.
    TvezStyles* GetItems(int index) const;
    // By the set's name, letter case aside: null or -1 when none.
    TvezStyles* Find(const std::string& name) const;
    int IndexOf(const std::string& name) const;
    void GetList(TStrings& list) const;

    // As for a set: a malformed document raises and changes nothing,
    // another root than "stylesheet" loads an empty sheet.
    void LoadFromFile(const std::string& fileName);
    void LoadFromStream(TStream& stream);
    void SaveToFile(const std::string& fileName) const;
    void SaveToStream(TStream& stream) const;

private:
    std::vector<std::unique_ptr<TvezStyles>> FItems;
};
