/*
 * Flattens a component into text lines that can be compared one by one. ObjectSnapshot opens the
 * list with the class and object name, then AddLines walks the property list and calls itself for
 * sub-objects, appending to the same vector. Memo text, bounds and the serialized attributes come
 * last, so line order follows the property list and then this fixed tail.
 */
#pragma once

#include "platform/core/string_list.h"
#include "platform/core/utf16.h"
#include "platform/rtti/published.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_serializer.h"

#include <ios>
#include <sstream>
#include <string>
#include <vector>

// Every published value of a report object as text lines, owned
// sub-objects included: floats exactly (hexadecimal), references by the
// name of what they refer to, the text object's text, the bounds, and the
// attributes the template format writes with its defaults. Two objects
// with the same lines hold the same values wherever the format looks.
namespace ObjectSnapshotDetail {

inline std::string Exact(Extended value)
{
    // Default stream formatting rounds to six significant digits, so 0.1 and 0.1000000001 would
    // both read 0.1; hexfloat keeps them apart.
    std::ostringstream text;
    text << std::hexfloat << value;
    return text.str();
}

inline void AddLines(const TObject* object, const std::string& prefix, std::vector<std::string>& lines, int depth)
{
    for (const TPropInfo* prop : GetPropList(object)) {
        const std::string name = prefix + prop->Name;
        switch (prop->Kind) {
        case TTypeKind::tkInteger:
        case TTypeKind::tkChar:
        case TTypeKind::tkEnumeration:
        case TTypeKind::tkSet:
        case TTypeKind::tkWChar:
        case TTypeKind::tkInt64:
            // A property without a getter adds no line, here and in the cases below.
            if (prop->GetOrd)
                lines.push_back(name + "=" + std::to_string(prop->GetOrd(object)));
            break;
        case TTypeKind::tkFloat:
            if (prop->GetFloat)
                lines.push_back(name + "=" + Exact(prop->GetFloat(object)));
            break;
        case TTypeKind::tkString:
        case TTypeKind::tkWString:
            if (prop->GetStr)
                lines.push_back(name + "=" + prop->GetStr(object));
            else if (prop->GetWideStr)
                lines.push_back(name + "=" + Utf16ToUtf8(prop->GetWideStr(object)));
            break;
        case TTypeKind::tkVariant:
            if (prop->GetVariant)
                lines.push_back(name + "=" + VarToStr(prop->GetVariant(object)));
            break;
        case TTypeKind::tkClass: {
            if (!prop->GetObject)
                break;
            TObject* value = prop->GetObject(object);
            // A reference is named, not entered, so the walk stays inside this object and cannot
            // circle through components that point at each other. A null value fails the cast too
            // and reads nil.
            if (IsComponentReference(*prop)) {
                auto* target = dynamic_cast<TComponent*>(value);
                lines.push_back(name + "->" + (target ? target->GetName() : std::string("nil")));
            } else if (value && depth < 4) {
                // The walk starts at depth 0, so the deepest call runs at depth 4 and drops its
                // own sub-objects without a line, as happens to null ones.
                if (auto* strings = dynamic_cast<TStrings*>(value))
                    lines.push_back(name + ".Text=" + strings->GetText());
                AddLines(value, name + ".", lines, depth + 1);
            }
            break;
        }
        default:
            break;
        }
    }
}

}

inline std::vector<std::string> ObjectSnapshot(TvezComponent& object)
{
    using ObjectSnapshotDetail::Exact;
    std::vector<std::string> lines { ClassNameOf(&object) + " " + object.GetName() };
    ObjectSnapshotDetail::AddLines(&object, "", lines, 0);
    if (object.HasMemoText())
        lines.push_back("memo text=" + Utf16ToUtf8(object.GetMemoText()));
    lines.push_back("bounds=" + Exact(object.GetLeft()) + " " + Exact(object.GetTop()) + " "
                    + Exact(object.GetWidth()) + " " + Exact(object.GetHeight()));
    TvezXMLSerializer serializer(nullptr);
    // Must precede ObjToXML, which writes the attributes under this setting.
    serializer.SetWriteDefaults(true);
    lines.push_back("attributes=" + serializer.ObjToXML(&object));
    return lines;
}
