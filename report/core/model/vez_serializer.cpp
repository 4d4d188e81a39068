/*
 * Turns report objects into XML attributes and back. Writing recurses through published properties
 * and leaves out what equals a default or an ancestor's value. Reading walks the elements, finds
 * or creates an object for each and sets attributes one by one, so a bad value goes to the error
 * list and the rest is still read. References are noted by name while reading and set afterwards,
 * before loading flags are cleared and Loaded is called. For texts that share a beginning, an
 * attribute plan keeps converted values for reuse. FOwnerComponent is the root that reference
 * names are written against and looked up in.
 */
#include "report/core/model/vez_serializer.h"

#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"
#include "platform/core/integer_text.h"
#include "platform/core/property_reader.h"
#include "platform/core/property_writer.h"
#include "platform/core/scope_exit.h"
#include "platform/core/stream.h"
#include "platform/core/text_case.h"
#include "platform/core/utf16.h"
#include "platform/rtti/object_cast.h"
#include "platform/rtti/published_generation.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_component_utils.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/core/text/wide_strings.h"
#include "report/core/xml/xml_document.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// A float this close to the ancestor's counts as inherited: 10.0000005 against 10 is left out,
// 10.00001 is written.
constexpr double kAncestorFloatDelta = 1e-6;

// The result begins with a blank, so pieces can be joined end to end or put straight after a class
// name. The value must be escaped already; an empty one gives no attribute.
std::string Attribute(const std::string& prefix, const std::string& name, const std::string& value)
{
    if (value.empty())
        return {};
    return ' ' + prefix + name + "=\"" + value + '"';
}

// One final CR LF off a list's text.
std::string WithoutFinalLineBreak(std::string text)
{
    // Just one pair goes: a text ending in two line breaks keeps the first of them.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    return text;
}

std::u16string WithoutFinalLineBreak(std::u16string text)
{
    if (text.size() >= 2 && text[text.size() - 2] == u'\r' && text.back() == u'\n')
        text.resize(text.size() - 2);
    return text;
}

// A decimal integer, blanks before and after it allowed, clamped to lo..hi
// (one beyond 64 bits to the end its sign points to); EConvertError for any
// other text.
int64_t ClampedInteger(const std::string& text, int64_t lo, int64_t hi)
{
    // Blanks at the front are left in place, which is why the sign further down is looked for
    // behind them.
    std::string_view number = text;
    while (!number.empty() && number.back() == ' ')
        number.remove_suffix(1);
    int64_t value = 0;
    // Read over the whole 64-bit range first, so a value merely outside lo..hi is clamped and not
    // refused: for 0..255, 300 gives 255 and -5 gives 0.
    switch (ReadIntegerText(number, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value)) {
    case TIntegerText::Ok:
        return std::clamp(value, lo, hi);
    case TIntegerText::OutOfRange:
        // No value came back, so the text's sign decides: twenty nines give hi, the same digits
        // after a minus give lo.
        return number[number.find_first_not_of(' ')] == '-' ? lo : hi;
    case TIntegerText::NotANumber:
        break;
    }
    throw EConvertError("'" + text + "' is not a valid integer value");
}

// Tells numbers from names for enumerations. "-5" and "+3" pass; an empty text, a lone "+" and "
// 5" do not, and are looked up as names.
bool IsDecimalInteger(const std::string& text)
{
    size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (i >= text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// How reading the next attribute of a component text ended.
enum class TAttrRead { arFound, arEnd, arMalformed };

// The attribute name="value" of text from i on, i moved past it; arEnd when
// only blanks are left, arMalformed where the text breaks off.
TAttrRead NextAttribute(std::string_view text, size_t& i, std::string& name, std::string_view& raw)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    if (i >= text.size())
        return TAttrRead::arEnd;
    // The name is what stands before the equals sign, less blanks at its end. Whatever lies
    // between that sign and the opening quote is skipped. The first quote after the opening one
    // closes the value, so a quote inside a value has to be written escaped.
    size_t eq = text.find('=', i);
    if (eq == std::string_view::npos)
        return TAttrRead::arMalformed;
    size_t nameEnd = eq;
    while (nameEnd > i && text[nameEnd - 1] == ' ')
        --nameEnd;
    name.assign(text.substr(i, nameEnd - i));
    if (name.empty())
        return TAttrRead::arMalformed;
    size_t open = text.find('"', eq + 1);
    if (open == std::string_view::npos)
        return TAttrRead::arMalformed;
    size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos)
        return TAttrRead::arMalformed;
    raw = text.substr(open + 1, close - open - 1);
    // The next call starts behind the closing quote: in Left="10" Top="5" the first call leaves i
    // at 9, on the blank before Top.
    i = close + 1;
    return TAttrRead::arFound;
}

// An attribute's value converted for its property: the field of its kind.
struct TPropValue {
    // Ordinal serves integers, characters, enumerations and sets. Text serves variants as well as
    // strings with a narrow setter.
    int64_t Ordinal { 0 };
    Extended Float { 0 };
    std::string Text;
    std::u16string Wide;
};

