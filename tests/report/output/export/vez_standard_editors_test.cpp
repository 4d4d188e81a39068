/*
 * Checks the design-time property editors by the text they show for a property and the value that
 * typed text leaves in it. A test object publishes one property for each kind of value; an editor
 * is bound to one or more such objects, and the tests then change the object and read the editor,
 * or the other way round. Further tests drive the editors through scripted dialogs, look them up
 * in the design registry, and exercise the base component editor against a popup menu.
 */
#include "report/output/export/vez_standard_editors.h"

#include "platform/core/format_settings.h"
#include "platform/gdi/graphics_objects.h"
#include "platform/gui/menus.h"
#include "report/core/model/vez_component.h"
#include "report/core/registry/design_registries.h"
#include "report/output/export/vez_editor_tables.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

// The position of a name is its ordinal, so kdFirst is 0 and kdThird is 2. The static keeps one
// object for all calls, and the published property refers to that same one.
const TTypeInfo& KindType()
{
    static const TTypeInfo info = EnumTypeInfo("TKind", { "kdFirst", "kdSecond", "kdThird" });
    return info;
}

const TTypeInfo& StyleType()
{
    static const TTypeInfo info = EnumTypeInfo("TStyle", { "stBold", "stItalic", "stUnderline", "stStrike" });
    return info;
}

// Bit n of a value of this set stands for name n of StyleType: 0b0101 has bits 0 and 2 and reads
// as [stBold,stUnderline].
const TTypeInfo& StylesType()
{
    static const TTypeInfo info = SetTypeInfo("TStyles", StyleType());
    return info;
}

// An object with one published property of each kind the editors take.
class TSubject final : public TObject {
public:
    // Publishing happens in the constructor, so the properties can be found as soon as a test has
    // an instance to ask about.
    TSubject() { Publish(); }

    int Int { 0 };
    double Float { 0 };
    // An int rather than a char, so that a test can store a code beyond one byte, such as 0x141.
    int Char { 0 };
    std::string Str;
    bool Flag { false };
    // Enumeration and set values are held as plain int, which lets CheckTyped reach them through
    // the same int member pointer as the numbers.
    int Kind { 0 };
    int Styles { 0 };
    int Color { 0 };
    int Modal { 0 };
    int Key { 0 };
    int Cursor { 0 };
    double Stamp { 0 };
    double Day { 0 };
    double Time { 0 };
    TFont Font;
    // Has a getter but no setter, and starts at 7 so that a test can tell an untouched value from
    // a written one.
    int Fixed { 7 };

// Makes the getter and setter whose addresses MakeProperty takes. The names are pasted from the
// field's name, so the field, its accessors and the published name stay in step.
#define ACCESS(T, F) \
    T Get##F() const { return F; } \
    void Set##F(T v) { F = v; }
    ACCESS(int, Int)
    ACCESS(double, Float)
    ACCESS(int, Char)
    ACCESS(std::string, Str)
    ACCESS(bool, Flag)
    ACCESS(int, Kind)
    ACCESS(int, Styles)
    ACCESS(int, Color)
    ACCESS(int, Modal)
    ACCESS(int, Key)
    ACCESS(int, Cursor)
    ACCESS(double, Stamp)
    ACCESS(double, Day)
    ACCESS(double, Time)
#undef ACCESS
    int GetFixed() const { return Fixed; }
    // The getter is const like the others but must hand out a font that can be changed, hence the
    // cast.
    TFont* GetFont() const { return const_cast<TFont*>(&Font); }
    // Copies the contents into the subject's own font and keeps no pointer, so the caller's font
    // may go away afterwards. A null leaves the font as it was.
    void SetFont(TFont* font)
    {
        if (font)
            Font.Assign(*font);
    }

private:
    static void Publish()
    {
        // The initialiser of a static local runs once, so the properties are published by the
        // first subject and not again by later ones.
        static const bool done = [] {
            PublishProperty(MakeProperty("Int", IntegerTypeInfo(), &TSubject::GetInt, &TSubject::SetInt));
            PublishProperty(MakeProperty("Float", DoubleTypeInfo(), &TSubject::GetFloat, &TSubject::SetFloat));
            PublishProperty(MakeProperty("Char", CharTypeInfo(), &TSubject::GetChar, &TSubject::SetChar));
            PublishProperty(MakeProperty("Str", StringTypeInfo(), &TSubject::GetStr, &TSubject::SetStr));
            PublishProperty(MakeProperty("Flag", BooleanTypeInfo(), &TSubject::GetFlag, &TSubject::SetFlag));
            PublishProperty(MakeProperty("Kind", KindType(), &TSubject::GetKind, &TSubject::SetKind));
            PublishProperty(MakeProperty("Styles", StylesType(), &TSubject::GetStyles, &TSubject::SetStyles));
            PublishProperty(MakeProperty("Color", ColorTypeInfo(), &TSubject::GetColor, &TSubject::SetColor));
            PublishProperty(MakeProperty("Modal", ModalResultTypeInfo(), &TSubject::GetModal, &TSubject::SetModal));
            PublishProperty(MakeProperty("Key", ShortCutTypeInfo(), &TSubject::GetKey, &TSubject::SetKey));
            PublishProperty(MakeProperty("Cursor", CursorTypeInfo(), &TSubject::GetCursor, &TSubject::SetCursor));
            PublishProperty(MakeProperty("Stamp", DateTimeTypeInfo(), &TSubject::GetStamp, &TSubject::SetStamp));
            PublishProperty(MakeProperty("Day", DateTypeInfo(), &TSubject::GetDay, &TSubject::SetDay));
            PublishProperty(MakeProperty("Time", TimeTypeInfo(), &TSubject::GetTime, &TSubject::SetTime));
            PublishProperty(MakeProperty("Font", ClassTypeInfo<TFont>(), &TSubject::GetFont, &TSubject::SetFont));
            // Published without a setter, which makes it the property that cannot be written.
            PublishProperty(MakeProperty("Fixed", IntegerTypeInfo(), &TSubject::GetFixed));
            return true;
        }();
        (void)done;
    }
};

