/*
 * Property editors that turn a stored property value into the text shown for it and turn typed
 * text back into a value. GetValue reads the property through the typed accessors inherited from
 * TvezPropertyEditor, GetValues hands the possible choices one by one to GetStrProc, and SetValue
 * parses the text and stores the result or raises an error before anything is stored. Editors
 * backed by a name table try the name first and fall back on plain integers, so a number the table
 * lacks can still be shown and typed. The special editors become available through
 * vezRegisterStandardEditors, and vezUnregisterStandardEditors must mirror its list.
 */
#include "report/output/export/vez_standard_editors.h"

#include "platform/core/exception.h"
#include "platform/core/float_text.h"
#include "platform/core/format.h"
#include "platform/core/format_settings.h"
#include "platform/core/text_case.h"
#include "platform/core/text_codec.h"
#include "platform/gdi/graphics_objects.h"
#include "platform/gdi/screen_fonts.h"
#include "platform/gui/common_dialogs.h"
#include "report/core/model/vez_component.h"
#include "report/core/registry/design_registries.h"
#include "report/core/text/engine_resources.h"
#include "report/output/export/vez_editor_tables.h"

#include <array>
#include <cstdio>
#include <limits>

namespace {

// The position in the array is the modal result itself: mrNone is 0, mrOk is 1, mrYesToAll is 10.
// Reordering or inserting a name changes what the editor stores.
constexpr std::array<const char*, 11> ModalResultNames { "mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry",
    "mrIgnore", "mrYes", "mrNo", "mrAll", "mrNoToAll", "mrYesToAll" };
// Shown for shortcut 0, offered in the list and recognised when typed, so all three have to use
// this one text.
constexpr const char* NoShortCut = "(None)";
// Characters below this code have no visible glyph and read as "#n".
constexpr int FirstVisibleChar = 33;
// A set value holds the members 0 to 31.
constexpr int SetBits = 32;

// Strips blanks, tabs and line ends from both ends; a text made only of these becomes empty. Once
// a first kept character is found, the search for the last one cannot fail.
std::string TrimmedValue(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Builds the error without throwing it, so the throw stands at the call site and the compiler sees
// that the path ends there.
EConvertError NotAnInteger(const std::string& text)
{
    return EConvertError(FormatChecked(vezResources().Get("prNotInteger"), "'%s' не является целым числом", { text }));
}

// The single character of a text (one Windows-1251 byte); false for
// anything longer or a character the code page lacks.
bool SingleCharCode(const std::string& text, int& code)
{
    // The length is tested after conversion because a letter may take several UTF-8 bytes: "Я" is
    // two bytes in the text but the single byte 223 here. A lone "?" counts only when it was
    // typed, since the conversion also yields it for a character the code page lacks.
    std::string bytes = Utf8ToCp1251(text);
    if (bytes.size() != 1 || (bytes[0] == '?' && text != "?"))
        return false;
    // Going through unsigned char keeps codes from 128 up positive; 223 would otherwise become -33
    // where char is signed.
    code = static_cast<unsigned char>(bytes[0]);
    return true;
}

// The enumeration behind a set property, or null when the property, its type or the element type
// is missing.
const TTypeInfo* ElementTypeOf(const TPropInfo* info)
{
    return info && info->Type ? info->Type->ElementType : nullptr;
}

}

int64_t vezTextToInteger(const std::string& text)
{
    // Only a leading "$" selects the hexadecimal path; everything else, the empty text included,
    // is left to StrToInt and its errors.
    if (text.empty() || text[0] != '$')
        return StrToInt(text);
    // "$" and one to eight hexadecimal digits: the 32 bits of a value.
    constexpr size_t MaxHexDigits = 8;
    // Checked before the loop so that the shifts cannot push digits out of the 32-bit value; a
    // bare "$" is refused here too.
    if (text.size() < 2 || text.size() > 1 + MaxHexDigits)
        throw NotAnInteger(text);
    uint32_t value = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            throw NotAnInteger(text);
        // Each digit moves the earlier ones up by four bits: "$1F" gives 1, then 1 * 16 + 15 = 31.
        value = value << 4 | digit;
    }
    // The 32 bits are read as signed, so "$7FFFFFFF" is 2147483647 while "$FFFFFFFF" is -1.
    return static_cast<int32_t>(value);
}

