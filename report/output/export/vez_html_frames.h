#pragma once

#include <string>

// The two pages around a report exported with a navigator: the frameset in
// the main file, and the navigator page in its top frame, whose buttons and
// page box turn the pages of the main frame by script.

// What the navigator page is filled with, each as it is written: the
// caller escapes every value for its place.
struct TvezHTMLNavigatorValues {
    int PageCount { 0 };
    // The report's file name as HTMLCodeStr gives it.
    std::string RepName;
    bool Multipage { false };
    // Put before the page files' names (JavaScript string text).
    std::string Prefix;
    std::string RefreshBody;
    std::string PrintBody;
    // The button captions and the total's label (element content).
    std::string First;
    std::string Prev;
    std::string Next;
    std::string Last;
    // Written in front of the total's cell.
    std::string BeforeTotal;
    std::string Total;
};

std::string vezHTMLNavigatorPage(const TvezHTMLNavigatorValues& values);

// title is element content; frameFolder, the folder of the navigator and
// the pages as a link, ends in "/" or is a name prefix.
std::string vezHTMLFrameset(const std::string& title, const std::string& frameFolder, bool multipage);

// The first lines of every page the export writes.
extern const char vezHTMLDoctype[];
extern const char vezHTMLCharsetMeta[];
extern const char vezHTMLGeneratorMeta[];