// Binds one editor to the same-named property of several subjects. The editor works on the
// subjects themselves, not on copies: tests change a field afterwards and see it in GetValue, so
// the subjects must outlive the editor.
template<typename E>
std::unique_ptr<E> EditorOf(const char* property, std::initializer_list<TSubject*> subjects)
{
    auto editor = std::make_unique<E>(nullptr);
    for (TSubject* s : subjects)
        editor->AddInstance(s, GetPropInfo(s, property));
    return editor;
}

// GetValues has to run first, as it fills the list that is copied here. The copy keeps the
// editor's order, so comparing whole vectors checks the order too.
std::vector<std::string> ValuesOf(TvezPropertyEditor& editor)
{
    editor.GetValues();
    std::vector<std::string> values;
    for (int i = 0; i < editor.GetValueList().Count(); ++i)
        values.push_back(editor.GetValueList().Get(i));
    return values;
}

// A typed text and what it leaves in the property: the value, or the
// message of the error that refused it (the value then stays).
struct TTyped {
    const char* Text;
    // Compared only when Error is null; the refused cases put 0 here as a filler.
    int64_t Stored;
    const char* Error;
};

// Every case gets a fresh subject and editor, so none sees what the one before it stored. A start
// value different from the expected one also shows that the text was really written.
template<typename E>
void CheckTyped(const char* property, int TSubject::*field, int start, const std::vector<TTyped>& cases)
{
    for (const TTyped& c : cases) {
        TSubject s;
        s.*field = start;
        auto editor = EditorOf<E>(property, { &s });
        if (c.Error) {
            try {
                editor->SetValue(c.Text);
                // Reached only if SetValue did not throw. The failure is not fatal, so the value
                // is still checked below.
                ADD_FAILURE() << property << " took " << c.Text;
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), c.Error) << property << " " << c.Text;
            }
            // Stands after the catch because a refused text must also leave the start value alone,
            // not just raise the right message.
            EXPECT_EQ(s.*field, start) << property << " " << c.Text;
        } else {
            editor->SetValue(c.Text);
            EXPECT_EQ(s.*field, c.Stored) << property << " " << c.Text;
        }
    }
}

// The pa constants are bit numbers, so each is shifted into a mask before it is compared with
// GetAttributes.
constexpr TvezPropertyAttributes Multi = 1 << paMultiSelect;
constexpr TvezPropertyAttributes List = 1 << paValueList;
constexpr TvezPropertyAttributes Sorted = 1 << paSortList;

}

