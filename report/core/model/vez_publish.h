#pragma once

#include "platform/rtti/object_cast.h"
#include "platform/rtti/published.h"
#include "report/core/model/vez_component.h"

// The property types of the tree.
const TTypeInfo& vezRestrictionsTypeInfo();
const TTypeInfo& vezAlignTypeInfo();
const TTypeInfo& vezFontStylesTypeInfo();
// Script event properties hold the name of a script procedure.
const TTypeInfo& vezNotifyEventTypeInfo();

// The base publishes Name, Tag and Description; each kind of object
// publishes the rest it shows, through these, in its own declaration order.
namespace vezPublish {

// A property of owner's class, without accessors yet.
TPropInfo Prop(const TClassRef& owner, const std::string& name, const TTypeInfo& type);
// The object a property accessor is given, as the owner's class.
template<typename T>
T* As(TObject* o)
{
    return ObjectCast<T*>(o);
}
template<typename T>
const T* As(const TObject* o)
{
    return ObjectCast<const T*>(o);
}

// A sub-object the object owns, as a property: reading gives it, setting
// copies into it.
template<typename T, typename V>
TPropInfo OwnedObject(const std::string& name, const TClassRef& owner, V& (T::*get)() const,
                      void (T::*set)(const V&))
{
    TPropInfo info;
    info.Name = name;
    info.Kind = TTypeKind::tkClass;
    info.Type = &ClassTypeInfo<V>();
    info.Owner = owner;
    info.GetObject = [get](const TObject* o) -> TObject* { return &(As<T>(o)->*get)(); };
    info.SetObject = [set](TObject* o, TObject* v) {
        if (auto* source = ObjectCast<V*>(v))
            (As<T>(o)->*set)(*source);
    };
    return info;
}

// A script event property kept as the procedure's name in a field of T.
template<typename T>
void Event(const TClassRef& owner, const std::string& name, std::string T::*field)
{
    TPropInfo info = Prop(owner, name, vezNotifyEventTypeInfo());
    info.GetStr = [field](const TObject* o) { return As<T>(o)->*field; };
    info.SetStr = [field](TObject* o, const std::string& v) { As<T>(o)->*field = v; };
    PublishProperty(std::move(info));
}

TPropInfo Extended(const TClassRef& owner, const std::string& name, ::Extended (TvezComponent::*get)() const,
                   void (TvezComponent::*set)(::Extended));
// Left, Top, Width and Height, always written.
void Bounds(const TClassRef& owner);
// Font (written when it does not follow the parent's) and ParentFont.
void Font(const TClassRef& owner);
// The two apart, for objects that list them apart.
void FontObject(const TClassRef& owner);
void ParentFont(const TClassRef& owner);
void Visible(const TClassRef& owner);
void Restrictions(const TClassRef& owner);
void GroupIndex(const TClassRef& owner);

// A property of the view bases shown by the concrete view owner, as it
// needs them.
TPropInfo Owned(TPropInfo info, const TClassRef& owner);
void BrushStyle(const TClassRef& owner);
void Color(const TClassRef& owner);
void Cursor(const TClassRef& owner);
void DataField(const TClassRef& owner);
// DataSet, the source by reference, and DataSetName, its UserName.
void DataSet(const TClassRef& owner);
void Frame(const TClassRef& owner);
void TagStr(const TClassRef& owner);
void URL(const TClassRef& owner);

}