// Converts text (the attribute's value decoded) for prop, raising what a
// value of no use raises; false for the kinds set otherwise (references)
// or not at all.
bool ConvertProp(const TPropInfo& prop, const std::string& text, TPropValue& value)
{
    switch (prop.Kind) {
    case TTypeKind::tkEnumeration: {
        const int64_t count = prop.Type ? static_cast<int64_t>(prop.Type->Names.size()) : 0;
        int64_t ordinal = -1;
        if (IsDecimalInteger(text))
            ordinal = ClampedInteger(text, -1, count);
        else if (prop.Type)
            ordinal = GetEnumValue(*prop.Type, text);
        // Without type information count is 0, and then no text gets through.
        if (ordinal < 0 || ordinal >= count)
            throw EConvertError("'" + text + "' is no value of " + (prop.Type ? prop.Type->Name : prop.Name)
                                + " for " + prop.Name);
        value.Ordinal = ordinal;
        return true;
    }
    case TTypeKind::tkFloat:
        value.Float = vezStrToFloat(text);
        return true;
    case TTypeKind::tkString:
    case TTypeKind::tkWString:
        // The text goes into the field for the setter AssignProp will pick. Both places must test
        // the narrow setter first, or the wrong field is read.
        if (prop.SetStr)
            value.Text = text;
        else if (prop.SetWideStr)
            value.Wide = Utf8ToUtf16(text);
        return true;
    case TTypeKind::tkVariant:
        value.Text = text;
        return true;
    case TTypeKind::tkInteger:
        value.Ordinal = ClampedInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        return true;
    case TTypeKind::tkChar:
        value.Ordinal = ClampedInteger(text, 0, 0xFF);
        return true;
    case TTypeKind::tkWChar:
        value.Ordinal = ClampedInteger(text, 0, 0xFFFF);
        return true;
    case TTypeKind::tkSet: {
        // Bits beyond the set's members are dropped: 5 members give the mask 31, and 37 becomes 5.
        // An unknown element type counts as 32 members. The lower bound is negative so that a full
        // set written as a signed number is taken too: -1 becomes 0xFFFFFFFF.
        const size_t members = prop.Type && prop.Type->ElementType ? prop.Type->ElementType->Names.size() : 32;
        const int64_t mask = members >= 32 ? 0xFFFFFFFFll : ((int64_t { 1 } << members) - 1);
        value.Ordinal = ClampedInteger(text, std::numeric_limits<int32_t>::min(), 0xFFFFFFFFll) & mask;
        return true;
    }
    default:
        return false;
    }
}

// The second half of ConvertProp, kept apart so that a plan can convert a value once and set it on
// many objects. A kind added to one of the two must be added to the other, with the same field of
// TPropValue.
void AssignProp(TObject* object, const TPropInfo& prop, const TPropValue& value)
{
    switch (prop.Kind) {
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkSet:
        prop.SetOrd(object, value.Ordinal);
        return;
    case TTypeKind::tkFloat:
        prop.SetFloat(object, value.Float);
        return;
    case TTypeKind::tkString:
    case TTypeKind::tkWString:
        if (prop.SetStr)
            prop.SetStr(object, value.Text);
        else if (prop.SetWideStr)
            prop.SetWideStr(object, value.Wide);
        return;
    case TTypeKind::tkVariant:
        prop.SetVariant(object, TVariant(value.Text));
        return;
    default:
        return;
    }
}

// What containment allows: a refusal message, or empty.
std::string Named(const TObject* object, const std::string& name)
{
    return name.empty() ? ClassNameOf(object) : ClassNameOf(object) + " " + name;
}

// The child's kind decides first, then the parent's. The name is passed in because the child has
// just been created and its attributes, its name among them, are not read yet. Kinds without a
// rule of their own fall through to the general test at the end.
std::string ContainmentError(const TvezComponent& parent, const TvezComponent& child, const std::string& name)
{
    const TvezTreeKind p = parent.GetTreeKind();
    const TvezTreeKind c = child.GetTreeKind();
    const std::string what = Named(&child, name);
    const std::string where = " cannot stand in " + Named(&parent, parent.GetName());
    switch (c) {
    case TvezTreeKind::tkReport:
        return what + where + ": a report is only the root";
    case TvezTreeKind::tkReportPage:
    case TvezTreeKind::tkDialogPage:
    case TvezTreeKind::tkDataPage:
        return p == TvezTreeKind::tkReport ? std::string() : what + where + ": a page belongs to the report";
    case TvezTreeKind::tkBand:
        return p == TvezTreeKind::tkReportPage ? std::string() : what + where + ": a band belongs to a report page";
    case TvezTreeKind::tkDialogComponent:
        // Older templates keep dialog components beside the pages.
        if (p == TvezTreeKind::tkReport)
            return {};
        break;
    default:
        break;
    }
    if (vezIsPageKind(p) || p == TvezTreeKind::tkBand || p == TvezTreeKind::tkDialogControl
        || (parent.GetObjectStyle() & csContainer))
        return {};
    return what + where + ": only pages, bands, dialog controls and containers hold objects";
}

}

std::string vezTemplateFloat(Extended value)
{
    // Fifteen significant digits, the shortest that say them, as "%.15g"
    // writes them: that is FloatToStr's text with a point, as long as it
    // needs no exponent, and the library writes it without the C library's
    // formatter (every band and object written to a page asks).
    const double number = static_cast<double>(value);
    // Takes in negative zero too, which to_chars would write as "-0".
    if (number == 0)
        return "0";
    if (std::isfinite(number)) {
        std::array<char, 32> buffer {};
        const auto [end, error]
            = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, std::chars_format::general, 15);
        // An exponent appears from 1e15 upwards and below 0.0001; such numbers, like infinities
        // and NaN, go to FloatToStr. Fifteen digits also round off binary noise: 0.1 + 0.2 comes
        // out as "0.3".
        if (error == std::errc() && std::find(buffer.data(), end, 'e') == end)
            return std::string(buffer.data(), end);
    }
    std::string text = FloatToStr(number, 15);
    // FloatToStr follows the current format settings, while a template's text must not depend on
    // them, so their separator is replaced by a point.
    const std::string& separator = FormatSettings().DecimalSeparator;
    if (separator != "." && !separator.empty())
        if (size_t at = text.find(separator); at != std::string::npos)
            text.replace(at, separator.size(), ".");
    return text;
}

TvezXMLSerializer::TvezXMLSerializer(TStream* stream)
    : FSourceStream(stream)
{
    // Sorted and without duplicates: a message raised by many objects is kept once, and the list
    // runs by text, not in the order things happened.
    FErrorList.SetSorted(true);
    FErrorList.SetDuplicates(TDuplicates::dupIgnore);
}

TvezXMLSerializer::~TvezXMLSerializer() = default;

// ----- writing -------------------------------------------------------------

