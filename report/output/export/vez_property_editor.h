#pragma once

#include "platform/core/extended.h"
#include "platform/core/string_list.h"
#include "platform/gui/custom_list_box.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/published.h"
#include "platform/variant/variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCanvas;
class TMenu;
class TMenuItem;
class TvezComponent;
class TvezCustomDesigner;

// What an editor tells the inspector that presents it; a set held in one
// byte, bit n for the value n.
enum TvezPropertyAttribute {
    paValueList, // offers a list of values
    paSortList, // the list is kept sorted
    paDialog, // Edit opens a dialog
    paMultiSelect, // may be shown for several components
    paSubProperties, // the item has a sub-list
    paReadOnly, // the value text is not typed in
    paOwnerDraw, // draws its value and its list entries
};
using TvezPropertyAttributes = uint8_t;

constexpr TvezPropertyAttributes vezAttributes(std::initializer_list<TvezPropertyAttribute> values)
{
    TvezPropertyAttributes set = 0;
    for (TvezPropertyAttribute v : values)
        set = static_cast<TvezPropertyAttributes>(set | 1u << v);
    return set;
}

// Turns one published property of the components being edited into text
// and back. The first component gives the value; a new value goes into
// every one whose property can be written, in order.
class TvezPropertyEditor : public TObject {
public:
    explicit TvezPropertyEditor(TvezCustomDesigner* designer);
    ~TvezPropertyEditor() override;

    // Steps to the value after the current one in GetValues; false when
    // there are none.
    virtual bool Edit();
    virtual TvezPropertyAttributes GetAttributes();
    virtual std::string GetName();
    virtual int GetExtraLBSize();
    virtual std::string GetValue();
    // Clears the value list, sorted exactly when paSortList is set.
    virtual void GetValues();
    // Text that does not convert raises and changes nothing.
    virtual void SetValue(const std::string& value);
    // Draws entry index of the drop-down list (a list box) into rect: the
    // list's brush fills it and the text stands one row height (plus 4)
    // in, leaving room for a picture of the value. A control that is no
    // list box is left alone. The signature is the list box's draw-item
    // handler's, so an inspector can hand the call straight on.
    virtual void OnDrawLBItem(TWinControl* control, int index, TRect rect, TOwnerDrawState state);
    // Draws the value's text into the inspector's row on canvas, one row
    // height (less 2) in.
    virtual void OnDrawItem(TCanvas& canvas, const TRect& rect);

    // An instance of the component list and the property's record for it.
    void AddInstance(TObject* component, const TPropInfo* propInfo);
    int GetInstanceCount() const { return static_cast<int>(FComponents.size()); }
    TObject* GetComponent() const;
    TvezComponent* GetfrComponent() const;
    const TPropInfo* GetPropInfo() const;
    TvezCustomDesigner* GetDesigner() const { return FDesigner; }

    int64_t GetOrdValue() const;
    Extended GetFloatValue() const;
    std::string GetStrValue() const;
    TVariant GetVarValue() const;
    TObject* GetObjectValue() const;
    void SetOrdValue(int64_t value);
    void SetFloatValue(Extended value);
    void SetStrValue(const std::string& value);
    void SetVarValue(const TVariant& value);
    void SetObjectValue(TObject* value);
    void GetStrProc(const std::string& text) { FValues.Add(text); }

    int GetItemHeight() const { return FItemHeight; }
    void SetItemHeight(int value) { FItemHeight = value; }
    TStringList& GetValueList() { return FValues; }

protected:
    // The property's record in each instance, for the setters.
    template<typename F>
    void ForEachWritable(F write);

private:
    TvezCustomDesigner* FDesigner;
    std::vector<TObject*> FComponents;
    std::vector<const TPropInfo*> FPropInfos;
    int FItemHeight { 0 };
    TStringList FValues;
};

// The error of a text that names no value of the property.
[[noreturn]] void vezInvalidProperty();

// Editor classes are found by their class reference (the registry holds
// those); each class enters how it is made once, the first time its
// reference is asked for.
using TvezPropertyEditorFactory = TvezPropertyEditor* (*)(TvezCustomDesigner* designer);
void vezRegisterPropertyEditorFactory(const TClassRef& editorClass, TvezPropertyEditorFactory factory);
template<typename T>
TClassRef vezPropertyEditorClass()
{
    static const bool entered = [] {
        vezRegisterPropertyEditorFactory(TClassRef::Of<T>(), [](TvezCustomDesigner* d) -> TvezPropertyEditor* {
            return new T(d);
        });
        return true;
    }();
    (void)entered;
    return TClassRef::Of<T>();
}
// A new editor of the class; null for a class that entered no factory.
std::unique_ptr<TvezPropertyEditor> vezCreatePropertyEditor(const TClassRef& editorClass, TvezCustomDesigner* designer);

// The designer's hook for a whole component: a double-click action and
// entries of its context menu. The base does nothing.
class TvezComponentEditor : public TObject {
public:
    TvezComponentEditor(TvezComponent* component, TvezCustomDesigner* designer, TMenu* menu);

    virtual bool Edit();
    virtual bool HasEditor();
    virtual void GetMenuItems();
    virtual bool Execute(int tag, bool checked);
    // A new top-level item of the menu (which owns it).
    TMenuItem* AddItem(const std::string& caption, int tag, bool checked);

    TvezComponent* GetComponent() const { return FComponent; }
    TvezCustomDesigner* GetDesigner() const { return FDesigner; }
    TMenu* GetMenu() const { return FMenu; }

private:
    TvezComponent* FComponent;
    TvezCustomDesigner* FDesigner;
    TMenu* FMenu;
};

template<typename F>
void TvezPropertyEditor::ForEachWritable(F write)
{
    for (size_t i = 0; i < FComponents.size(); ++i)
        if (FPropInfos[i] && !FPropInfos[i]->IsReadOnly())
            write(FComponents[i], *FPropInfos[i]);
}
