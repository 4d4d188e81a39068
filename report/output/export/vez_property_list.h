#pragma once

#include "platform/core/collection.h"
#include "report/output/export/vez_property_editor.h"

#include <memory>
#include <string>
#include <vector>

class TvezPropertyList;

// One listed property: its editor and, for a set or a sub-object,
// the list of its members or of the object's own properties.
class TvezPropertyItem final : public TCollectionItem {
public:
    explicit TvezPropertyItem(TCollection* collection);
    ~TvezPropertyItem() override;

    TvezPropertyEditor* GetEditor() const { return FEditor.get(); }
    void SetEditor(std::unique_ptr<TvezPropertyEditor> editor);
    // Null when the item has none.
    TvezPropertyList* GetSubProperty() const { return FSubProperty.get(); }
    TvezPropertyList* MakeSubProperty();
    void DropSubProperty();

private:
    std::unique_ptr<TvezPropertyEditor> FEditor;
    std::unique_ptr<TvezPropertyList> FSubProperty;
};

// The published properties of a component that a designer lists, sorted by
// name, each with the editor the registry gives it.
class TvezPropertyList final : public TCollection {
public:
    explicit TvezPropertyList(TvezCustomDesigner* designer);
    ~TvezPropertyList() override;

    TObject* GetComponent() const { return FComponent; }
    // Rebuilds the list for the component.
    void SetComponent(TObject* component);
    TvezPropertyList* GetParent() const { return FParent; }
    TvezCustomDesigner* GetDesigner() const { return FDesigner; }

    void FillProperties(TObject* component);
    // Keeps the items that may stand for several components and that the
    // other list has too, by kind and exact name.
    void FillCommonProperties(const TvezPropertyList& other);
    // The other list's instances join the editors of this one, item by item.
    void AddProperties(const TvezPropertyList& other);

    TvezPropertyItem* Add() { return static_cast<TvezPropertyItem*>(TCollection::Add()); }
    TvezPropertyItem* GetPropertyItem(int index) const { return static_cast<TvezPropertyItem*>(GetItem(index)); }

private:
    friend class TvezPropertyItem;
    // Sub-lists of objects that hold objects end here, so that an object
    // reachable from itself cannot make the list endless.
    static constexpr int MaxDepth = 8;

    int Depth() const;
    bool AddProperty(TObject* component, const TPropInfo& info);

    TObject* FComponent { nullptr };
    TvezPropertyList* FParent { nullptr };
    TvezCustomDesigner* FDesigner;
};

// The common properties of the components, each editor holding all of them;
// null for no components. The caller owns the list.
std::unique_ptr<TvezPropertyList> vezCreatePropertyList(const std::vector<TObject*>& components,
    TvezCustomDesigner* designer);
// Leaves the named properties (separated by ";") out of every list built
// afterwards for the class and its descendants.
void vezHideProperties(const TClassRef& componentClass, const std::string& names);