std::string TvezXMLSerializer::ObjToXML(TObject* object, const std::string& prefix, TObject* ancestor)
{
    if (!object)
        return {};
    auto* component = ObjectCast<TvezComponent*>(object);
    // The earlier state is remembered, not assumed to be false, as the component may already be
    // marked as writing. The scope guard puts it back on an exception too.
    bool wasWriting = component && component->GetIsWriting();
    if (component) {
        component->SetIsWriting(true);
        // The lookup goes by name and is asked only when the caller gave no ancestor. Sub-objects
        // get theirs from PropToXML.
        if (!ancestor && FAncestorLookup)
            ancestor = FAncestorLookup(component->GetName());
    }
    TScopeExit restore([&] {
        if (component)
            component->SetIsWriting(wasWriting);
    });
    std::string result;
    const bool isComponent = ObjectCast<TComponent*>(object) != nullptr;
    for (const TPropInfo* prop : GetPropList(object)) {
        // WriteElement writes the name itself and leaves it out for the top object, so a
        // component's name must not appear here as well.
        if (isComponent && SameText(prop->Name, "Name"))
            continue;
        if (!IsStoredProp(object, *prop))
            continue;
        // The ancestor may be of another class. It is passed on only for properties its class has,
        // since PropToXML calls the getter on it without asking.
        TObject* propAncestor = ancestor && prop->Owner.IsInstance(ancestor) ? ancestor : nullptr;
        result += PropToXML(object, *prop, prefix, propAncestor);
    }
    if (component && component->HasMemoText()) {
        // The final line break comes off both texts before they are compared, so a difference
        // there alone does not count. Memo text is encoded as UTF-8 and the string properties as
        // Cp1251; SetAttribute decodes by the same split, and the two must change together.
        std::u16string text = WithoutFinalLineBreak(component->GetMemoText());
        auto* memoAncestor = ObjectCast<TvezComponent*>(ancestor);
        if (!(memoAncestor && memoAncestor->HasMemoText() && WithoutFinalLineBreak(memoAncestor->GetMemoText()) == text))
            result += Attribute(prefix, "Text", vezTextToAttr(Utf16ToUtf8(text), TvezXMLCodePage::Utf8));
    }
    std::string data = DefinedProps(object);
    if (!data.empty()) {
        bool same = false;
        // Data of the same class is compared by checksum. An ancestor of another class is not
        // compared at all, and the data is written.
        if (ancestor && ClassNameOf(ancestor) == ClassNameOf(object))
            same = vezCRC32(DefinedProps(ancestor)) == vezCRC32(data);
        if (!same) {
            TMemoryStream bytes;
            bytes.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
            result += Attribute(prefix, "PropData", vezStreamToString(bytes));
        }
    }
    return result;
}

std::string TvezXMLSerializer::DefinedProps(TObject* object)
{
    auto* persistent = ObjectCast<TPersistent*>(object);
    if (!persistent)
        return {};
    TMemoryStream stream;
    {
        // The block destroys the writer before the bytes are taken, so nothing it might still hold
        // back is missing from them.
        TWriter writer(stream);
        writer.WriteProperties(*persistent);
    }
    return stream.Bytes();
}

// Gives one attribute, several for a sub-object, or an empty text when the value need not be
// written. FWriteDefaults turns off the comparisons for plain values, but not those for references
// and lists.
std::string TvezXMLSerializer::PropToXML(TObject* object, const TPropInfo& prop, const std::string& prefix,
                                         TObject* ancestor)
{
    const TTypeInfo* type = prop.Type;
    switch (prop.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
    case TTypeKind::tkWChar: {
        if (!prop.GetOrd)
            return {};
        int64_t value = prop.GetOrd(object);
        // With an ancestor, its value is the measure and not the default: default 0, ancestor 3
        // and value 0 write the 0, because leaving it out would stand for 3. With neither to
        // compare to, the value is written.
        std::optional<int64_t> compare = ancestor ? std::optional<int64_t>(prop.GetOrd(ancestor)) : prop.Default;
        if (!FWriteDefaults && compare && *compare == value)
            return {};
        if (prop.Kind == TTypeKind::tkEnumeration && type)
            return Attribute(prefix, prop.Name, GetEnumName(*type, value));
        return Attribute(prefix, prop.Name, std::to_string(value));
    }
    case TTypeKind::tkFloat: {
        if (!prop.GetFloat)
            return {};
        Extended value = prop.GetFloat(object);
        if (!FWriteDefaults && ancestor && std::fabs(value - prop.GetFloat(ancestor)) < kAncestorFloatDelta)
            return {};
        return Attribute(prefix, prop.Name, vezTemplateFloat(value));
    }
    case TTypeKind::tkString:
    case TTypeKind::tkWString: {
        std::string value;
        // Stays empty without an ancestor, so an empty string then equals it and is left out.
        std::string compare;
        if (prop.GetStr) {
            value = prop.GetStr(object);
            if (ancestor)
                compare = prop.GetStr(ancestor);
        } else if (prop.GetWideStr) {
            value = Utf16ToUtf8(prop.GetWideStr(object));
            if (ancestor)
                compare = Utf16ToUtf8(prop.GetWideStr(ancestor));
        }
        if (!FWriteDefaults && value == compare)
            return {};
        return Attribute(prefix, prop.Name, vezTextToAttr(value, TvezXMLCodePage::Cp1251));
    }
    case TTypeKind::tkVariant: {
        if (!prop.GetVariant)
            return {};
        std::string value = VarToStr(prop.GetVariant(object));
        if (!FWriteDefaults && ancestor && VarToStr(prop.GetVariant(ancestor)) == value)
            return {};
        return Attribute(prefix, prop.Name, vezTextToAttr(value, TvezXMLCodePage::Cp1251));
    }
    case TTypeKind::tkClass: {
        if (!prop.GetObject)
            return {};
        TObject* value = prop.GetObject(object);
        if (IsComponentReference(prop)) {
            auto* reference = ObjectCast<TComponent*>(value);
            if (ancestor) {
                auto* other = ObjectCast<TComponent*>(prop.GetObject(ancestor));
                if (!reference && !other)
                    return {};
                if (reference && other && SameText(reference->GetName(), other->GetName()))
                    return {};
                // Leaving the attribute out would mean the ancestor's reference stands, so a
                // cleared one is spelled out. FixupReferences turns "nil" back into a null
                // pointer.
                if (!reference)
                    return Attribute(prefix, prop.Name, "nil");
            }
            if (!reference)
                return {};
            // The name is made against FOwnerComponent, and FixupReferences searches from
            // FOwnerComponent too, so writer and reader need matching roots.
            return Attribute(prefix, prop.Name,
                             vezTextToAttr(vezGetFullName(FOwnerComponent, reference), TvezXMLCodePage::Cp1251));
        }
        if (!value)
            return {};
        TObject* subAncestor = ancestor ? prop.GetObject(ancestor) : nullptr;
        if (auto* list = ObjectCast<TStrings*>(value)) {
            std::string text = WithoutFinalLineBreak(list->GetText());
            if (auto* other = ObjectCast<TStrings*>(subAncestor); other && WithoutFinalLineBreak(other->GetText()) == text)
                return {};
            return Attribute(prefix, prop.Name + ".Text", vezTextToAttr(text, TvezXMLCodePage::Cp1251));
        }
        // Wide lists write nothing, though SetAttribute takes one when the text has it. Returning
        // here also keeps them from being walked as an ordinary sub-object.
        if (ObjectCast<TWideStrings*>(value))
            return {};
        // The prefix grows with each level: property Size of sub-object Font comes out as
        // Font.Size, and SetAttribute follows the same dots back.
        return ObjToXML(value, prefix + prop.Name + ".", subAncestor);
    }
    default:
        return {};
    }
}