std::string TvezIntegerProperty::GetValue()
{
    return std::to_string(GetOrdValue());
}

void TvezIntegerProperty::SetValue(const std::string& value)
{
    SetOrdValue(vezTextToInteger(value));
}

std::string TvezFloatProperty::GetValue()
{
    return FloatToStr(static_cast<double>(GetFloatValue()));
}

void TvezFloatProperty::SetValue(const std::string& value)
{
    // Comma and point both become the locale's decimal separator, so "1.5" and "1,5" are read
    // alike whichever one the locale uses. Neither can therefore serve as a thousands separator
    // here.
    std::string text;
    for (char c : value)
        if (c == ',' || c == '.')
            text += FormatSettings().DecimalSeparator;
        else
            text += c;
    SetFloatValue(StrToFloat(TrimmedValue(text)));
}

std::string TvezCharProperty::GetValue()
{
    // Only the low byte is shown. Code 32, the blank, reads as "#32", and code 65 as "A".
    int code = static_cast<int>(GetOrdValue() & 0xFF);
    if (code < FirstVisibleChar)
        return "#" + std::to_string(code);
    return Cp1251ToUtf8(std::string(1, static_cast<char>(code)));
}

void TvezCharProperty::SetValue(const std::string& value)
{
    int code = 0;
    if (value.empty()) {
        // Empty text stores code 0, which GetValue then shows as "#0".
        SetOrdValue(0);
    } else if (SingleCharCode(value, code)) {
        // Tested before the "#" form so that a lone "#" is taken as that character, code 35, and
        // not as a number with its digits missing.
        SetOrdValue(code);
    } else if (value[0] == '#') {
        // The rest goes through vezTextToInteger, so both "#65" and "#$41" store 65.
        int64_t number = vezTextToInteger(value.substr(1));
        if (number < 0 || number > 0xFFFF)
            vezInvalidProperty();
        SetOrdValue(number);
    } else {
        vezInvalidProperty();
    }
}

std::string TvezStringProperty::GetValue()
{
    return GetStrValue();
}

void TvezStringProperty::SetValue(const std::string& value)
{
    SetStrValue(value);
}

TvezPropertyAttributes TvezEnumProperty::GetAttributes()
{
    // The choices come from the type's own name list; paMultiSelect is set by every GetAttributes
    // in these editors except the one for names.
    return vezAttributes({ paValueList, paSortList, paMultiSelect });
}

std::string TvezEnumProperty::GetValue()
{
    const TPropInfo* info = GetPropInfo();
    return info && info->Type ? GetEnumName(*info->Type, GetOrdValue()) : std::string();
}

void TvezEnumProperty::GetValues()
{
    // The inherited method runs before the editor adds its own choices, an order each GetValues
    // here keeps.
    TvezPropertyEditor::GetValues();
    const TPropInfo* info = GetPropInfo();
    if (info && info->Type)
        for (const std::string& name : info->Type->Names)
            GetStrProc(name);
}

void TvezEnumProperty::SetValue(const std::string& value)
{
    const TPropInfo* info = GetPropInfo();
    // A missing type and an unknown name both end as a negative ordinal. The store below relies on
    // vezInvalidProperty not returning, as do the other SetValue methods that call it.
    int ordinal = info && info->Type ? GetEnumValue(*info->Type, value) : -1;
    if (ordinal < 0)
        vezInvalidProperty();
    SetOrdValue(ordinal);
}

TvezPropertyAttributes TvezSetProperty::GetAttributes()
{
    // The set as a whole is read-only text; its members are changed one at a time through
    // TvezSetElementProperty.
    return vezAttributes({ paMultiSelect, paSubProperties, paReadOnly });
}

std::string TvezSetProperty::GetValue()
{
    const TPropInfo* info = GetPropInfo();
    // The mask drops the sign extension: a set holding member 31 may arrive as a negative number,
    // whose bits above 31 are not members.
    return info && info->Type ? SetToString(*info->Type, GetOrdValue() & 0xFFFFFFFF, true) : "[]";
}

TvezPropertyAttributes TvezSetElementProperty::GetAttributes()
{
    return vezAttributes({ paValueList, paSortList, paMultiSelect });
}

