/*
 * Builds the tree of property items an inspector shows, each item owning an editor and, for sets
 * and sub-objects, a nested list. vezCreatePropertyList makes one list per component. SetComponent
 * then fills it through AddProperty, which picks an editor by way of the registry and goes down
 * into sub-objects. With several components, the lists are cut to what they share and their
 * instances are joined into the first. That join pairs items by index, so it relies on the lists
 * being sorted and cut down beforehand.
 */
#include "report/output/export/vez_property_list.h"

#include "platform/core/text_case.h"
#include "report/core/registry/design_registries.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_standard_editors.h"

#include <algorithm>

namespace {

// The editor of the registry's entry for the property, or of the default
// class; null when the entry hides the property. A class that never
// entered how it is made cannot be made: the default serves instead.
bool ChooseEditor(const TPropInfo& info, TObject* component, const TClassRef& defaultClass,
    TvezCustomDesigner* designer, std::unique_ptr<TvezPropertyEditor>& editor)
{
    // A negative index means the registry has no entry and the default stays; an entry with a null
    // class is the mark that vezHideProperties leaves.
    TClassRef chosen = defaultClass;
    int index = vezPropertyEditors().GetPropertyEditor(info.Type, component, info.Name);
    if (index >= 0) {
        chosen = vezPropertyEditors().GetPropertyEditorItem(index)->EditorClass;
        if (chosen.IsNull())
            return false;
    }
    editor = vezCreatePropertyEditor(chosen, designer);
    if (!editor)
        editor = vezCreatePropertyEditor(defaultClass, designer);
    // The editor is handed the address of the property's record, so the record must outlive it.
    editor->AddInstance(component, &info);
    return true;
}

// The null reference returned for other kinds makes AddProperty leave the property out before the
// registry is asked. Class-typed properties get their default there instead, since it depends on
// the class they hold.
TClassRef DefaultEditorOf(TTypeKind kind)
{
    switch (kind) {
    case TTypeKind::tkInteger: return vezPropertyEditorClass<TvezIntegerProperty>();
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar: return vezPropertyEditorClass<TvezCharProperty>();
    case TTypeKind::tkEnumeration: return vezPropertyEditorClass<TvezEnumProperty>();
    case TTypeKind::tkFloat: return vezPropertyEditorClass<TvezFloatProperty>();
    case TTypeKind::tkString:
    case TTypeKind::tkWString: return vezPropertyEditorClass<TvezStringProperty>();
    case TTypeKind::tkSet: return vezPropertyEditorClass<TvezSetProperty>();
    default: return {};
    }
}

}

TvezPropertyItem::TvezPropertyItem(TCollection* collection)
    : TCollectionItem(collection)
{
}

TvezPropertyItem::~TvezPropertyItem() = default;

void TvezPropertyItem::SetEditor(std::unique_ptr<TvezPropertyEditor> editor)
{
    FEditor = std::move(editor);
}

// The parent is set before the caller fills the new list, because Depth counts along these links
// to stop the nesting. A list made earlier for this item is destroyed.
TvezPropertyList* TvezPropertyItem::MakeSubProperty()
{
    auto* owner = static_cast<TvezPropertyList*>(GetCollection());
    FSubProperty = std::make_unique<TvezPropertyList>(owner->GetDesigner());
    FSubProperty->FParent = owner;
    return FSubProperty.get();
}

void TvezPropertyItem::DropSubProperty()
{
    FSubProperty.reset();
}

TvezPropertyList::TvezPropertyList(TvezCustomDesigner* designer)
    : TCollection(CollectionItemOf<TvezPropertyItem>)
    , FDesigner(designer)
{
}

TvezPropertyList::~TvezPropertyList() = default;

void TvezPropertyList::SetComponent(TObject* component)
{
    FComponent = component;
    Clear();
    FillProperties(component);
}

int TvezPropertyList::Depth() const
{
    int depth = 0;
    for (const TvezPropertyList* list = FParent; list; list = list->FParent)
        ++depth;
    return depth;
}

void TvezPropertyList::FillProperties(TObject* component)
{
    if (!component)
        return;
    std::vector<const TPropInfo*> props = GetPropList(component);
    // The order matters beyond display: AddProperties pairs the items of two lists by index, so
    // equal sets of names must come out in equal order.
    std::stable_sort(props.begin(), props.end(),
        [](const TPropInfo* a, const TPropInfo* b) { return AnsiCompareText(a->Name, b->Name) < 0; });
    for (const TPropInfo* info : props)
        if (info->Kind != TTypeKind::tkMethod && info->Kind != TTypeKind::tkUnknown)
            AddProperty(component, *info);
}