void TvezXMLSerializer::WriteElement(TvezComponent* component, TvezXMLItem& element, bool top, bool saveChildren,
                                     int depth)
{
    // Depth counts from 0 at the top object. ReadElement applies the same limit, so a tree that
    // passes here is not too deep to be read.
    if (depth > vezMaxTemplateDepth)
        throw EvezTreeError("Objects nest deeper than " + std::to_string(vezMaxTemplateDepth) + " levels");
    // An "inherited" element does not tell its class, so on reading, the object must already be
    // there to be found by name.
    element.SetName(component->GetIsAncestor() ? std::string("inherited") : ClassNameOf(component));
    std::string attributes;
    if (!top)
        attributes = "Name=\"" + vezTextToAttr(component->GetName(), TvezXMLCodePage::Cp1251) + '"';
    attributes += ObjToXML(component);
    // ObjToXML's text starts with a blank, which is in front here only when no Name precedes it,
    // that is for the top object.
    if (!attributes.empty() && attributes.front() == ' ')
        attributes.erase(0, 1);
    element.SetText(attributes);
    if (!saveChildren)
        return;
    // saveChildren counts for the top object alone; objects below it are written with all their
    // children.
    for (TvezComponent* child : component->GetObjects())
        WriteElement(child, *element.Add(), false, true, depth + 1);
}

void TvezXMLSerializer::WriteRootComponent(TvezComponent* component, bool saveChildren, TvezXMLItem* element)
{
    // An owner chosen earlier is kept. One must be set before anything is written, since reference
    // names are made against it.
    if (!FOwnerComponent)
        FOwnerComponent = component;
    if (element) {
        WriteElement(component, *element, true, saveChildren, 0);
        return;
    }
    if (!FSourceStream)
        throw EInvalidOperation("The serializer has no stream to write to");
    TvezXMLDocument document;
    document.SetIndentOutput(true);
    WriteElement(component, *document.GetRoot(), true, saveChildren, 0);
    document.SaveToStream(*FSourceStream);
}

std::string TvezXMLSerializer::WriteComponentStr(TvezComponent* component)
{
    // Gives the class name followed by attributes, each led by a blank, which is the form
    // ReadComponentStr takes. The object's name and its children are not in it.
    return ClassNameOf(component) + ObjToXML(component);
}

void TvezXMLSerializer::WriteComponent(TvezComponent* component)
{
    if (!FSourceStream)
        throw EInvalidOperation("The serializer has no stream to write to");
    std::string text = "<" + WriteComponentStr(component) + "/>";
    FSourceStream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// ----- reading -------------------------------------------------------------

void TvezXMLSerializer::XMLToObj(std::string_view text, TObject* object)
{
    size_t i = 0;
    std::string name;
    std::string_view raw;
    // Each attribute is tried by itself, so one bad value costs only that attribute. A malformed
    // piece ends the loop; what was set before it stays set.
    while (NextAttribute(text, i, name, raw) == TAttrRead::arFound) {
        try {
            SetAttribute(object, name, raw);
        } catch (const Exception& e) {
            AddError(e.Message());
        }
    }
}

// Returns true when the attribute is dealt with and SetAttribute must look no further. The letters
// are matched in lower case only, and only on report components; anything else goes the ordinary
// way. PlanAttribute repeats these cases and must be kept in step.
bool TvezXMLSerializer::SetShortForm(TObject* object, const std::string& name, std::string_view raw)
{
    if (name.size() != 1)
        return false;
    auto* component = ObjectCast<TvezComponent*>(object);
    if (!component)
        return false;
    switch (name[0]) {
    case 'l':
        component->SetLeft(vezStrToFloat(vezAttrToText(raw, TvezXMLCodePage::Cp1251)));
        return true;
    case 't':
        component->SetTop(vezStrToFloat(vezAttrToText(raw, TvezXMLCodePage::Cp1251)));
        return true;
    case 'w':
        component->SetWidth(vezStrToFloat(vezAttrToText(raw, TvezXMLCodePage::Cp1251)));
        return true;
    case 'h':
        component->SetHeight(vezStrToFloat(vezAttrToText(raw, TvezXMLCodePage::Cp1251)));
        return true;
    case 'u':
        // On an object without memo text the value is dropped, and true still keeps the letter
        // from being looked up as a property. u and x differ just in the code page they are
        // decoded with.
        if (component->HasMemoText())
            component->SetMemoText(Utf8ToUtf16(vezAttrToText(raw, TvezXMLCodePage::Utf8)));
        return true;
    case 'x':
        if (component->HasMemoText())
            component->SetMemoText(Utf8ToUtf16(vezAttrToText(raw, TvezXMLCodePage::Cp1251)));
        return true;
    default:
        return false;
    }
}

void TvezXMLSerializer::SetAttribute(TObject* object, const std::string& name, std::string_view raw)
{
    if (SetShortForm(object, name, raw))
        return;
    TObject* current = object;
    std::string last = name;
    size_t start = 0;
    // Walks all parts of a dotted name but the last: for Font.Size, Font is fetched as an object
    // and start moves to 5, leaving Size. References are not followed, as that would change some
    // other object. An unknown part or a null sub-object drops the attribute without an error.
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', start)) {
        const TPropInfo* prop = GetPropInfo(current, name.substr(start, dot - start));
        if (!prop || prop->Kind != TTypeKind::tkClass || IsComponentReference(*prop) || !prop->GetObject)
            return;
        current = prop->GetObject(current);
        if (!current)
            return;
        start = dot + 1;
    }
    last = name.substr(start);
    // Lists come first, then a component's memo text. An object that is none of these falls
    // through, so an ordinary property called Text can still be set.
    if (SameText(last, "Text")) {
        if (auto* list = ObjectCast<TStrings*>(current)) {
            list->SetText(vezAttrToText(raw, TvezXMLCodePage::Cp1251));
            return;
        }
        if (auto* wide = ObjectCast<TWideStrings*>(current)) {
            wide->SetTextStr(Utf8ToUtf16(vezAttrToText(raw, TvezXMLCodePage::Cp1251)));
            return;
        }
        if (auto* component = ObjectCast<TvezComponent*>(current); component && component->HasMemoText()) {
            component->SetMemoText(Utf8ToUtf16(vezAttrToText(raw, TvezXMLCodePage::Utf8)));
            return;
        }
    }
    if (SameText(last, "PropData")) {
        ReadPropData(current, raw);
        return;
    }
    // A report keeps the name it has, whatever the text says.
    if (SameText(last, "Name") && ObjectCast<TvezReportLink*>(current))
        return;
    const TPropInfo* prop = GetPropInfo(current, last);
    // Unknown and read-only properties are passed over without an error, so text with attributes
    // this class lacks can still be read.
    if (!prop || prop->IsReadOnly())
        return;
    SetProp(current, *prop, raw);
}