std::string TvezSetElementProperty::GetName()
{
    const TTypeInfo* element = ElementTypeOf(GetPropInfo());
    return element ? GetEnumName(*element, FElement) : std::string();
}

std::string TvezSetElementProperty::GetValue()
{
    // The range test comes first because shifting by a negative count or by too many bits is
    // undefined. The shift binds tighter than the "&": for the set 10 (members 1 and 3) and
    // element 3, 10 >> 3 is 1, so the member is present.
    bool present = FElement >= 0 && FElement < SetBits && (GetOrdValue() >> FElement & 1) != 0;
    return present ? "True" : "False";
}

void TvezSetElementProperty::GetValues()
{
    TvezPropertyEditor::GetValues();
    GetStrProc("False");
    GetStrProc("True");
}

void TvezSetElementProperty::SetValue(const std::string& value)
{
    // Case does not matter, but any text other than the two words is refused.
    bool on = SameText(value, "True");
    if (!on && !SameText(value, "False"))
        vezInvalidProperty();
    // An element outside 0 to 31 has no bit, so the call leaves the set unchanged.
    if (FElement < 0 || FElement >= SetBits)
        return;
    // The one is widened before the shift so that member 31 does not reach the sign bit of an int.
    // From the set 10, switching element 3 off leaves 10 & ~8 = 2, and switching element 0 on
    // gives 11; the other members keep their state.
    int64_t bit = int64_t(1) << FElement;
    int64_t set = GetOrdValue();
    SetOrdValue(on ? set | bit : set & ~bit);
}

TvezPropertyAttributes TvezClassProperty::GetAttributes()
{
    return vezAttributes({ paMultiSelect, paSubProperties, paReadOnly });
}

std::string TvezClassProperty::GetValue()
{
    const TPropInfo* info = GetPropInfo();
    // Shows the declared class of the property, not that of the object it holds, for example
    // "(TFont)"; "()" when the type is unknown.
    return "(" + (info && info->Type ? info->Type->ClassType.GetName() : std::string()) + ")";
}

TvezPropertyAttributes TvezComponentProperty::GetAttributes()
{
    return vezAttributes({ paValueList, paSortList, paMultiSelect });
}

std::string TvezComponentProperty::GetValue()
{
    // An empty reference and an object that is not a TComponent both read as empty text.
    auto* component = dynamic_cast<TComponent*>(GetObjectValue());
    return component ? component->GetName() : std::string();
}

void TvezComponentProperty::GetValues()
{
    TvezPropertyEditor::GetValues();
    TvezComponent* self = GetfrComponent();
    const TPropInfo* info = GetPropInfo();
    if (!self || !info || !info->Type)
        return;
    // For a report component that has a page, the choices are the objects of that page; otherwise
    // they are the objects below the edited component itself.
    TvezComponent* root = self;
    if (dynamic_cast<TvezReportComponent*>(self) && self->GetPage())
        root = self->GetPage();
    // The component being edited is left out, and only objects of the property's class are
    // offered, the same class test that SetValue applies.
    for (TvezComponent* object : root->GetAllObjects())
        if (object != self && info->Type->ClassType.IsInstance(object))
            GetStrProc(object->GetName());
}

void TvezComponentProperty::SetValue(const std::string& value)
{
    // Clearing the text clears the reference.
    if (value.empty()) {
        SetObjectValue(nullptr);
        return;
    }
    TvezComponent* self = GetfrComponent();
    // The lookup covers the whole report, wider than the page the list is drawn from, so a name
    // from another page can be typed. Without a component or a report nothing is found and the
    // value is refused.
    TvezComponent* report = self ? self->GetReport() : nullptr;
    TvezComponent* found = report ? report->FindObject(value) : nullptr;
    const TPropInfo* info = GetPropInfo();
    if (!found || !info || !info->Type || !info->Type->ClassType.IsInstance(found))
        vezInvalidProperty();
    SetObjectValue(found);
}

TvezPropertyAttributes TvezNameProperty::GetAttributes()
{
    // No flag is set, not even paMultiSelect. TvezComponentProperty finds objects by name, so one
    // name given to several objects would leave its lookup ambiguous.
    return 0;
}