// The item of one property; false when the property is not listed.
bool TvezPropertyList::AddProperty(TObject* component, const TPropInfo& info)
{
    TClassRef defaultClass = DefaultEditorOf(info.Kind);
    bool subObject = false;
    if (info.Kind == TTypeKind::tkClass && info.Type) {
        if (info.Type->ClassType.InheritsFrom(TClassRef::Of<TComponent>())) {
            defaultClass = vezPropertyEditorClass<TvezComponentProperty>();
        } else {
            // Any other object a class-typed property holds is a sub-object
            // the component owns (its font, its frame), listed with its own
            // properties; here those are plain objects, not persistent ones.
            defaultClass = vezPropertyEditorClass<TvezClassProperty>();
            subObject = true;
        }
    }
    if (defaultClass.IsNull())
        return false;
    std::unique_ptr<TvezPropertyEditor> editor;
    if (!ChooseEditor(info, component, defaultClass, FDesigner, editor))
        return false;
    TvezPropertyItem* item = Add();
    item->SetEditor(std::move(editor));
    // A set gets one sub-item per element name. All of them edit the same property record and
    // differ just in the ordinal given to SetElement.
    if (info.Kind == TTypeKind::tkSet && info.Type && info.Type->ElementType) {
        TvezPropertyList* members = item->MakeSubProperty();
        TClassRef elementClass = vezPropertyEditorClass<TvezSetElementProperty>();
        for (size_t ordinal = 0; ordinal < info.Type->ElementType->Names.size(); ++ordinal) {
            std::unique_ptr<TvezPropertyEditor> element;
            ChooseEditor(info, component, elementClass, FDesigner, element);
            auto* setElement = dynamic_cast<TvezSetElementProperty*>(element.get());
            // The registry is asked about the set property itself, so it may answer with an editor
            // for the whole set. Such an editor has no element to stand for and is replaced by the
            // standard element editor.
            if (!setElement) {
                element = vezCreatePropertyEditor(elementClass, FDesigner);
                element->AddInstance(component, &info);
                setElement = static_cast<TvezSetElementProperty*>(element.get());
            }
            setElement->SetElement(static_cast<int>(ordinal));
            members->Add()->SetEditor(std::move(element));
        }
    } else if (subObject && Depth() < MaxDepth) {
        // The top list has depth 0, so a list at depth 7 can still nest one at depth 8, and that
        // one nests no further objects.
        TvezPropertyList* sub = item->MakeSubProperty();
        // A property that holds no object passes null, which gives an empty list; the item then
        // stays without a sub-list.
        sub->SetComponent(info.GetObject ? info.GetObject(component) : nullptr);
        if (sub->GetCount() == 0)
            item->DropSubProperty();
    }
    return true;
}

void TvezPropertyList::FillCommonProperties(const TvezPropertyList& other)
{
    // Runs from the end because Delete moves the later items down; the indexes still to be visited
    // stay valid.
    for (int i = GetCount() - 1; i >= 0; --i) {
        TvezPropertyEditor* editor = GetPropertyItem(i)->GetEditor();
        const TPropInfo* mine = editor->GetPropInfo();
        bool keep = (editor->GetAttributes() & vezAttributes({ paMultiSelect })) != 0;
        if (keep) {
            keep = false;
            for (int j = 0; j < other.GetCount() && !keep; ++j) {
                const TPropInfo* theirs = other.GetPropertyItem(j)->GetEditor()->GetPropInfo();
                keep = theirs->Kind == mine->Kind && theirs->Name == mine->Name;
            }
        }
        if (!keep)
            Delete(i);
    }
}

// Expects both lists to have been cut to their common properties already, so that equal indexes
// mean the same property. Sub-lists are joined the same way.
void TvezPropertyList::AddProperties(const TvezPropertyList& other)
{
    int count = std::min(GetCount(), other.GetCount());
    for (int i = 0; i < count; ++i) {
        TvezPropertyItem* mine = GetPropertyItem(i);
        TvezPropertyItem* theirs = other.GetPropertyItem(i);
        mine->GetEditor()->AddInstance(theirs->GetEditor()->GetComponent(), theirs->GetEditor()->GetPropInfo());
        if (mine->GetSubProperty() && theirs->GetSubProperty())
            mine->GetSubProperty()->AddProperties(*theirs->GetSubProperty());
    }
}

std::unique_ptr<TvezPropertyList> vezCreatePropertyList(const std::vector<TObject*>& components,
    TvezCustomDesigner* designer)
{
    if (components.empty())
        return nullptr;
    std::vector<std::unique_ptr<TvezPropertyList>> lists;
    for (TObject* component : components) {
        lists.push_back(std::make_unique<TvezPropertyList>(designer));
        lists.back()->SetComponent(component);
    }
    // The first list must be compared with all the others before any of them is cut to match it.
    // With A, B, C in one, A, C in the next and A, B in the last, it shrinks to A, and the second
    // loop then cuts the others to A too. A single component skips both loops, so its editors
    // without paMultiSelect stay.
    for (size_t i = 1; i < lists.size(); ++i)
        lists[0]->FillCommonProperties(*lists[i]);
    for (size_t i = 1; i < lists.size(); ++i) {
        lists[i]->FillCommonProperties(*lists[0]);
        lists[0]->AddProperties(*lists[i]);
        lists[i].reset();
    }
    return std::move(lists[0]);
}

// Each name is registered with a null editor class, which ChooseEditor reads as hidden: "Left;Top"
// makes two entries. Lists already built keep their items.
void vezHideProperties(const TClassRef& componentClass, const std::string& names)
{
    TStringList pieces;
    vezSetCommaText(names, pieces, ';');
    for (int i = 0; i < pieces.Count(); ++i)
        vezPropertyEditors().Register(nullptr, componentClass, pieces.Get(i), TClassRef());
}
