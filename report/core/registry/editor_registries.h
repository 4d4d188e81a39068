#pragma once

#include "platform/core/collection.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/published.h"

#include <cstdint>
#include <string>

class TvezComponentEditor;
class TvezCustomDesigner;
class TMenu;

// A component editor class: the class itself, and how one is made for a
// component in a designer with the designer's menu. The caller owns what
// Create returns.
struct TvezComponentEditorClass {
    TClassRef Class;
    TvezComponentEditor* (*Create)(TComponent* component, TvezCustomDesigner* designer, TMenu* menu) { nullptr };
    bool operator==(const TvezComponentEditorClass& other) const { return Class == other.Class; }
};

class TvezComponentEditorItem final : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;

    TClassRef ComponentClass;
    TvezComponentEditorClass EditorClass;
};

class TvezComponentEditorCollection final : public TCollection {
public:
    TvezComponentEditorCollection();

    TvezComponentEditorItem* GetComponentEditorItem(int index) const
    {
        return static_cast<TvezComponentEditorItem*>(GetItem(index));
    }
    void Register(const TClassRef& componentClass, const TvezComponentEditorClass& editorClass);
    void UnRegister(const TvezComponentEditorClass& editorClass);
    // The entry that edits the component: one for exactly its class, else
    // the last one for a class it descends from; -1 when none.
    int FindComponentEditor(const TComponent* component) const;
    // A new editor of that entry's class for the component; null when no
    // entry edits it. The caller owns the editor.
    TvezComponentEditor* GetComponentEditor(TComponent* component, TvezCustomDesigner* designer, TMenu* menu) const;
};

class TvezPropertyEditorItem final : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;

    // Null for any type.
    const TTypeInfo* PropertyType { nullptr };
    // Null for any class.
    TClassRef ComponentClass;
    // Empty for any name.
    std::string PropertyName;
    TClassRef EditorClass;
};

class TvezPropertyEditorCollection final : public TCollection {
public:
    TvezPropertyEditorCollection();

    TvezPropertyEditorItem* GetPropertyEditorItem(int index) const
    {
        return static_cast<TvezPropertyEditorItem*>(GetItem(index));
    }
    void Register(const TTypeInfo* propertyType, const TClassRef& componentClass, const std::string& propertyName,
        const TClassRef& editorClass);
    // The editor of every script event property.
    void RegisterEventEditor(const TClassRef& editorClass);
    void UnRegister(const TClassRef& editorClass);
    // The entry of the editor for the instance's property; -1 when none.
    // An entry for the named property wins over one for its type alone (the
    // last registered named entry first; among type entries the first).
    // Script event types ("Tvez...Event") always take the event editor.
    int GetPropertyEditor(const TTypeInfo* propertyType, const TObject* instance,
        const std::string& propertyName) const;
    int GetEventEditorIndex() const { return FEventEditorIndex; }

protected:
    void Update(TCollectionItem* item) override;

private:
    int32_t FEventEditorIndex { -1 };
    // The event editor's item, so that its index follows removals.
    int FEventEditorID { -1 };
};