bool TvezColorProperty::Edit()
{
    TColorDialog dialog(nullptr);
    // The dialog starts from the current colour, and cancelling it leaves the property untouched.
    dialog.Color = static_cast<TColor>(GetOrdValue());
    if (!dialog.Execute())
        return false;
    SetOrdValue(dialog.Color);
    return true;
}

TvezPropertyAttributes TvezColorProperty::GetAttributes()
{
    return vezAttributes({ paValueList, paMultiSelect, paOwnerDraw });
}

std::string TvezColorProperty::GetValue()
{
    // The table holds the 32 bits as unsigned; a system colour read from
    // a signed property is negative.
    int64_t value = GetOrdValue() & 0xFFFFFFFF;
    // A colour in the table is shown by name, any other as eight hexadecimal digits: 0x123456
    // reads as "$00123456", a form that vezTextToInteger accepts when it is typed back.
    std::string name;
    if (vezIdentOf(vezColorNames(), value, name))
        return name;
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%.8X", static_cast<unsigned>(value & 0xFFFFFFFF));
    return hex;
}

void TvezColorProperty::GetValues()
{
    TvezPropertyEditor::GetValues();
    for (const TvezIdentEntry& e : vezColorNames())
        GetStrProc(e.Name);
}

void TvezColorProperty::SetValue(const std::string& value)
{
    int64_t color = 0;
    // The table's unsigned value is brought back to the signed 32-bit form that vezTextToInteger
    // also yields: 0xFF000005 is stored as -16777211. Text that is no colour name is parsed as a
    // number.
    if (vezValueOf(vezColorNames(), value, color))
        SetOrdValue(static_cast<int32_t>(static_cast<uint32_t>(color)));
    else
        TvezIntegerProperty::SetValue(value);
}

bool TvezFontProperty::Edit()
{
    TFontDialog dialog(nullptr);
    // The current font is copied into the dialog, so changes made there do not reach the property
    // before the dialog is confirmed. Without a current font the dialog keeps its own default.
    if (auto* current = dynamic_cast<TFont*>(GetObjectValue()))
        dialog.GetFont().Assign(*current);
    // A typed name must be a font the system has; the list holds the
    // printer's fonts as well as the screen's, since reports are printed.
    dialog.Options |= fdForceFontExist;
    dialog.Device = fdBoth;
    if (!dialog.Execute())
        return false;
    // The pointer is to the dialog's own font, which is destroyed when this method returns, so it
    // is valid only during the call.
    SetObjectValue(&dialog.GetFont());
    return true;
}

TvezPropertyAttributes TvezFontProperty::GetAttributes()
{
    return vezAttributes({ paDialog, paMultiSelect, paSubProperties, paReadOnly });
}

TvezPropertyAttributes TvezFontNameProperty::GetAttributes()
{
    return vezAttributes({ paValueList, paSortList, paMultiSelect });
}

void TvezFontNameProperty::GetValues()
{
    TvezPropertyEditor::GetValues();
    for (const std::string& name : ScreenFontNames())
        GetStrProc(name);
}

TvezPropertyAttributes TvezFontCharsetProperty::GetAttributes()
{
    return vezAttributes({ paValueList, paSortList, paMultiSelect });
}

std::string TvezFontCharsetProperty::GetValue()
{
    std::string name;
    int64_t value = GetOrdValue();
    // A charset the table does not name is shown as its decimal number, which SetValue reads back
    // through the integer editor.
    return vezIdentOf(vezCharsetNames(), value, name) ? name : std::to_string(value);
}

void TvezFontCharsetProperty::GetValues()
{
    TvezPropertyEditor::GetValues();
    for (const TvezIdentEntry& e : vezCharsetNames())
        GetStrProc(e.Name);
}

void TvezFontCharsetProperty::SetValue(const std::string& value)
{
    int64_t charset = 0;
    if (vezValueOf(vezCharsetNames(), value, charset))
        SetOrdValue(charset);
    else
        TvezIntegerProperty::SetValue(value);
}

TvezPropertyAttributes TvezModalResultProperty::GetAttributes()
{
    // Unlike the enumeration editor, this one leaves out paSortList; the names are handed over in
    // the order of their values.
    return vezAttributes({ paValueList, paMultiSelect });
}