TEST(PropertyEditors, IntegersAreDecimalOrHexadecimalAfterADollar)
{
    TSubject s;
    s.Int = -42;
    EXPECT_EQ(EditorOf<TvezIntegerProperty>("Int", { &s })->GetValue(), "-42");
    EXPECT_EQ(EditorOf<TvezIntegerProperty>("Int", { &s })->GetAttributes(), Multi);
    // Hexadecimal input may fill all 32 bits, so $ffffffff wraps to -1, while the nine digits of
    // $123456789 no longer fit and are refused. A lone dollar and an empty text are errors, not
    // zero.
    CheckTyped<TvezIntegerProperty>("Int", &TSubject::Int, 5,
        { { "17", 17, nullptr }, { "$FF", 255, nullptr }, { "$ffffffff", -1, nullptr },
            { "12x", 0, "'12x' не является целым числом" }, { "$", 0, "'$' не является целым числом" },
            { "$123456789", 0, "'$123456789' не является целым числом" },
            { "", 0, "'' не является целым числом" } });
}

TEST(PropertyEditors, FloatsTakeEitherSeparator)
{
    // Default-constructed settings are the Russian ones here: 2.5 is shown with a decimal comma.
    TFormatSettingsGuard russian { TFormatSettings {} };
    TSubject s;
    s.Float = 2.5;
    auto editor = EditorOf<TvezFloatProperty>("Float", { &s });
    EXPECT_EQ(editor->GetValue(), "2,5");
    // The point is accepted although the locale writes a comma, and blanks around the number are
    // ignored.
    for (const auto& [text, value] : std::vector<std::pair<const char*, double>> { { "3.25", 3.25 }, { " 1,5 ", 1.5 }, { "-7", -7 } }) {
        editor->SetValue(text);
        EXPECT_DOUBLE_EQ(s.Float, value) << text;
    }
    EXPECT_THROW(editor->SetValue("abc"), EConvertError);
    // Still the last value of the loop, since the refused text wrote nothing.
    EXPECT_DOUBLE_EQ(s.Float, -7);
}

TEST(PropertyEditors, CharactersBelow33ReadAsNumbers)
{
    TSubject s;
    auto editor = EditorOf<TvezCharProperty>("Char", { &s });
    // The limit lies between 32, a blank still shown as a number, and the printable characters.
    // 0xC6 is the code of Ж in Windows-1251, and of 0x141 only the low byte 0x41 counts, which is
    // A.
    for (const auto& [code, text] : std::vector<std::pair<int, const char*>> { { 9, "#9" }, { 32, "#32" }, { 65, "A" }, { 0xC6, "Ж" }, { 0x141, "A" } }) {
        s.Char = code;
        EXPECT_EQ(editor->GetValue(), text) << code;
    }
    // The length is counted in characters, not bytes: Ж passes although it takes two bytes in
    // UTF-8, while Жа is refused as two characters. After a # the rest is read as a number, so the
    // error for #x quotes only the x.
    CheckTyped<TvezCharProperty>("Char", &TSubject::Char, 66,
        { { "", 0, nullptr }, { "B", 66, nullptr }, { "Ж", 0xC6, nullptr }, { "#65", 65, nullptr }, { "#9", 9, nullptr },
            { "AB", 0, "prInvProp" }, { "Жа", 0, "prInvProp" }, { "#x", 0, "'x' не является целым числом" } });
}

TEST(PropertyEditors, StringsPassAsTheyAre)
{
    TSubject a, b;
    a.Str = "первый";
    auto editor = EditorOf<TvezStringProperty>("Str", { &a, &b });
    // With several subjects the text is that of the first; b is still empty here. Writing, in
    // contrast, reaches both.
    EXPECT_EQ(editor->GetValue(), "первый");
    editor->SetValue("оба");
    EXPECT_EQ(a.Str, "оба");
    EXPECT_EQ(b.Str, "оба");
    // The name editor does not even offer multiple selection, which the base editor does.
    EXPECT_EQ(EditorOf<TvezNameProperty>("Str", { &a })->GetAttributes(), 0);
}