void TvezXMLSerializer::SetProp(TObject* object, const TPropInfo& prop, std::string_view raw)
{
    const std::string text = vezAttrToText(raw, TvezXMLCodePage::Cp1251);
    if (prop.Kind == TTypeKind::tkClass) {
        // The object meant may stand later in the text, so only its name is noted for now. Other
        // class properties are not set as a whole; their parts arrive under dotted names.
        if (IsComponentReference(prop))
            AddFixup(object, &prop, text);
        return;
    }
    TPropValue value;
    if (ConvertProp(prop, text, value))
        AssignProp(object, prop, value);
}

void TvezXMLSerializer::ReadPropData(TObject* object, std::string_view raw)
{
    auto* persistent = ObjectCast<TPersistent*>(object);
    if (!persistent)
        return;
    TMemoryStream bytes;
    try {
        vezStringToStream(vezAttrToText(raw, TvezXMLCodePage::Cp1251), bytes);
    } catch (const EConvertError& e) {
        // The class name is put in front so that the error list tells whose data was bad.
        throw EConvertError("PropData of " + ClassNameOf(object) + ": " + e.Message());
    }
    // Writing left the position behind the bytes; the reader has to start at the first one.
    bytes.SetPosition(0);
    TReader reader(bytes);
    reader.ReadProperties(*persistent);
}

// Keeps bare pointers, so the object and the property information must stay alive until
// FixupReferences or ClearFixups has run.
void TvezXMLSerializer::AddFixup(TObject* object, const TPropInfo* prop, std::string name)
{
    FFixups.push_back({ object, prop, std::move(name) });
}

void TvezXMLSerializer::FixupReferences()
{
    // The list is taken over before the loop. A setter that leads to another AddFixup then adds to
    // the emptied member and not to the vector being walked; such an entry waits for the next
    // call.
    std::vector<TFixupItem> fixups = std::move(FFixups);
    FFixups.clear();
    for (const TFixupItem& fixup : fixups) {
        try {
            if (SameText(fixup.Name, "nil")) {
                fixup.Prop->SetObject(fixup.Object, nullptr);
                continue;
            }
            TComponent* target = nullptr;
            // The owner's own search comes first, then the owner itself by name, and last
            // vezFindComponent, which also serves an owner that is no report component.
            if (auto* owner = ObjectCast<TvezComponent*>(FOwnerComponent)) {
                target = owner->FindObject(fixup.Name);
                if (!target && SameText(owner->GetName(), fixup.Name))
                    target = owner;
            }
            if (!target)
                target = vezFindComponent(FOwnerComponent, fixup.Name);
            // A name that is not found leaves the reference as it was, without an error.
            if (!target)
                continue;
            // The setter takes a plain object pointer, so the class is checked here; an object of
            // another class is reported and not set. Without a known class the check is skipped.
            const TClassRef expected = fixup.Prop->Type ? fixup.Prop->Type->ClassType : TClassRef();
            if (!expected.IsNull() && !expected.IsInstance(target)) {
                AddError(fixup.Prop->Name + " of " + ClassNameOf(fixup.Object) + " cannot refer to "
                         + ClassNameOf(target) + " " + fixup.Name);
                continue;
            }
            fixup.Prop->SetObject(fixup.Object, target);
        } catch (const Exception& e) {
            AddError(e.Message());
        }
    }
}