std::string TvezModalResultProperty::GetValue()
{
    int64_t value = GetOrdValue();
    // Both bounds are checked before indexing; a custom result such as 100 is shown as a number.
    if (value >= 0 && value < static_cast<int64_t>(ModalResultNames.size()))
        return ModalResultNames[static_cast<size_t>(value)];
    return std::to_string(value);
}

void TvezModalResultProperty::GetValues()
{
    TvezPropertyEditor::GetValues();
    for (const char* name : ModalResultNames)
        GetStrProc(name);
}

void TvezModalResultProperty::SetValue(const std::string& value)
{
    // Empty text is treated as "0", which matches no name and so reaches the integer editor,
    // storing the value of mrNone.
    std::string text = value.empty() ? "0" : value;
    for (size_t i = 0; i < ModalResultNames.size(); ++i)
        if (SameText(text, ModalResultNames[i])) {
            SetOrdValue(static_cast<int64_t>(i));
            return;
        }
    TvezIntegerProperty::SetValue(text);
}

TvezPropertyAttributes TvezShortCutProperty::GetAttributes()
{
    return vezAttributes({ paValueList, paMultiSelect });
}

std::string TvezShortCutProperty::GetValue()
{
    // A shortcut takes 16 bits; anything above them is ignored when the text is made.
    auto shortCut = static_cast<uint16_t>(GetOrdValue() & 0xFFFF);
    return shortCut == 0 ? NoShortCut : vezShortCutToText(shortCut);
}

void TvezShortCutProperty::GetValues()
{
    TvezPropertyEditor::GetValues();
    GetStrProc(NoShortCut);
    // The list uses the same conversion as GetValue, so a chosen entry is spelled exactly as the
    // stored shortcut is shown.
    for (uint16_t shortCut : vezListedShortCuts())
        GetStrProc(vezShortCutToText(shortCut));
}

void TvezShortCutProperty::SetValue(const std::string& value)
{
    if (value.empty() || SameText(value, NoShortCut))
        SetOrdValue(0);
    else
        SetOrdValue(vezTextToShortCut(value));
}

TvezPropertyAttributes TvezCursorProperty::GetAttributes()
{
    return vezAttributes({ paValueList, paSortList, paMultiSelect });
}

std::string TvezCursorProperty::GetValue()
{
    std::string name;
    int64_t value = GetOrdValue();
    return vezIdentOf(vezCursorNames(), value, name) ? name : std::to_string(value);
}

void TvezCursorProperty::GetValues()
{
    TvezPropertyEditor::GetValues();
    // Only the first vezListedCursorCount entries are offered, so the table must hold at least
    // that many and keep the listed ones in front. GetValue and SetValue search the whole table,
    // which means a name beyond that point is still shown and accepted.
    for (int i = 0; i < vezListedCursorCount; ++i)
        GetStrProc(vezCursorNames()[static_cast<size_t>(i)].Name);
}

void TvezCursorProperty::SetValue(const std::string& value)
{
    int64_t cursor = 0;
    if (vezValueOf(vezCursorNames(), value, cursor))
        SetOrdValue(cursor);
    else
        TvezIntegerProperty::SetValue(value);
}

std::string TvezDateTimeProperty::GetValue()
{
    Extended value = GetFloatValue();
    // Zero stands for "not set" and reads as empty text; SetValue turns empty text back into zero.
    // The date and time editors follow the same rule.
    return value == 0 ? std::string() : DateTimeToStr(static_cast<TDateTime>(value));
}

void TvezDateTimeProperty::SetValue(const std::string& value)
{
    if (value.empty()) {
        SetFloatValue(0);
        return;
    }
    TDateTime parsed = 0;
    // The parse reports failure by its result, so the error raised can quote the typed text and
    // nothing is stored.
    if (!TryStrToDateTime(value, parsed))
        throw EConvertError(
            FormatChecked(vezResources().Get("prNotDateTime"), "'%s' не является правильными датой и временем", { value }));
    SetFloatValue(parsed);
}

std::string TvezDateProperty::GetValue()
{
    Extended value = GetFloatValue();
    return value == 0 ? std::string() : DateToStr(static_cast<TDateTime>(value));
}