TEST(PropertyEditors, EnumerationsStepThroughTheirSortedNames)
{
    TSubject s;
    auto flag = EditorOf<TvezEnumProperty>("Flag", { &s });
    EXPECT_EQ(flag->GetAttributes(), List | Sorted | Multi);
    EXPECT_EQ(ValuesOf(*flag), (std::vector<std::string> { "False", "True" }));
    s.Flag = true;
    // Edit moves to the next value in the list and wraps at the end: from True, the last one, it
    // goes to False, and from there to True again.
    EXPECT_TRUE(flag->Edit());
    EXPECT_FALSE(s.Flag);
    EXPECT_TRUE(flag->Edit());
    EXPECT_TRUE(s.Flag);
    auto kind = EditorOf<TvezEnumProperty>("Kind", { &s });
    EXPECT_EQ(ValuesOf(*kind), (std::vector<std::string> { "kdFirst", "kdSecond", "kdThird" }));
    EXPECT_EQ(kind->GetValue(), "kdFirst");
    // Names match in any letter case and are stored as ordinals, so KDFIRST gives 0. Unlike the
    // integer editor, this one refuses unknown and empty texts with the same message.
    CheckTyped<TvezEnumProperty>("Kind", &TSubject::Kind, 1,
        { { "kdThird", 2, nullptr }, { "KDFIRST", 0, nullptr }, { "kdFourth", 0, "prInvProp" }, { "", 0, "prInvProp" } });
}

TEST(PropertyEditors, SetElementsToggleTheirMember)
{
    TSubject s;
    s.Styles = 0b0101;
    auto set = EditorOf<TvezSetProperty>("Styles", { &s });
    EXPECT_EQ(set->GetValue(), "[stBold,stUnderline]");
    EXPECT_EQ(set->GetAttributes(), Multi | 1 << paSubProperties | 1 << paReadOnly);
    auto italic = EditorOf<TvezSetElementProperty>("Styles", { &s });
    // Chooses the bit the editor stands for, so it comes before any use of the name or value. From
    // then on GetName gives the member's name instead of the property's.
    italic->SetElement(1);
    EXPECT_EQ(italic->GetName(), "stItalic");
    EXPECT_EQ(italic->GetValue(), "False");
    EXPECT_EQ(ValuesOf(*italic), (std::vector<std::string> { "False", "True" }));
    // Sets bit 1 and leaves the others: 0b0101 becomes 0b0111. Edit then steps from True to False
    // and clears the same bit again.
    italic->SetValue("true");
    EXPECT_EQ(s.Styles, 0b0111);
    EXPECT_TRUE(italic->Edit());
    EXPECT_EQ(s.Styles, 0b0101);
    EXPECT_THROW(italic->SetValue("yes"), Exception);
    EXPECT_EQ(s.Styles, 0b0101);
    s.Styles = 0;
    EXPECT_EQ(set->GetValue(), "[]");
    auto beyond = EditorOf<TvezSetElementProperty>("Styles", { &s });
    // Member 40 has no bit in a 32-bit int, and shifting by that much would be undefined in C++.
    // Such a member reads as False, and setting it changes nothing.
    beyond->SetElement(40);
    EXPECT_EQ(beyond->GetValue(), "False");
    beyond->SetValue("True");
    EXPECT_EQ(s.Styles, 0);
}

TEST(PropertyEditors, ClassesShowTheirClassName)
{
    TSubject s;
    auto font = EditorOf<TvezFontProperty>("Font", { &s });
    EXPECT_EQ(font->GetValue(), "(TFont)");
    // The text is marked read-only, yet the font can still be changed through the dialog or
    // through its sub-properties.
    EXPECT_EQ(font->GetAttributes(), 1 << paDialog | Multi | 1 << paSubProperties | 1 << paReadOnly);
}

TEST(PropertyEditors, ColoursAreNamedOrEightHexDigits)
{
    TSubject s;
    auto editor = EditorOf<TvezColorProperty>("Color", { &s });
    std::vector<std::string> names = ValuesOf(*editor);
    // 42 is 16 names up to clWhite, 25 from clScrollBar to clInfoBk, and clNone. The assertion
    // stops the test before the indexing below could run past a shorter list.
    ASSERT_EQ(names.size(), 42u);
    EXPECT_EQ(names[0], "clBlack");
    EXPECT_EQ(names[15], "clWhite");
    EXPECT_EQ(names[16], "clScrollBar");
    EXPECT_EQ(names[40], "clInfoBk");
    EXPECT_EQ(names[41], "clNone");
    // Takes every name to its value and back. Two names sharing a value would fail here, because
    // only one of them could be read back.
    for (const TvezIdentEntry& e : vezColorNames()) {
        editor->SetValue(e.Name);
        EXPECT_EQ(editor->GetValue(), e.Name);
        // Both sides are reduced to 32 unsigned bits, so a colour with its top bit set compares
        // equal even though the int field holds it as a negative number.
        EXPECT_EQ(static_cast<uint32_t>(s.Color), static_cast<uint32_t>(e.Value)) << e.Name;
    }
    s.Color = 0x123456;
    EXPECT_EQ(editor->GetValue(), "$00123456");
    // Cleared first, so that the check after it proves the typed text was parsed and stored.
    s.Color = 0;
    editor->SetValue("$00123456");
    EXPECT_EQ(s.Color, 0x123456);
    EXPECT_THROW(editor->SetValue("clPink"), EConvertError);
    EXPECT_EQ(s.Color, 0x123456);
}

