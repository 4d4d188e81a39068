/*
 * Names, finds and lists components across a report and the application's forms and data modules,
 * compares rectangular areas, and stores collections in streams. vezGetFullName builds the dotted
 * names that vezGetComponents lists and vezFindComponent takes apart again, so a change to the
 * format has to be made on both sides. Collections have two stored forms: vezWriteCollection
 * chooses by whether the component is being written, while vezReadCollection chooses by the first
 * value it meets in the stream. The functions keep no state of their own between calls.
 */
#include "report/core/model/vez_component_utils.h"

#include "platform/core/collection.h"
#include "platform/core/property_reader.h"
#include "platform/core/property_writer.h"
#include "platform/core/string_list.h"
#include "platform/core/text_case.h"
#include "platform/core/text_codec.h"
#include "platform/gui/application.h"
#include "platform/gui/data_module.h"
#include "platform/gui/forms.h"
#include "platform/gui/std_controls.h"
#include "platform/rtti/published.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_serializer.h"
#include "report/core/text/vez_utils.h"

namespace {

bool IsModule(const TComponent* component)
{
    return dynamic_cast<const TForm*>(component) || dynamic_cast<const TDataModule*>(component);
}

// The old collection form kept bytes from 128 up as 1 followed by the byte
// less 128. A final lone 1 stays as it is.
std::string DecodeHighBytes(const std::string& bytes)
{
    std::string result;
    result.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A marker and its byte are consumed together: 01 followed by 40 hex gives C0 hex. The
        // bounds test lets a final lone 1 fall through to the plain copy.
        if (bytes[i] == '\x01' && i + 1 < bytes.size()) {
            result += static_cast<char>(static_cast<unsigned char>(bytes[i + 1]) + 128);
            ++i;
        } else {
            result += bytes[i];
        }
    }
    return result;
}

// One property of a collection item in the standard form, by its published
// name; a name the item does not publish is passed over.
void ReadItemProperty(TReader& reader, TObject* item)
{
    std::string name = reader.ReadStr();
    const TPropInfo* prop = GetPropInfo(item, name);
    // The value has to be consumed even when it is not used, or the reader would take it for the
    // next property's name.
    if (!prop || prop->IsReadOnly()) {
        reader.SkipValue();
        return;
    }
    switch (prop->Kind) {
    case TTypeKind::tkString:
    case TTypeKind::tkWString:
    case TTypeKind::tkVariant: {
        // The bytes are restored before the conversion, since Cp1251ToUtf8 needs the real code
        // page bytes and not the marked pairs.
        std::string text = Cp1251ToUtf8(DecodeHighBytes(reader.ReadString()));
        SetPropValue(item, *prop, TVariant(text));
        return;
    }
    case TTypeKind::tkFloat:
        SetPropValue(item, *prop, TVariant(static_cast<double>(reader.ReadFloat())));
        return;
    case TTypeKind::tkEnumeration:
        // An enumeration may be stored by name, as a boolean or as a number. The first two are
        // looked up by name, and an unknown name raises; a property without type information ends
        // the same way, through -1.
        if (reader.NextValue() == TValueType::vaIdent || reader.NextValue() == TValueType::vaFalse
            || reader.NextValue() == TValueType::vaTrue) {
            std::string ident = reader.ReadIdent();
            int value = prop->Type ? GetEnumValue(*prop->Type, ident) : -1;
            if (value < 0)
                throw EConvertError("'" + ident + "' is no value of " + prop->Name);
            prop->SetOrd(item, value);
        } else {
            SetPropValue(item, *prop, TVariant(static_cast<int32_t>(reader.ReadInteger())));
        }
        return;
    case TTypeKind::tkSet: {
        int64_t mask = 0;
        for (const std::string& member : reader.ReadSet()) {
            // Members are turned into bits by their ordinal, so those with values 0 and 2 give the
            // mask 5. A member the type does not know, or one from 32 up, is dropped without an
            // error.
            int bit = prop->Type && prop->Type->ElementType ? GetEnumValue(*prop->Type->ElementType, member) : -1;
            if (bit >= 0 && bit < 32)
                mask |= int64_t { 1 } << bit;
        }
        prop->SetOrd(item, mask);
        return;
    }
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        SetPropValue(item, *prop, TVariant(static_cast<int32_t>(reader.ReadInteger())));
        return;
    default:
        reader.SkipValue();
        return;
    }
}