void TvezDateProperty::SetValue(const std::string& value)
{
    // A text that is no date fails inside StrToDate, before the value is stored.
    SetFloatValue(value.empty() ? 0 : StrToDate(value));
}

std::string TvezTimeProperty::GetValue()
{
    Extended value = GetFloatValue();
    return value == 0 ? std::string() : TimeToStr(static_cast<TDateTime>(value));
}

void TvezTimeProperty::SetValue(const std::string& value)
{
    if (value.empty()) {
        SetFloatValue(0);
        return;
    }
    // A time alone is read as the time of day of day 0, which the date and
    // time parse takes in the locale's own formats.
    TDateTime parsed = 0;
    // Prefixing the text of day 0 makes the whole-day part of the result zero, leaving just the
    // fraction of a day: "18:00" gives 0.75. DateToStr writes the prefix so that it matches the
    // locale's date format.
    if (!TryStrToDateTime(DateToStr(0) + " " + value, parsed))
        throw EConvertError(
            FormatChecked(vezResources().Get("prNotTime"), "'%s' не является правильным временем", { value }));
    SetFloatValue(parsed);
}

void vezRegisterStandardEditors()
{
    // An empty class or property name in an entry leaves that criterion open. The editors for
    // plain integers, floats, characters, strings, enumerations, sets and object references are
    // not entered here.
    TvezPropertyEditorCollection& r = vezPropertyEditors();
    // Components publish their name as a plain string; the entry for the
    // name is told apart by the property's name.
    r.Register(&StringTypeInfo(), {}, "Name", vezPropertyEditorClass<TvezNameProperty>());
    r.Register(&ColorTypeInfo(), {}, "", vezPropertyEditorClass<TvezColorProperty>());
    r.Register(&ClassTypeInfo<TFont>(), {}, "", vezPropertyEditorClass<TvezFontProperty>());
    // Differs from the first entry in naming the owner class TFont: a font's Name is a typeface
    // picked from the screen fonts, not a component's name.
    r.Register(&StringTypeInfo(), TClassRef::Of<TFont>(), "Name", vezPropertyEditorClass<TvezFontNameProperty>());
    r.Register(&IntegerTypeInfo(), TClassRef::Of<TFont>(), "Charset", vezPropertyEditorClass<TvezFontCharsetProperty>());
    r.Register(&ModalResultTypeInfo(), {}, "", vezPropertyEditorClass<TvezModalResultProperty>());
    r.Register(&ShortCutTypeInfo(), {}, "", vezPropertyEditorClass<TvezShortCutProperty>());
    r.Register(&CursorTypeInfo(), {}, "", vezPropertyEditorClass<TvezCursorProperty>());
    r.Register(&DateTimeTypeInfo(), {}, "", vezPropertyEditorClass<TvezDateTimeProperty>());
    r.Register(&DateTypeInfo(), {}, "", vezPropertyEditorClass<TvezDateProperty>());
    r.Register(&TimeTypeInfo(), {}, "", vezPropertyEditorClass<TvezTimeProperty>());
}

void vezUnregisterStandardEditors()
{
    // Removal goes by editor class alone. Every class entered by vezRegisterStandardEditors has
    // its line here, so an editor added there needs one as well.
    TvezPropertyEditorCollection& r = vezPropertyEditors();
    r.UnRegister(vezPropertyEditorClass<TvezNameProperty>());
    r.UnRegister(vezPropertyEditorClass<TvezColorProperty>());
    r.UnRegister(vezPropertyEditorClass<TvezFontProperty>());
    r.UnRegister(vezPropertyEditorClass<TvezFontNameProperty>());
    r.UnRegister(vezPropertyEditorClass<TvezFontCharsetProperty>());
    r.UnRegister(vezPropertyEditorClass<TvezModalResultProperty>());
    r.UnRegister(vezPropertyEditorClass<TvezShortCutProperty>());
    r.UnRegister(vezPropertyEditorClass<TvezCursorProperty>());
    r.UnRegister(vezPropertyEditorClass<TvezDateTimeProperty>());
    r.UnRegister(vezPropertyEditorClass<TvezDateProperty>());
    r.UnRegister(vezPropertyEditorClass<TvezTimeProperty>());
}
