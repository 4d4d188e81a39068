/*
 * Maps what is being edited to the class that edits it, with one list for whole components and one
 * for single properties. Registering appends without a check for duplicates, and the lookups use
 * the resulting order to settle ties between matching entries. Lookups answer with an index, or -1
 * when nothing matches. The property list also follows one special entry, the event editor, by its
 * item ID, because its index changes when earlier entries are deleted.
 */
#include "report/core/registry/editor_registries.h"

#include "platform/core/text_case.h"

#include <typeinfo>

TvezComponentEditorCollection::TvezComponentEditorCollection()
    : TCollection(CollectionItemOf<TvezComponentEditorItem>)
{
}

void TvezComponentEditorCollection::Register(const TClassRef& componentClass,
    const TvezComponentEditorClass& editorClass)
{
    auto* item = static_cast<TvezComponentEditorItem*>(Add());
    item->ComponentClass = componentClass;
    item->EditorClass = editorClass;
}

void TvezComponentEditorCollection::UnRegister(const TvezComponentEditorClass& editorClass)
{
    // Runs from the end because Delete shifts the later entries down, and those have been visited
    // already. Only Class is compared, so the Create function plays no part in the match.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (GetComponentEditorItem(i)->EditorClass == editorClass)
            Delete(i);
}

int TvezComponentEditorCollection::FindComponentEditor(const TComponent* component) const
{
    // The typeid below would throw on a null pointer.
    if (!component)
        return -1;
    int chosen = -1;
    for (int i = 0; i < GetCount(); ++i) {
        const TClassRef& edited = GetComponentEditorItem(i)->ComponentClass;
        if (edited.IsNull() || !edited.IsInstance(component))
            continue;
        // An entry for exactly the component's class ends the search.
        if (std::type_index(typeid(*component)) == edited.GetTypeIndex())
            return i;
        // Keeps the latest match so far. With base-class entries at 0 and 2 and no exact one, the
        // answer is 2; an exact entry at 1 would have returned 1 before 2 was looked at.
        chosen = i;
    }
    return chosen;
}

TvezComponentEditor* TvezComponentEditorCollection::GetComponentEditor(TComponent* component,
    TvezCustomDesigner* designer, TMenu* menu) const
{
    int index = FindComponentEditor(component);
    if (index < 0)
        return nullptr;
    const TvezComponentEditorClass& editor = GetComponentEditorItem(index)->EditorClass;
    // An entry without a Create function also gives null, so null does not prove that no entry
    // matched.
    return editor.Create ? editor.Create(component, designer, menu) : nullptr;
}

TvezPropertyEditorCollection::TvezPropertyEditorCollection()
    : TCollection(CollectionItemOf<TvezPropertyEditorItem>)
{
}

void TvezPropertyEditorCollection::Register(const TTypeInfo* propertyType, const TClassRef& componentClass,
    const std::string& propertyName, const TClassRef& editorClass)
{
    auto* item = static_cast<TvezPropertyEditorItem*>(Add());
    item->PropertyType = propertyType;
    item->ComponentClass = componentClass;
    item->PropertyName = propertyName;
    item->EditorClass = editorClass;
}

void TvezPropertyEditorCollection::RegisterEventEditor(const TClassRef& editorClass)
{
    Register(nullptr, TClassRef(), "", editorClass);
    // The entry just added is the last one. A second call moves the tracking to the new entry and
    // leaves the old one in the list.
    FEventEditorIndex = GetCount() - 1;
    FEventEditorID = GetItem(FEventEditorIndex)->GetID();
}

void TvezPropertyEditorCollection::UnRegister(const TClassRef& editorClass)
{
    for (int i = GetCount() - 1; i >= 0; --i)
        if (GetPropertyEditorItem(i)->EditorClass == editorClass)
            Delete(i);
}

void TvezPropertyEditorCollection::Update(TCollectionItem*)
{
    // Removing entries before the event editor moves it; removing the event
    // editor itself leaves no event editor rather than pointing at whatever
    // took its place.
    if (FEventEditorID < 0)
        return;
    // If the event editor is at index 3 and entry 1 is deleted, its ID still finds it and the
    // index becomes 2.
    TCollectionItem* editor = FindItemID(FEventEditorID);
    FEventEditorIndex = editor ? editor->GetIndex() : -1;
    if (!editor)
        FEventEditorID = -1;
}

int TvezPropertyEditorCollection::GetPropertyEditor(const TTypeInfo* propertyType, const TObject* instance,
    const std::string& propertyName) const
{
    if (propertyType) {
        // Lower-casing makes the test ignore case. An event type returns at once, with -1 if no
        // event editor is registered, and the other entries are not tried.
        std::string type = AnsiLowerCase(propertyType->Name);
        if (type.starts_with("tvez") && type.ends_with("event"))
            return FEventEditorIndex;
    }
    int result = -1;
    // Going backwards, a named match returns at once, so the latest one wins, while a type-only
    // match is overwritten by lower ones. With type entries at 1 and 4 and a named one at 2, the
    // result is 2; without the named one it is 1.
    for (int i = GetCount() - 1; i >= 0; --i) {
        const TvezPropertyEditorItem* item = GetPropertyEditorItem(i);
        if (item->ComponentClass.IsNull()) {
            if (item->PropertyType != propertyType)
                continue;
            if (item->PropertyName.empty())
                result = i;
            else if (SameText(item->PropertyName, propertyName))
                return i;
        } else if (item->ComponentClass.IsInstance(instance) && SameText(item->PropertyName, propertyName)) {
            return i;
        }
    }
    return result;
}