// Gives the object for an element below the top one, or null when the element is to be skipped. An
// owned object of the same name under the same parent is reused; otherwise one is created. parent
// must not be null, since containment is checked against it.
TvezComponent* TvezXMLSerializer::ElementComponent(TvezXMLItem& element, TvezComponent* parent)
{
    const bool inherited = SameText(element.GetName(), "inherited");
    // The name is needed before the attributes are applied: it decides between reuse and creation,
    // and it goes into the refusal message. A missing or unclosed value counts as no name.
    const std::string name = vezAttrToText(
        [&] {
            // The Name attribute's raw value.
            const std::string_view text = element.GetText();
            size_t at = vezFindAttr(text, "Name");
            if (at == std::string::npos)
                return std::string_view();
            size_t open = text.find('"', at);
            size_t close = open == std::string::npos ? open : text.find('"', open + 1);
            if (close == std::string::npos)
                return std::string_view();
            return std::string_view(text).substr(open + 1, close - open - 1);
        }(),
        TvezXMLCodePage::Cp1251);
    if (!name.empty())
        if (auto it = FOwned.find(AnsiUpperCase(name)); it != FOwned.end())
            // Only an object already in this place is updated; a name taken
            // elsewhere makes a new object, whose name is then refused.
            if (auto* found = ObjectCast<TvezComponent*>(it->second); found && found->GetParent() == parent)
                return found;
    // With no object of that name in place there is no class to create from, so the element is
    // skipped.
    if (inherited)
        return nullptr;
    TClassRef classRef = FindElementClass(element.GetName());
    auto* created = ObjectCast<TvezComponent*>(classRef.Create(nullptr));
    if (!created) {
        AddError(element.GetName() + " is no report object");
        return nullptr;
    }
    // The object was created without an owner, so until it is released at the end the guard
    // deletes it on a refusal.
    std::unique_ptr<TvezComponent> guard(created);
    if (std::string refusal = ContainmentError(*parent, *created, name); !refusal.empty()) {
        AddError(refusal);
        return nullptr;
    }
    // The report becomes the owner only once containment is accepted, so a refused object does not
    // turn up among the report's components.
    if (TvezReportLink* report = parent->GetReport())
        report->InsertComponent(created);
    created->SetParent(parent);
    return guard.release();
}

// Reads an element and then its children, depth first. top is given for the outermost element and
// used as it is; lower levels pass null and get their object from ElementComponent. An element
// that cannot be used is dropped with everything under it, while its siblings are still read.
void TvezXMLSerializer::ReadElement(TvezXMLItem& element, TvezComponent* parent, TvezComponent* top, int depth,
                                    std::vector<TvezComponent*>& read)
{
    if (depth > vezMaxTemplateDepth) {
        AddError("Objects nest deeper than " + std::to_string(vezMaxTemplateDepth) + " levels");
        return;
    }
    const bool inherited = SameText(element.GetName(), "inherited");
    if (!inherited && FindClass(element.GetName()).IsNull()) {
        AddError(vezResources().Get("xrCantFindClass") + " " + element.GetName());
        return;
    }
    TvezComponent* component = top;
    if (!component) {
        component = ElementComponent(element, parent);
        if (!component)
            return;
    }
    component->SetIsLoading(true);
    // Listed before its attributes and children are read, so the list runs parent before child and
    // holds each object whose loading flag was set here.
    read.push_back(component);
    XMLToObj(element.GetText(), component);
    for (int i = 0; i < element.GetCount(); ++i)
        ReadElement(*element.GetItems(i), component, nullptr, depth + 1, read);
}

// References are set first, while all objects are still marked as loading, so Loaded finds them in
// place. Flags are then cleared one object at a time in reading order: when a parent's Loaded
// runs, its newly read children still count as loading. Loaded is not called here for a report.
void TvezXMLSerializer::Finish(const std::vector<TvezComponent*>& read)
{
    FixupReferences();
    for (TvezComponent* component : read) {
        component->SetIsLoading(false);
        if (!ObjectCast<TvezReportLink*>(component))
            component->Loaded();
    }
}

void TvezXMLSerializer::CollectOwned()
{
    // Needs the owner to be set. The map is filled once before the elements are read, so objects
    // the read creates are not in it: a second element of the same name does not match the first.
    FOwned.clear();
    for (int i = 0; i < FOwnerComponent->GetComponentCount(); ++i) {
        TComponent* owned = FOwnerComponent->GetComponent(i);
        if (!owned->GetName().empty())
            FOwned.emplace(AnsiUpperCase(owned->GetName()), owned);
    }
}

void TvezXMLSerializer::ReadRootComponent(TvezComponent* component, TvezXMLItem* element)
{
    if (!FOwnerComponent)
        FOwnerComponent = component;
    // Stands outside the block because element will point into it and is used until the end.
    TvezXMLDocument document;
    if (!element) {
        if (!FSourceStream)
            throw EInvalidOperation("The serializer has no stream to read from");
        document.LoadFromStream(*FSourceStream);
        element = document.GetRoot();
    }
    CollectOwned();
    std::vector<TvezComponent*> read;
    ReadElement(*element, nullptr, component, 0, read);
    // The map serves only to match elements and holds bare pointers, so it is emptied before
    // Finish runs the objects' own code.
    FOwned.clear();
    Finish(read);
}

// Raises where ElementComponent only notes an error, so callers that read a single object get
// either a component or an exception.
TvezComponent* TvezXMLSerializer::NewComponent(TComponent* owner, const std::string& className)
{
    TClassRef classRef = FindElementClass(className);
    if (classRef.IsNull())
        throw EClassNotFound("Class " + className + " not found");
    auto* component = ObjectCast<TvezComponent*>(classRef.Create(owner));
    if (!component)
        throw EClassNotFound("Class " + className + " is no report object");
    return component;
}

TvezComponent* TvezXMLSerializer::ReadComponentStr(TComponent* owner, const std::string& text, bool skipFixups)
{
    std::string_view trimmed(text);
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\r' || trimmed.back() == '\n'))
        trimmed.remove_suffix(1);
    size_t first = trimmed.find_first_not_of(" \r\n");
    // Blank text gives null and no exception; callers have to expect that.
    if (first == std::string_view::npos)
        return nullptr;
    trimmed.remove_prefix(first);
    size_t blank = trimmed.find(' ');
    // Without a blank, substr takes the whole text as the class name, and no attributes are read
    // below.
    TvezComponent* component = NewComponent(owner, std::string(trimmed.substr(0, blank)));
    if (!FOwnerComponent)
        FOwnerComponent = owner;
    component->SetIsLoading(true);
    // Runs on return and on an exception alike. References come before Loaded, as in Finish; with
    // skipFixups the noted names are thrown away and the references keep the values they have.
    TScopeExit finish([&] {
        if (skipFixups)
            ClearFixups();
        else
            FixupReferences();
        component->SetIsLoading(false);
        if (!ObjectCast<TvezReportLink*>(component))
            component->Loaded();
    });
    if (blank != std::string_view::npos)
        XMLToObj(trimmed.substr(blank + 1), component);
    return component;
}