TEST(PropertyEditors, ColoursAreEditedThroughTheColourDialog)
{
    TSubject s;
    s.Color = 255;
    auto editor = EditorOf<TvezColorProperty>("Color", { &s });
    // Stands in for the real dialogs while the test runs. One answer is queued, so the first Edit
    // gets it and the second finds none.
    TScriptedDialogs dialogs;
    dialogs.ChooseColor(0x00FF00);
    EXPECT_TRUE(editor->Edit());
    EXPECT_EQ(s.Color, 0x00FF00);
    EXPECT_FALSE(editor->Edit()); // no answer: cancelled
    EXPECT_EQ(s.Color, 0x00FF00);
    // The cancelled dialog is recorded as well, which makes two.
    ASSERT_EQ(dialogs.OtherDialogs.size(), 2u);
    EXPECT_EQ(dialogs.OtherDialogs[0].Kind, "color");
    EXPECT_EQ(dialogs.OtherDialogs[0].Color, 255); // each starts from the value
    EXPECT_EQ(dialogs.OtherDialogs[1].Color, 0x00FF00);
}

TEST(PropertyEditors, FontsAreEditedThroughTheFontDialog)
{
    TSubject s;
    s.Font.SetName("Arial");
    auto editor = EditorOf<TvezFontProperty>("Font", { &s });
    TScriptedDialogs dialogs;
    dialogs.ChooseFont("Courier New", 14);
    EXPECT_TRUE(editor->Edit());
    EXPECT_EQ(s.Font.GetName(), "Courier New");
    EXPECT_EQ(s.Font.GetSize(), 14);
    EXPECT_FALSE(editor->Edit());
    EXPECT_EQ(s.Font.GetName(), "Courier New");
    // Each dialog starts from the font and lists existing fonts only, the
    // printer's with the screen's, its effects offered as by default.
    ASSERT_EQ(dialogs.OtherDialogs.size(), 2u);
    EXPECT_EQ(dialogs.OtherDialogs[0].FontName, "Arial");
    EXPECT_EQ(dialogs.OtherDialogs[1].FontName, "Courier New");
    for (const auto& asked : dialogs.OtherDialogs) {
        EXPECT_EQ(asked.Kind, "font");
        // An exact comparison: one option more or less than these two fails the test.
        EXPECT_EQ(asked.FontRequest.Options, fdEffects | fdForceFontExist);
        EXPECT_EQ(asked.FontRequest.Device, fdBoth);
    }
}

TEST(PropertyEditors, CharsetsAreTheEighteenIdentifiers)
{
    TSubject s;
    // The charset editor is bound to the plain integer property, as the test picks the editor
    // class itself and does not go through the registry.
    auto editor = EditorOf<TvezFontCharsetProperty>("Int", { &s });
    std::vector<std::string> ids = ValuesOf(*editor);
    ASSERT_EQ(ids.size(), 18u);
    EXPECT_EQ(ids.front(), "ANSI_CHARSET"); // sorted
    EXPECT_EQ(ids.back(), "TURKISH_CHARSET");
    for (const TvezIdentEntry& e : vezCharsetNames()) {
        s.Int = static_cast<int>(e.Value);
        EXPECT_EQ(editor->GetValue(), e.Name);
    }
    // No charset in the table has the value 5, so the plain number is shown.
    s.Int = 5;
    EXPECT_EQ(editor->GetValue(), "5");
    // A text is tried as an identifier in any letter case, then as a number. CYRILLIC without its
    // ending is neither, so the message is the one for integers.
    CheckTyped<TvezFontCharsetProperty>("Int", &TSubject::Int, 0,
        { { "oem_charset", 255, nullptr }, { "204", 204, nullptr }, { "CYRILLIC", 0, "'CYRILLIC' не является целым числом" } });
}