// The standard form leaves out what a new item has anyway, as the class
// library does: an ordinal at its declared default, a float of 0, an empty
// string, an unassigned variant.
bool HasDefaultValue(const TObject* item, const TPropInfo& prop)
{
    switch (prop.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
        // With no declared default or no getter the answer is false, so the property is written
        // rather than silently left out.
        return prop.Default && prop.GetOrd && prop.GetOrd(item) == *prop.Default;
    case TTypeKind::tkFloat:
        return prop.GetFloat && prop.GetFloat(item) == 0;
    case TTypeKind::tkString:
    case TTypeKind::tkWString:
        return prop.GetStr ? prop.GetStr(item).empty() : prop.GetWideStr && prop.GetWideStr(item).empty();
    case TTypeKind::tkVariant:
        return prop.GetVariant && prop.GetVariant(item).GetVarType() == varEmpty;
    default:
        return false;
    }
}

}

std::string vezGetFullName(TComponent* root, TComponent* component)
{
    if (!component)
        return {};
    TComponent* owner = component->GetOwner();
    if (!owner || owner == root)
        return component->GetName();
    // Components beside the report on the same owner go by their bare name; vezFindComponent finds
    // them through its second lookup, in the report's owner.
    if (dynamic_cast<TvezReportLink*>(root) && owner == root->GetOwner())
        return component->GetName();
    if (IsModule(owner))
        return owner->GetName() + "." + component->GetName();
    if (dynamic_cast<TFrame*>(owner) && owner->GetOwner())
        return owner->GetOwner()->GetName() + "." + owner->GetName() + "." + component->GetName();
    // A component nested in some other kind of owner has no name in this scheme, and callers get
    // an empty string.
    return {};
}

TComponent* vezFindComponent(TComponent* owner, const std::string& name)
{
    size_t dot = name.find('.');
    if (dot == std::string::npos) {
        if (!owner)
            return nullptr;
        if (TComponent* found = owner->FindComponent(name))
            return found;
        if (dynamic_cast<TvezReportLink*>(owner) && owner->GetOwner())
            return owner->GetOwner()->FindComponent(name);
        return nullptr;
    }
    // A dotted name is resolved from its module alone, and owner plays no part.
    // "Form1.Frame1.Query1" goes through Form1, then Frame1, then Query1. A missing module or
    // frame raises, while the last part simply returns the result of its lookup.
    TComponent* module = FindGlobalComponent(name.substr(0, dot));
    if (!module)
        throw EClassNotFound("Missing " + name);
    std::string rest = name.substr(dot + 1);
    size_t second = rest.find('.');
    if (second == std::string::npos)
        return module->FindComponent(rest);
    TComponent* frame = module->FindComponent(rest.substr(0, second));
    if (!frame)
        throw EClassNotFound("Missing " + name);
    return frame->FindComponent(rest.substr(second + 1));
}

void vezGetComponents(TComponent* owner, const std::string& className, TStrings& list, TComponent* skip)
{
    TClassRef classRef = FindClass(className);
    auto wanted = [&](TComponent* c) {
        // A registered class also matches its descendants; a class name that is not registered can
        // only be compared for exact equality.
        return c != skip && (classRef.IsNull() ? ClassNameOf(c) == className : classRef.IsInstance(c));
    };
    auto scan = [&](TComponent* module, TComponent* root) {
        for (int i = 0; i < module->GetComponentCount(); ++i) {
            TComponent* c = module->GetComponent(i);
            if (wanted(c))
                list.AddObject(vezGetFullName(root, c), c);
            // Components on a frame belong to the frame, so the module's own list does not show
            // them. The search goes one level down, whether or not the frame itself was wanted or
            // skipped.
            if (dynamic_cast<TFrame*>(c))
                for (int j = 0; j < c->GetComponentCount(); ++j)
                    if (wanted(c->GetComponent(j)))
                        list.AddObject(vezGetFullName(root, c->GetComponent(j)), c->GetComponent(j));
        }
    };
    if (dynamic_cast<TvezReportLink*>(owner))
        scan(owner, owner);
    if (Screen) {
        for (int i = 0; i < Screen->GetFormCount(); ++i)
            scan(Screen->GetForm(i), owner);
        for (int i = 0; i < Screen->GetDataModuleCount(); ++i)
            scan(Screen->GetDataModule(i), owner);
    }
}

void vezCommonErrorHandler(TvezReportLink* report, const std::string& text)
{
    // Without a report there is no mode to ask for, so the error is shown in a message box.
    TvezSilentMode mode = report ? report->GetNewSilentMode() : TvezSilentMode::simMessageBoxes;
    switch (mode) {
    case TvezSilentMode::simMessageBoxes:
        vezErrorMsg(text);
        return;
    case TvezSilentMode::simSilent:
        return;
    case TvezSilentMode::simReThrow:
        throw Exception(text);
    }
}

// X1 and Y1 are computed from the members X and Y, which the class must therefore declare first:
// members are initialised in order of declaration.
TvezRectArea::TvezRectArea(const TvezComponent& component)
    : X(component.GetAbsLeft())
    , Y(component.GetAbsTop())
    , X1(X + component.GetWidth())
    , Y1(Y + component.GetHeight())
{
}