// ----- attribute plans -------------------------------------------------------

struct TvezAttributePlan::TStep {
    // skText is the starting kind and the fallback: the attribute is parsed afresh for each
    // object. skNothing is one known to have no effect. The others carry a value already converted
    // in Value.
    enum class TKind { skText, skNothing, skLeft, skTop, skWidth, skHeight, skMemoText, skProp };
    TKind Kind { TKind::skText };
    // The attribute as it stands: read as text (skText), and so for an
    // object whose sub-objects turn out of other classes than the plan's.
    std::string Name;
    std::string Raw;
    // skProp: the sub-object properties from the object on, each with the
    // class of the object it gave, and the property set on the last (none:
    // nothing is set).
    std::vector<std::pair<const TPropInfo*, const std::type_info*>> Path;
    // Path and Prop point to property information the plan does not own, which is why IsFor turns
    // a plan down once the published generation has changed.
    const TPropInfo* Prop { nullptr };
    TPropValue Value;
};

// These are defined after TStep because destroying or moving the steps needs the complete type.
TvezAttributePlan::TvezAttributePlan() = default;
TvezAttributePlan::~TvezAttributePlan() = default;
TvezAttributePlan::TvezAttributePlan(TvezAttributePlan&&) noexcept = default;
TvezAttributePlan& TvezAttributePlan::operator=(TvezAttributePlan&&) noexcept = default;

bool TvezAttributePlan::IsFor(const std::string& text) const
{
    // Generation 0 matches nothing and so stands for a plan not made yet. The text must match
    // exactly, and is compared last, after the cheap tests.
    return FGeneration != 0 && FGeneration == PublishedGeneration() && FText == text;
}

void TvezXMLSerializer::PlanAttribute(TvezAttributePlan& plan, TObject* object, const std::string& name,
                                      std::string_view raw)
{
    using TKind = TvezAttributePlan::TStep::TKind;
    // The step starts as skText with name and raw value filled in, so each early return below
    // leaves one that can be followed. It refers into FSteps, so no other step may be added while
    // it is in use.
    TvezAttributePlan::TStep& step = plan.FSteps.emplace_back();
    step.Name = name;
    step.Raw = raw;
    // Worked out as SetAttribute goes; whatever is not the common case, or
    // raises, stays text and is read as such every time.
    try {
        auto* component = ObjectCast<TvezComponent*>(object);
        if (name.size() == 1 && component) {
            switch (name[0]) {
            case 'l':
            case 't':
            case 'w':
            case 'h':
                step.Value.Float = vezStrToFloat(vezAttrToText(raw, TvezXMLCodePage::Cp1251));
                step.Kind = name[0] == 'l' ? TKind::skLeft
                    : name[0] == 't'       ? TKind::skTop
                    : name[0] == 'w'       ? TKind::skWidth
                                           : TKind::skHeight;
                return;
            case 'u':
            case 'x':
                // SetShortForm drops the value for such an object; the step records that outcome.
                if (!component->HasMemoText()) {
                    step.Kind = TKind::skNothing;
                    return;
                }
                step.Value.Wide = Utf8ToUtf16(
                    vezAttrToText(raw, name[0] == 'u' ? TvezXMLCodePage::Utf8 : TvezXMLCodePage::Cp1251));
                step.Kind = TKind::skMemoText;
                return;
            default:
                break;
            }
        }
        TObject* current = object;
        size_t start = 0;
        for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', start)) {
            const TPropInfo* prop = GetPropInfo(current, name.substr(start, dot - start));
            if (!prop || prop->Kind != TTypeKind::tkClass || IsComponentReference(*prop) || !prop->GetObject)
                return;
            current = prop->GetObject(current);
            if (!current)
                return;
            // The exact class is kept with each sub-object, because Prop is looked up for that
            // class and must not be used on another.
            step.Path.emplace_back(prop, &typeid(*current));
            start = dot + 1;
        }
        const std::string last = name.substr(start);
        if (SameText(last, "Text")) {
            // Only memo text on the object itself is planned. The list tests mirror SetAttribute,
            // where lists come before memo text. Text of a sub-object stays skText.
            if (step.Path.empty() && component && !ObjectCast<TStrings*>(object)
                && !ObjectCast<TWideStrings*>(object) && component->HasMemoText()) {
                step.Value.Wide = Utf8ToUtf16(vezAttrToText(raw, TvezXMLCodePage::Utf8));
                step.Kind = TKind::skMemoText;
            }
            return;
        }
        if (SameText(last, "PropData") || SameText(last, "Name"))
            return;
        const TPropInfo* prop = GetPropInfo(current, last);
        if (prop && !prop->IsReadOnly()) {
            // A reference must go through AddFixup for each object anew, so it stays text.
            if (prop->Kind == TTypeKind::tkClass)
                return;
            if (ConvertProp(*prop, vezAttrToText(raw, TvezXMLCodePage::Cp1251), step.Value))
                step.Prop = prop;
        }
        // Reached without Prop when the property is unknown, read-only or of a kind ConvertProp
        // does not take. The step then does nothing, as SetAttribute would.
        step.Kind = TKind::skProp;
    } catch (const Exception&) {
        // As text, the bad value raises again when the step is followed, and the error is noted
        // there. The path may be half built, so it goes.
        step.Kind = TKind::skText;
        step.Path.clear();
    }
}