TEST(PropertyEditors, ModalResultsAreNamedFrom0To10)
{
    TSubject s;
    auto editor = EditorOf<TvezModalResultProperty>("Modal", { &s });
    // Listed by value and not by alphabet: the position of a name here is its number, so mrYes at
    // position 6 is 6.
    EXPECT_EQ(ValuesOf(*editor), (std::vector<std::string> { "mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry",
                                     "mrIgnore", "mrYes", "mrNo", "mrAll", "mrNoToAll", "mrYesToAll" }));
    // Both ends of the named range and the first value beyond each: 11 and -1 have no name and
    // appear as numbers.
    for (const auto& [value, text] : std::vector<std::pair<int, const char*>> { { 0, "mrNone" }, { 10, "mrYesToAll" }, { 11, "11" }, { -1, "-1" } }) {
        s.Modal = value;
        EXPECT_EQ(editor->GetValue(), text);
    }
    // An empty text means 0, that is mrNone, and a number without a name, such as 12, is stored as
    // it is.
    CheckTyped<TvezModalResultProperty>("Modal", &TSubject::Modal, 3,
        { { "mryes", 6, nullptr }, { "", 0, nullptr }, { "12", 12, nullptr }, { "mrMaybe", 0, "'mrMaybe' не является целым числом" } });
}

TEST(PropertyEditors, ShortCutsAreTheFixedEnglishTexts)
{
    TSubject s;
    auto editor = EditorOf<TvezShortCutProperty>("Key", { &s });
    std::vector<std::string> texts = ValuesOf(*editor);
    // 109 is the entry for none, 26 letters with each of two prefixes, 12 function keys with each
    // of four prefixes, and 8 editing keys: 1 + 52 + 48 + 8.
    ASSERT_EQ(texts.size(), 109u);
    std::vector<std::string> expected { "(None)" };
    for (char c = 'A'; c <= 'Z'; ++c)
        expected.push_back(std::string("Ctrl+") + c);
    for (char c = 'A'; c <= 'Z'; ++c)
        expected.push_back(std::string("Ctrl+Alt+") + c);
    // The prefix is the outer loop, so F1 to F12 come in one run before the next prefix starts.
    for (const char* prefix : { "", "Ctrl+", "Shift+", "Shift+Ctrl+" })
        for (int i = 1; i <= 12; ++i)
            expected.push_back(prefix + std::string("F") + std::to_string(i));
    for (const char* t : { "Ins", "Shift+Ins", "Ctrl+Ins", "Del", "Shift+Del", "Ctrl+Del", "Alt+Backspace", "Shift+Alt+Backspace" })
        expected.push_back(t);
    EXPECT_EQ(texts, expected);
    // Starts at 1 because the table of codes has no entry for the leading (None); text i therefore
    // belongs to code i - 1.
    for (size_t i = 1; i < texts.size(); ++i) {
        editor->SetValue(texts[i]);
        EXPECT_EQ(s.Key, vezListedShortCuts()[i - 1]) << texts[i];
        EXPECT_EQ(editor->GetValue(), texts[i]);
    }
    // The low 16 bits of this value are all zero, and it reads as no shortcut.
    s.Key = 0x10000;
    EXPECT_EQ(editor->GetValue(), "(None)");
    // 0x4051 is the Ctrl flag 0x4000 plus 0x51, the code of Q. Unlike the number editors, this one
    // does not throw for a text it cannot read but stores 0; the start value 5 shows that the 0
    // was written.
    CheckTyped<TvezShortCutProperty>("Key", &TSubject::Key, 5,
        { { "Ctrl+Q", 0x4051, nullptr }, { "(none)", 0, nullptr }, { "", 0, nullptr }, { "Hyper+Q", 0, nullptr },
            { "Ctrl+", 0, nullptr } });
}

