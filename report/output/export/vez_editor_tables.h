#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The identifier tables through which the property editors show colours,
// font charsets and cursors by name, and the shortcut texts.

struct TvezIdentEntry {
    const char* Name;
    int64_t Value;
};

// 42 colours: the sixteen named ones, the 25 system colours and clNone.
const std::vector<TvezIdentEntry>& vezColorNames();
// The 18 font charsets.
const std::vector<TvezIdentEntry>& vezCharsetNames();
// The 22 cursors, the last ("crSize") an alias read but never listed.
const std::vector<TvezIdentEntry>& vezCursorNames();
// The number of cursors offered in value lists: all but the alias.
constexpr int vezListedCursorCount = 21;

// The name of value in the table (the first entry with it); false when it
// has none.
bool vezIdentOf(const std::vector<TvezIdentEntry>& table, int64_t value, std::string& name);
// The value of a name (compared without regard to ASCII case); false when
// the table has no such name.
bool vezValueOf(const std::vector<TvezIdentEntry>& table, const std::string& name, int64_t& value);

// A shortcut is 16 bits: the key code in the low byte, Shift 0x2000,
// Ctrl 0x4000, Alt 0x8000. Its text names the modifiers in the order
// Shift, Ctrl, Alt, then the key ("Shift+Ctrl+F1", "Alt+Backspace"); the
// names are fixed English ones whatever the desktop's language.
std::string vezShortCutToText(uint16_t shortCut);
// 0 for a text that names no shortcut.
uint16_t vezTextToShortCut(const std::string& text);
// The 108 shortcuts offered in value lists, in their order.
const std::vector<uint16_t>& vezListedShortCuts();
