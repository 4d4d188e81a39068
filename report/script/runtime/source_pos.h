#pragma once

#include <string>
#include <string_view>

// Where a piece of script text stands: its line and column, both counted
// from 1. The compile route carries positions in this form; they become
// "line:column" text only where they are shown or stored: the intermediate
// code's attributes, the script's error position, a debugger's line event.
struct TvsSourcePos {
    int Line { 0 };
    int Column { 0 };
    // False for a position nothing gave: it shows as an empty text.
    bool Known { false };

    static TvsSourcePos At(int line, int column) { return { line, column, true }; }
    // A "line:column" text; an empty one is an unknown position. The numbers
    // are read as far as they go, so a text of other characters stands at
    // 0:0 (intermediate code is data a host may hand over).
    static TvsSourcePos FromText(std::string_view text);

    std::string Text() const;
    bool operator==(const TvsSourcePos&) const = default;
};
