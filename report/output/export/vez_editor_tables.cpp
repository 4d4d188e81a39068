/*
 * Turns stored numbers into fixed English names and back, for colours, charsets, cursors and
 * keyboard shortcuts. The identifier tables are built on first use, kept for the life of the
 * program and handed out by const reference; vezIdentOf and vezValueOf search whichever table they
 * are given. Shortcut texts are put together and taken apart by way of two local helpers that read
 * the same key table, so a key written by one is understood by the other.
 */
#include "report/output/export/vez_editor_tables.h"

#include "platform/core/text_case.h"

namespace {

// The system colours are these indexes above this base.
constexpr int64_t SystemColorBase = 0x80000000LL;
// The three bits lie above the low byte, so a key code and any mix of them combine with a plain
// OR.
constexpr uint16_t ShiftBit = 0x2000;
constexpr uint16_t CtrlBit = 0x4000;
constexpr uint16_t AltBit = 0x8000;

// The names of the keys that are neither letters nor digits.
struct TKeyName {
    uint8_t Key;
    const char* Name;
};

constexpr TKeyName KeyNames[] = {
    { 0x08, "Backspace" }, { 0x09, "Tab" }, { 0x0D, "Enter" }, { 0x1B, "Esc" }, { 0x20, "Space" },
    { 0x21, "PgUp" }, { 0x22, "PgDn" }, { 0x23, "End" }, { 0x24, "Home" }, { 0x25, "Left" }, { 0x26, "Up" },
    { 0x27, "Right" }, { 0x28, "Down" }, { 0x2D, "Ins" }, { 0x2E, "Del" },
};

constexpr uint8_t KeyF1 = 0x70;
constexpr int FunctionKeys = 12;

// Empty for a key without a name, which vezShortCutToText takes as no shortcut at all.
std::string KeyName(uint8_t key)
{
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    // The codes run from 0x70 up to 0x7B: 0x74 gives 0x74 - 0x70 + 1 = 5, so "F5".
    if (key >= KeyF1 && key < KeyF1 + FunctionKeys)
        return "F" + std::to_string(key - KeyF1 + 1);
    for (const TKeyName& k : KeyNames)
        if (k.Key == key)
            return k.Name;
    return {};
}

// The reverse of KeyName, in either letter case. When it returns false, key is left as it was.
bool KeyOfName(const std::string& name, uint8_t& key)
{
    // One character can be only a letter or a digit here; anything else falls through and fails,
    // as no name below is that short.
    if (name.size() == 1) {
        char c = name[0];
        // ASCII small letters sit 32 above the capitals, and the key codes are the capitals: 'c',
        // 99, becomes 67, 'C'.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            key = static_cast<uint8_t>(c);
            return true;
        }
    }
    // Whole names are compared, so "F13" or "F05" matches nothing.
    for (int i = 0; i < FunctionKeys; ++i)
        if (SameText(name, "F" + std::to_string(i + 1))) {
            key = static_cast<uint8_t>(KeyF1 + i);
            return true;
        }
    for (const TKeyName& k : KeyNames)
        if (SameText(name, k.Name)) {
            key = k.Key;
            return true;
        }
    return false;
}

}

const std::vector<TvezIdentEntry>& vezColorNames()
{
    static const std::vector<TvezIdentEntry> table = [] {
        std::vector<TvezIdentEntry> t = {
            { "clBlack", 0 }, { "clMaroon", 128 }, { "clGreen", 32768 }, { "clOlive", 32896 },
            { "clNavy", 8388608 }, { "clPurple", 8388736 }, { "clTeal", 8421376 }, { "clGray", 8421504 },
            { "clSilver", 12632256 }, { "clRed", 255 }, { "clLime", 65280 }, { "clYellow", 65535 },
            { "clBlue", 16711680 }, { "clFuchsia", 16711935 }, { "clAqua", 16776960 }, { "clWhite", 16777215 },
        };
        // The position of a name is its index, so the order carries the values and a name moved or
        // inserted shifts those after it.
        const char* system[] = { "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu",
            "clWindow", "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder",
            "clInactiveBorder", "clAppWorkSpace", "clHighlight", "clHighlightText", "clBtnFace", "clBtnShadow",
            "clGrayText", "clBtnText", "clInactiveCaptionText", "clBtnHighlight", "cl3DDkShadow", "cl3DLight",
            "clInfoText", "clInfoBk" };
        // The count must equal the number of names above. In 64 bits the sums stay positive:
        // clWindow, index 5, becomes 0x80000005 = 2147483653, so a 32-bit colour has to be widened
        // without its sign to be found.
        for (int64_t i = 0; i < 25; ++i)
            t.push_back({ system[i], SystemColorBase + i });
        // Above the largest 24-bit colour, 0xFFFFFF, and below the system colours, so it collides
        // with neither.
        t.push_back({ "clNone", 0x1FFFFFFF });
        return t;
    }();
    return table;
}