TEST(PropertyEditors, CursorsListTwentyOneAndAcceptTheAlias)
{
    TSubject s;
    auto editor = EditorOf<TvezCursorProperty>("Cursor", { &s });
    std::vector<std::string> ids = ValuesOf(*editor);
    ASSERT_EQ(ids.size(), 21u);
    // crSize and crSizeAll share the value -22. Only crSizeAll is listed and shown, but the cases
    // at the end show that the other name can still be typed.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "crSize"), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "crSizeAll"), 1);
    // -1 and -5 have no name in the list and so appear as numbers.
    for (const auto& [value, text] : std::vector<std::pair<int, const char*>> { { 0, "crDefault" }, { -22, "crSizeAll" }, { -1, "-1" }, { -5, "-5" } }) {
        s.Cursor = value;
        EXPECT_EQ(editor->GetValue(), text);
    }
    CheckTyped<TvezCursorProperty>("Cursor", &TSubject::Cursor, 0,
        { { "crSize", -22, nullptr }, { "CRHANDPOINT", -21, nullptr }, { "-1", -1, nullptr }, { "crNothing", 0, "'crNothing' не является целым числом" } });
}

TEST(PropertyEditors, DatesAndTimesUseTheLocaleFormats)
{
    TFormatSettingsGuard russian { TFormatSettings {} };
    TSubject s;
    auto stamp = EditorOf<TvezDateTimeProperty>("Stamp", { &s });
    auto day = EditorOf<TvezDateProperty>("Day", { &s });
    auto time = EditorOf<TvezTimeProperty>("Time", { &s });
    // A value of zero is shown as an empty text, not as the date or time that zero would encode.
    EXPECT_EQ(stamp->GetValue(), "");
    EXPECT_EQ(day->GetValue(), "");
    EXPECT_EQ(time->GetValue(), "");
    stamp->SetValue("13.12.2026 5:30:00");
    EXPECT_DOUBLE_EQ(s.Stamp, EncodeDateTime(2026, 12, 13, 5, 30, 0, 0));
    EXPECT_EQ(stamp->GetValue(), "13.12.2026 5:30:00");
    day->SetValue("01.02.2025");
    // The day comes first in this locale, so 01.02.2025 is the first of February.
    EXPECT_DOUBLE_EQ(s.Day, EncodeDate(2025, 2, 1));
    EXPECT_EQ(day->GetValue(), "01.02.2025");
    time->SetValue("18:45:10");
    // Times are fractions of a day, so 1e-9 allows an error of about 0.09 milliseconds, far below
    // the one second the text can show.
    EXPECT_NEAR(s.Time, EncodeTime(18, 45, 10, 0), 1e-9);
    EXPECT_EQ(time->GetValue(), "18:45:10");
    // Plain pointers borrowed from the three editors above, each paired with its own wording of
    // the refusal.
    const std::pair<TvezPropertyEditor*, const char*> refusals[] = {
        { stamp.get(), "'later' не является правильными датой и временем" },
        { day.get(), "'later' не является правильной датой" },
        { time.get(), "'later' не является правильным временем" },
    };
    for (const auto& [editor, refusal] : refusals) {
        // Well formed as a date, but February has no 31st; the time editor refuses it too, as it
        // is not a time.
        EXPECT_THROW(editor->SetValue("31.02.2025"), EConvertError);
        try {
            editor->SetValue("later");
            ADD_FAILURE() << refusal;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), refusal);
        }
        // The editors still hold the values set above, so an empty text is seen to clear them back
        // to zero.
        editor->SetValue("");
        EXPECT_EQ(editor->GetValue(), "");
    }
}

TEST(PropertyEditors, TheBaseKeepsItsDefaults)
{
    TSubject a, b;
    // The base class is used directly on an integer property, and its fixed text shows that it
    // does not read the value.
    auto editor = EditorOf<TvezPropertyEditor>("Int", { &a, &b });
    EXPECT_EQ(editor->GetValue(), "(Unknown)");
    EXPECT_EQ(editor->GetName(), "Int");
    EXPECT_EQ(editor->GetAttributes(), Multi);
    EXPECT_FALSE(editor->Edit()); // no values to step through
    editor->SetItemHeight(16);
    // Two more than the item height of 16.
    EXPECT_EQ(editor->GetExtraLBSize(), 18);
    EXPECT_EQ(editor->GetInstanceCount(), 2);
}

TEST(PropertyEditors, ANewValueSkipsInstancesThatCannotBeWritten)
{
    TSubject a, b;
    auto editor = std::make_unique<TvezIntegerProperty>(nullptr);
    // Binds the two subjects through different properties, which EditorOf cannot do as it takes
    // one name for all. The one that cannot be written comes first, so a write that stopped there
    // would never reach b.
    editor->AddInstance(&a, GetPropInfo(&a, "Fixed"));
    editor->AddInstance(&b, GetPropInfo(&b, "Int"));
    editor->SetValue("9");
    EXPECT_EQ(a.Fixed, 7);
    EXPECT_EQ(b.Int, 9);
    // The text still comes from the first instance, even though the write passed it over.
    EXPECT_EQ(editor->GetValue(), "7");
}