TvezRectArea::TvezRectArea(Extended x, Extended y, Extended x1, Extended y1)
    : X(x)
    , Y(y)
    , X1(x1)
    , Y1(y1)
{
}

bool TvezRectArea::InterceptsX(const TvezRectArea& other) const
{
    // Areas that only touch do not overlap: for 0 to 100 against 100 to 200, 100 is not below
    // 99.9999. The tolerance keeps rounding in summed positions from counting as an overlap.
    return other.X < X1 - vezSameValueDelta && other.X1 > X + vezSameValueDelta;
}

bool TvezRectArea::InterceptsY(const TvezRectArea& other) const
{
    return other.Y < Y1 - vezSameValueDelta && other.Y1 > Y + vezSameValueDelta;
}

std::unique_ptr<TvezRectArea> TvezRectArea::InterceptX(const TvezRectArea& other) const
{
    if (!InterceptsX(other))
        return nullptr;
    // The common part of 0 to 100 and 60 to 150 is 60 to 100. Only the horizontal span has meaning
    // in the result; both Y values are 0.
    return std::make_unique<TvezRectArea>(Max(X, other.X), 0, Min(X1, other.X1), 0);
}

std::unique_ptr<TvezRectArea> TvezRectArea::InterceptY(const TvezRectArea& other) const
{
    if (!InterceptsY(other))
        return nullptr;
    return std::make_unique<TvezRectArea>(0, Max(Y, other.Y), 0, Min(Y1, other.Y1));
}

void vezWriteCollection(TCollection& collection, TWriter& writer, TvezComponent* component)
{
    // Template form: an outer list holding one inner list per item, each with a single string of
    // the item's XML. vezReadCollection relies on this nesting.
    if (component && component->GetIsWriting()) {
        TvezXMLSerializer serializer(nullptr);
        serializer.SetOwnerComponent(component->GetReport());
        writer.WriteListBegin();
        for (int i = 0; i < collection.GetCount(); ++i) {
            writer.WriteListBegin();
            writer.WriteLString(serializer.ObjToXML(collection.GetItem(i)));
            writer.WriteListEnd();
        }
        writer.WriteListEnd();
        return;
    }
    writer.WriteCollection(collection.GetCount(), [&](TWriter& w, int index) {
        TCollectionItem* item = collection.GetItem(index);
        for (const TPropInfo* prop : GetPropList(item)) {
            // Properties left out here keep, on reading, whatever a newly added item starts with.
            if (!IsStoredProp(item, *prop) || HasDefaultValue(item, *prop))
                continue;
            TVariant value = GetPropValue(item, *prop);
            w.WriteStr(prop->Name);
            switch (prop->Kind) {
            case TTypeKind::tkFloat:
                w.WriteFloat(prop->GetFloat(item));
                break;
            case TTypeKind::tkEnumeration:
                w.WriteIdent(GetEnumName(*prop->Type, prop->GetOrd(item)));
                break;
            case TTypeKind::tkInteger:
            case TTypeKind::tkChar:
            case TTypeKind::tkWChar:
            case TTypeKind::tkSet:
                w.WriteInteger(prop->GetOrd(item));
                break;
            default:
                // Strings and variants are both stored as code page text, which ReadItemProperty
                // converts back to UTF-8.
                w.WriteString(Utf8ToCp1251(VarToStr(value)));
                break;
            }
        }
    });
}

void vezReadCollection(TCollection& collection, TReader& reader, TvezComponent* component)
{
    if (reader.NextValue() == TValueType::vaCollection) {
        // The stored items replace those present, so reading twice does not double the collection.
        collection.Clear();
        reader.ReadCollection([&](TReader& r, int32_t) {
            TCollectionItem* item = collection.Add();
            while (!r.EndOfList())
                ReadItemProperty(r, item);
        });
        return;
    }
    // While a template is being read into the report, its own serializer also takes the nested
    // items; otherwise each string gets a temporary one, and report may then be null.
    TvezReportLink* report = component ? component->GetReport() : nullptr;
    TvezXMLSerializer* current = report ? report->GetCurrentSerializer() : nullptr;
    collection.Clear();
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        reader.ReadListBegin();
        TCollectionItem* item = collection.Add();
        // Each string in an inner list is applied to the same item, so the loop accepts more than
        // the one string the writer puts there, or none, which leaves the item as added.
        while (!reader.EndOfList()) {
            std::string text = reader.ReadString();
            if (current) {
                current->XMLToObj(text, item);
            } else {
                TvezXMLSerializer serializer(nullptr);
                serializer.ReadPersistentStr(report, item, text);
            }
        }
        reader.ReadListEnd();
    }
    reader.ReadListEnd();
}
