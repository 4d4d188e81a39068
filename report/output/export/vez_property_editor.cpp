/*
 * Provides the base behaviour for editing one property across several selected objects, and a
 * table of factories that creates the editor for a given class. AddInstance collects the objects;
 * after that the getters read the first one, while the setters go through ForEachWritable to reach
 * the rest. The component editor part supplies defaults that decline, plus a helper for building
 * menu items.
 */
#include "report/output/export/vez_property_editor.h"

#include "platform/gui/menus.h"
#include "report/core/model/vez_component.h"
#include "report/core/text/engine_resources.h"

#include <map>
#include <typeindex>

namespace {

// A static inside the function is built on first use, so factories can be registered while other
// static objects are still being initialised.
std::map<std::type_index, TvezPropertyEditorFactory>& Factories()
{
    static std::map<std::type_index, TvezPropertyEditorFactory> factories;
    return factories;
}

}

void vezInvalidProperty()
{
    throw Exception(vezResources().Get("prInvProp"));
}

// Registering the same class again replaces the earlier factory.
void vezRegisterPropertyEditorFactory(const TClassRef& editorClass, TvezPropertyEditorFactory factory)
{
    Factories()[editorClass.GetTypeIndex()] = factory;
}

// The lookup needs exactly this class; base classes are not tried, and null means that no factory
// is registered. The caller owns the editor returned.
std::unique_ptr<TvezPropertyEditor> vezCreatePropertyEditor(const TClassRef& editorClass, TvezCustomDesigner* designer)
{
    auto it = Factories().find(editorClass.GetTypeIndex());
    if (it == Factories().end())
        return nullptr;
    return std::unique_ptr<TvezPropertyEditor>(it->second(designer));
}

TvezPropertyEditor::TvezPropertyEditor(TvezCustomDesigner* designer)
    : FDesigner(designer)
{
}

TvezPropertyEditor::~TvezPropertyEditor() = default;

// The two lists run in parallel: an object and its property description share one index, so they
// must be added together.
void TvezPropertyEditor::AddInstance(TObject* component, const TPropInfo* propInfo)
{
    FComponents.push_back(component);
    FPropInfos.push_back(propInfo);
}

TObject* TvezPropertyEditor::GetComponent() const
{
    return FComponents.empty() ? nullptr : FComponents.front();
}

// Null when nothing was added and also when the first object is not a TvezComponent.
TvezComponent* TvezPropertyEditor::GetfrComponent() const
{
    return dynamic_cast<TvezComponent*>(GetComponent());
}

const TPropInfo* TvezPropertyEditor::GetPropInfo() const
{
    return FPropInfos.empty() ? nullptr : FPropInfos.front();
}

int64_t TvezPropertyEditor::GetOrdValue() const
{
    const TPropInfo* info = GetPropInfo();
    // An ordinal accessor takes precedence; a property with only an object accessor gives its
    // pointer as a number. SetOrdValue has no such fallback, so objects are written with
    // SetObjectValue.
    if (info && info->GetOrd)
        return info->GetOrd(GetComponent());
    if (info && info->GetObject)
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(info->GetObject(GetComponent())));
    return 0;
}

Extended TvezPropertyEditor::GetFloatValue() const
{
    const TPropInfo* info = GetPropInfo();
    return info && info->GetFloat ? info->GetFloat(GetComponent()) : 0;
}

std::string TvezPropertyEditor::GetStrValue() const
{
    // With no instance or no string accessor the result is empty rather than an error; the float
    // getter gives 0 in the same way.
    const TPropInfo* info = GetPropInfo();
    return info && info->GetStr ? info->GetStr(GetComponent()) : std::string();
}

TVariant TvezPropertyEditor::GetVarValue() const
{
    const TPropInfo* info = GetPropInfo();
    return info ? GetPropValue(GetComponent(), *info) : TVariant();
}

TObject* TvezPropertyEditor::GetObjectValue() const
{
    const TPropInfo* info = GetPropInfo();
    return info && info->GetObject ? info->GetObject(GetComponent()) : nullptr;
}

void TvezPropertyEditor::SetOrdValue(int64_t value)
{
    // A property without an ordinal setter is skipped silently, and the other typed setters do the
    // same with theirs.
    ForEachWritable([&](TObject* o, const TPropInfo& info) {
        if (info.SetOrd)
            info.SetOrd(o, value);
    });
}

void TvezPropertyEditor::SetFloatValue(Extended value)
{
    ForEachWritable([&](TObject* o, const TPropInfo& info) {
        if (info.SetFloat)
            info.SetFloat(o, value);
    });
}

void TvezPropertyEditor::SetStrValue(const std::string& value)
{
    ForEachWritable([&](TObject* o, const TPropInfo& info) {
        if (info.SetStr)
            info.SetStr(o, value);
    });
}

void TvezPropertyEditor::SetVarValue(const TVariant& value)
{
    ForEachWritable([&](TObject* o, const TPropInfo& info) { SetPropValue(o, info, value); });
}

void TvezPropertyEditor::SetObjectValue(TObject* value)
{
    ForEachWritable([&](TObject* o, const TPropInfo& info) {
        if (info.SetObject)
            info.SetObject(o, value);
    });
}

bool TvezPropertyEditor::Edit()
{
    GetValues();
    if (FValues.Count() == 0)
        return false;
    int at = FValues.IndexOf(GetValue());
    // Moves on to the next value and wraps around: with three values, index 2 leads to 0. A
    // current value that is not in the list gives -1 and also starts at 0.
    int next = at < 0 || at + 1 >= FValues.Count() ? 0 : at + 1;
    SetValue(FValues.Get(next));
    return true;
}

TvezPropertyAttributes TvezPropertyEditor::GetAttributes()
{
    return vezAttributes({ paMultiSelect });
}

std::string TvezPropertyEditor::GetName()
{
    const TPropInfo* info = GetPropInfo();
    return info ? info->Name : std::string();
}

int TvezPropertyEditor::GetExtraLBSize()
{
    return FItemHeight + 2;
}

std::string TvezPropertyEditor::GetValue()
{
    return "(Unknown)";
}

// Empties the list and sets its sorting before values are added. Nothing is added here, so Edit
// returns false unless a derived editor supplies values.
void TvezPropertyEditor::GetValues()
{
    FValues.Clear();
    FValues.SetSorted((GetAttributes() & vezAttributes({ paSortList })) != 0);
}

// The base class ignores the value; an editor that accepts text has to override this.
void TvezPropertyEditor::SetValue(const std::string&)
{
}

TvezComponentEditor::TvezComponentEditor(TvezComponent* component, TvezCustomDesigner* designer, TMenu* menu)
    : FComponent(component)
    , FDesigner(designer)
    , FMenu(menu)
{
}

bool TvezComponentEditor::Edit()
{
    return false;
}

bool TvezComponentEditor::HasEditor()
{
    return false;
}

void TvezComponentEditor::GetMenuItems()
{
}

bool TvezComponentEditor::Execute(int, bool)
{
    return false;
}

// The item is created with FMenu as its owner, so the caller may adjust the returned pointer but
// must not delete it. FMenu must not be null here.
TMenuItem* TvezComponentEditor::AddItem(const std::string& caption, int tag, bool checked)
{
    auto* item = new TMenuItem(FMenu);
    item->SetCaption(caption);
    item->Tag = tag;
    item->SetChecked(checked);
    FMenu->GetItems()->Add(item);
    return item;
}
