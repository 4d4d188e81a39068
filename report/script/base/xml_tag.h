#pragma once

#include <string>
#include <utility>

// How both XML readers (the script engine's and the templates') take one
// tag apart, whatever their buffering: they find the "<" themselves, then
// hand over a source of the following bytes, which gives -1 at the end.
// Quotes are not special: the first ">" ends a tag.

enum class TXMLTagRead {
    Tag,     // a tag up to its ">"
    Comment, // a comment, passed over whole
    Broken   // the bytes ran out or a "<" came first: the last byte taken is at fault
};

// comment -> "<!--" chars "-->"; a run of exactly two "-" before ">" ends
// it, so "--->" does not. False when the bytes run out first.
template <typename TNextByte>
bool SkipXMLComment(TNextByte& next)
{
    int dashes = 0;
    for (;;) {
        int c = next();
        if (c < 0)
            return false;
        if (dashes == 2) {
            if (c == '>')
                return true;
            dashes = 0;
        } else if (c == '-') {
            ++dashes;
        } else {
            dashes = 0;
        }
    }
}

// The bytes behind a tag's "<" up to its ">", into tag. A tag starting
// "!--" is a comment and is skipped to its end.
template <typename TNextByte>
TXMLTagRead ReadXMLTag(TNextByte&& next, std::string& tag)
{
    tag.clear();
    for (;;) {
        int c = next();
        if (c < 0 || c == '<')
            return TXMLTagRead::Broken;
        if (c == '>')
            return TXMLTagRead::Tag;
        tag += static_cast<char>(c);
        if (tag.size() == 3 && tag == "!--")
            return SkipXMLComment(next) ? TXMLTagRead::Comment : TXMLTagRead::Broken;
    }
}

// A tag's text split at its first blank into name and attribute text.
// Blanks before ">" belong to no attribute, so a tag whose text then ends
// in "/" is empty whatever stood between. The writers put one blank before
// an attribute text that lacks one; more blanks there are dropped, so a
// text reads back the same. The name may come out empty ("<>", "< a>").
inline void SplitXMLTag(std::string tag, std::string& name, std::string& text)
{
    while (!tag.empty() && tag.back() == ' ')
        tag.pop_back();
    size_t blank = tag.find(' ');
    if (blank == std::string::npos) {
        name = std::move(tag);
        text.clear();
        return;
    }
    name = tag.substr(0, blank);
    text = tag.substr(tag.find_first_not_of(' ', blank));
}