TEST(PropertyEditors, TheStandardEditorsAreRegisteredByTypeAndName)
{
    vezRegisterComponentProperties();
    vezRegisterStandardEditors();
    TSubject s;
    TFont font;
    // The lookup takes the object and the property's name besides its type. The last two cases
    // therefore ask about a font itself and not about the subject.
    struct {
        const TObject* Instance;
        const char* Property;
        TClassRef Expected;
    } cases[] = {
        { &s, "Color", vezPropertyEditorClass<TvezColorProperty>() },
        { &s, "Modal", vezPropertyEditorClass<TvezModalResultProperty>() },
        { &s, "Key", vezPropertyEditorClass<TvezShortCutProperty>() },
        { &s, "Cursor", vezPropertyEditorClass<TvezCursorProperty>() },
        { &s, "Stamp", vezPropertyEditorClass<TvezDateTimeProperty>() },
        { &s, "Day", vezPropertyEditorClass<TvezDateProperty>() },
        { &s, "Time", vezPropertyEditorClass<TvezTimeProperty>() },
        { &s, "Font", vezPropertyEditorClass<TvezFontProperty>() },
        { &font, "Name", vezPropertyEditorClass<TvezFontNameProperty>() },
        { &font, "Charset", vezPropertyEditorClass<TvezFontCharsetProperty>() },
    };
    for (const auto& c : cases) {
        const TPropInfo* info = GetPropInfo(c.Instance, c.Property);
        // Fatal, because the next line reads the type through this pointer.
        ASSERT_NE(info, nullptr) << c.Property;
        int index = vezPropertyEditors().GetPropertyEditor(info->Type, c.Instance, c.Property);
        // A negative index means that no editor is registered. Fatal too, since the index is used
        // to fetch the entry.
        ASSERT_GE(index, 0) << c.Property;
        EXPECT_TRUE(vezPropertyEditors().GetPropertyEditorItem(index)->EditorClass == c.Expected) << c.Property;
        EXPECT_NE(vezCreatePropertyEditor(c.Expected, nullptr), nullptr) << c.Property;
    }
    // Integer and double properties keep the default editors of their kind.
    EXPECT_EQ(vezPropertyEditors().GetPropertyEditor(&IntegerTypeInfo(), &s, "Int"), -1);
    EXPECT_EQ(vezPropertyEditors().GetPropertyEditor(&DoubleTypeInfo(), &s, "Float"), -1);
    // The registry is shared by the whole process, so the entries are taken out again; the colour
    // lookup then finds nothing.
    vezUnregisterStandardEditors();
    EXPECT_EQ(vezPropertyEditors().GetPropertyEditor(&ColorTypeInfo(), &s, "Color"), -1);
}

TEST(ComponentEditor, TheBaseDoesNothingButAddsMenuItems)
{
    TPopupMenu menu(nullptr);
    TvezComponentEditor editor(nullptr, nullptr, &menu);
    EXPECT_FALSE(editor.Edit());
    EXPECT_FALSE(editor.HasEditor());
    EXPECT_FALSE(editor.Execute(1, true));
    // The base adds no items of its own, so the two counted below come from AddItem alone.
    editor.GetMenuItems();
    EXPECT_EQ(menu.GetItems()->GetCount(), 0);
    // The number goes into the item's Tag and the flag into its check mark. Items are appended to
    // the menu given to the constructor, in the order of the calls.
    TMenuItem* first = editor.AddItem("Изменить...", 7, true);
    TMenuItem* second = editor.AddItem("Удалить", 8, false);
    ASSERT_EQ(menu.GetItems()->GetCount(), 2);
    EXPECT_EQ(menu.GetItems()->GetItem(0), first);
    EXPECT_EQ(menu.GetItems()->GetItem(1), second);
    EXPECT_EQ(first->GetCaption(), "Изменить...");
    EXPECT_EQ(first->Tag, 7);
    EXPECT_TRUE(first->GetChecked());
    EXPECT_FALSE(second->GetChecked());
    // The menu owns the items, so the test does not delete the pointers it was given.
    EXPECT_EQ(first->GetOwner(), &menu);
}