void TvezXMLSerializer::FollowStep(const TvezAttributePlan::TStep& step, TvezComponent* object)
{
    using TKind = TvezAttributePlan::TStep::TKind;
    switch (step.Kind) {
    case TKind::skText:
        SetAttribute(object, step.Name, step.Raw);
        return;
    case TKind::skNothing:
        return;
    case TKind::skLeft:
        object->SetLeft(step.Value.Float);
        return;
    case TKind::skTop:
        object->SetTop(step.Value.Float);
        return;
    case TKind::skWidth:
        object->SetWidth(step.Value.Float);
        return;
    case TKind::skHeight:
        object->SetHeight(step.Value.Float);
        return;
    case TKind::skMemoText:
        object->SetMemoText(step.Value.Wide);
        return;
    case TKind::skProp: {
        TObject* current = object;
        // The path is walked on this object, whose sub-objects may be null or of other classes
        // than on the object planned from. At the first difference nothing has been set yet, so
        // the whole attribute is read as text.
        for (const auto& [prop, type] : step.Path) {
            current = prop->GetObject(current);
            if (!current || typeid(*current) != *type) {
                SetAttribute(object, step.Name, step.Raw);
                return;
            }
        }
        if (step.Prop)
            AssignProp(current, *step.Prop, step.Value);
        return;
    }
    }
}

void TvezXMLSerializer::MakePlan(TvezAttributePlan& plan, const std::string& stem, TvezComponent* object)
{
    // Each step is worked out on the object as the steps before it left
    // it, and then taken. A plan is only used once made whole.
    plan.FSteps.clear();
    if (const size_t blank = stem.find(' '); blank != std::string::npos) {
        const std::string_view attributes = std::string_view(stem).substr(blank + 1);
        size_t i = 0;
        std::string name;
        std::string_view raw;
        while (NextAttribute(attributes, i, name, raw) == TAttrRead::arFound) {
            PlanAttribute(plan, object, name, raw);
            try {
                // Taken before the next attribute is planned, because setting one property may
                // change which sub-objects the next one finds.
                FollowStep(plan.FSteps.back(), object);
            } catch (const Exception& e) {
                AddError(e.Message());
            }
        }
    }
    // Set last: while it is null, ReadComponentStr makes the plan anew, so one broken off halfway
    // is not followed.
    plan.FType = &typeid(*object);
}

// Gives the errors reading the text would give: a failing step is noted and the next one is still
// taken.
void TvezXMLSerializer::FollowPlan(const TvezAttributePlan& plan, TvezComponent* object)
{
    for (const TvezAttributePlan::TStep& step : plan.FSteps) {
        try {
            FollowStep(step, object);
        } catch (const Exception& e) {
            AddError(e.Message());
        }
    }
}

// Reads stem and text as if they were one text, with the stem's attributes converted once and kept
// in plan. Callers pass the same plan again; it is rebuilt whenever the stem or the published
// generation changes.
TvezComponent* TvezXMLSerializer::ReadComponentStr(TComponent* owner, const std::string& stem, std::string_view text,
                                                   TvezAttributePlan& plan)
{
    if (!plan.IsFor(stem)) {
        plan = TvezAttributePlan();
        plan.FText = stem;
        plan.FGeneration = PublishedGeneration();
        // Read apart, the stem's attributes must be the ones read together
        // with the text: they start right after the class name and end
        // whole, and the class name is not shortened by a trim.
        const size_t blank = stem.find(' ');
        const std::string_view className = std::string_view(stem).substr(0, blank);
        plan.FClassName = std::string(className);
        bool usable = !className.empty() && className.find_first_of("\t\r\n") == std::string_view::npos;
        if (usable && blank != std::string::npos) {
            const std::string_view attributes = std::string_view(stem).substr(blank + 1);
            size_t i = 0;
            std::string name;
            std::string_view raw;
            TAttrRead read;
            // A dry run over the stem. One ending in Top= is unusable: joined with Width="5", the
            // next quotes belong to Top, which gets 5, while read apart Top would be lost.
            while ((read = NextAttribute(attributes, i, name, raw)) == TAttrRead::arFound) { }
            usable = read == TAttrRead::arEnd;
        }
        plan.FUsable = usable;
    }
    if (!plan.FUsable)
        return ReadComponentStr(owner, stem + " " + std::string(text));

    TvezComponent* component = NewComponent(owner, plan.FClassName);
    if (!FOwnerComponent)
        FOwnerComponent = owner;
    component->SetIsLoading(true);
    // The guard runs after both the stem's and the text's attributes are set, so references from
    // either are resolved together before Loaded.
    TScopeExit finish([&] {
        FixupReferences();
        component->SetIsLoading(false);
        if (!ObjectCast<TvezReportLink*>(component))
            component->Loaded();
    });
    // The first object is read while its plan is being made. Later ones follow the plan if they
    // are of exactly the same class; for any other class the stem is parsed as text.
    if (!plan.FType)
        MakePlan(plan, stem, component);
    else if (typeid(*component) == *plan.FType)
        FollowPlan(plan, component);
    else if (const size_t blank = stem.find(' '); blank != std::string::npos)
        XMLToObj(std::string_view(stem).substr(blank + 1), component);
    ++plan.FUses;
    // Comes after the stem, so where both name an attribute, the text's value is set last.
    XMLToObj(text, component);
    return component;
}

TvezComponent* TvezXMLSerializer::ReadComponent(TComponent* owner)
{
    if (!FSourceStream)
        throw EInvalidOperation("The serializer has no stream to read from");
    TvezXMLDocument document;
    document.LoadFromStream(*FSourceStream);
    TvezXMLItem* root = document.GetRoot();
    // Only the root element is used; elements below it are not read.
    return ReadComponentStr(owner, root->GetName() + " " + std::string(root->GetText()));
}

// Sets attributes on an object that exists already, without touching loading flags or calling
// Loaded. A given root takes the owner's place while references are looked up, and the earlier
// owner is put back afterwards; with a null root the current owner serves.
void TvezXMLSerializer::ReadPersistentStr(TComponent* root, TObject* object, std::string_view text)
{
    TComponent* saved = FOwnerComponent;
    if (root)
        FOwnerComponent = root;
    XMLToObj(text, object);
    FixupReferences();
    FOwnerComponent = saved;
}