const std::vector<TvezIdentEntry>& vezCharsetNames()
{
    static const std::vector<TvezIdentEntry> table = {
        { "ANSI_CHARSET", 0 }, { "DEFAULT_CHARSET", 1 }, { "SYMBOL_CHARSET", 2 }, { "MAC_CHARSET", 77 },
        { "SHIFTJIS_CHARSET", 128 }, { "HANGEUL_CHARSET", 129 }, { "JOHAB_CHARSET", 130 },
        { "GB2312_CHARSET", 134 }, { "CHINESEBIG5_CHARSET", 136 }, { "GREEK_CHARSET", 161 },
        { "TURKISH_CHARSET", 162 }, { "HEBREW_CHARSET", 177 }, { "ARABIC_CHARSET", 178 },
        { "BALTIC_CHARSET", 186 }, { "RUSSIAN_CHARSET", 204 }, { "THAI_CHARSET", 222 },
        { "EASTEUROPE_CHARSET", 238 }, { "OEM_CHARSET", 255 },
    };
    return table;
}

const std::vector<TvezIdentEntry>& vezCursorNames()
{
    // crSizeAll and crSize share -22. vezIdentOf takes the first match, so crSizeAll must stay
    // ahead, and crSize must stay last for vezListedCursorCount to leave out just the alias.
    static const std::vector<TvezIdentEntry> table = {
        { "crDefault", 0 }, { "crArrow", -2 }, { "crCross", -3 }, { "crIBeam", -4 }, { "crSizeNESW", -6 },
        { "crSizeNS", -7 }, { "crSizeNWSE", -8 }, { "crSizeWE", -9 }, { "crUpArrow", -10 },
        { "crHourGlass", -11 }, { "crDrag", -12 }, { "crNoDrop", -13 }, { "crHSplit", -14 }, { "crVSplit", -15 },
        { "crMultiDrag", -16 }, { "crSQLWait", -17 }, { "crNo", -18 }, { "crAppStart", -19 }, { "crHelp", -20 },
        { "crHandPoint", -21 }, { "crSizeAll", -22 }, { "crSize", -22 },
    };
    return table;
}

// On false, name keeps what it held.
bool vezIdentOf(const std::vector<TvezIdentEntry>& table, int64_t value, std::string& name)
{
    for (const TvezIdentEntry& e : table)
        if (e.Value == value) {
            name = e.Name;
            return true;
        }
    return false;
}

bool vezValueOf(const std::vector<TvezIdentEntry>& table, const std::string& name, int64_t& value)
{
    for (const TvezIdentEntry& e : table)
        if (SameText(name, e.Name)) {
            value = e.Value;
            return true;
        }
    return false;
}

// Bits other than the three modifiers and the low byte are ignored. 0x6070 holds 0x2000, 0x4000
// and key 0x70 and gives "Shift+Ctrl+F1".
std::string vezShortCutToText(uint16_t shortCut)
{
    std::string key = KeyName(static_cast<uint8_t>(shortCut & 0xFF));
    if (key.empty())
        return {};
    std::string text;
    if (shortCut & ShiftBit)
        text += "Shift+";
    if (shortCut & CtrlBit)
        text += "Ctrl+";
    if (shortCut & AltBit)
        text += "Alt+";
    return text + key;
}

// Peels off one modifier at a time until the last part, which must be the key. "Ctrl+Shift+F5"
// gives 0x4000 | 0x2000 | 0x74 = 0x6074. Modifiers may come in any order, and a repeated one
// changes nothing.
uint16_t vezTextToShortCut(const std::string& text)
{
    uint16_t modifiers = 0;
    std::string rest = text;
    for (;;) {
        size_t plus = rest.find('+');
        // A "+" at the very end would be the key itself, which no listed
        // shortcut uses.
        if (plus == std::string::npos || plus + 1 >= rest.size())
            break;
        std::string word = rest.substr(0, plus);
        // One unknown word voids the whole text, so a misspelt modifier does not yield the bare
        // key.
        if (SameText(word, "Shift"))
            modifiers |= ShiftBit;
        else if (SameText(word, "Ctrl"))
            modifiers |= CtrlBit;
        else if (SameText(word, "Alt"))
            modifiers |= AltBit;
        else
            return 0;
        rest = rest.substr(plus + 1);
    }
    uint8_t key = 0;
    if (!KeyOfName(rest, key))
        return 0;
    return static_cast<uint16_t>(modifiers | key);
}

// 26 Ctrl letters, 26 Ctrl+Alt letters, 4 x 12 function keys and 8 editing keys make the 108.
const std::vector<uint16_t>& vezListedShortCuts()
{
    static const std::vector<uint16_t> list = [] {
        std::vector<uint16_t> l;
        for (char c = 'A'; c <= 'Z'; ++c)
            l.push_back(static_cast<uint16_t>(CtrlBit | c));
        for (char c = 'A'; c <= 'Z'; ++c)
            l.push_back(static_cast<uint16_t>(CtrlBit | AltBit | c));
        // The twelve keys are listed for one modifier set before the next: plain, Ctrl, Shift,
        // then Shift+Ctrl.
        for (uint16_t modifiers : { uint16_t(0), CtrlBit, ShiftBit, uint16_t(ShiftBit | CtrlBit) })
            for (int i = 0; i < FunctionKeys; ++i)
                l.push_back(static_cast<uint16_t>(modifiers | (KeyF1 + i)));
        const uint16_t ins = 0x2D, del = 0x2E, back = 0x08;
        for (uint16_t s : { ins, uint16_t(ShiftBit | ins), uint16_t(CtrlBit | ins), del, uint16_t(ShiftBit | del),
                 uint16_t(CtrlBit | del), uint16_t(AltBit | back), uint16_t(ShiftBit | AltBit | back) })
            l.push_back(s);
        return l;
    }();
    return list;
}
