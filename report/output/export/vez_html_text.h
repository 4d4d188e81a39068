#pragma once

#include <string>
#include <string_view>

class TWideStrings;

// How texts and names reach an HTML page so that it stays well-formed and
// shows them as typed. Control bytes that no HTML page may hold (below
// 0x20 but the tab, and 0x7F) are dropped everywhere.

// The text of a cell: the lines joined by "<br>", "&" and quotes escaped,
// "<" and ">" escaped too unless the object allows HTML tags (whose tags
// then pass through), blanks trimmed; "&nbsp;" for an empty text.
std::string HTMLCellText(const TWideStrings& memo, bool htmlTags);
// The same for the lines as one text, each followed by CR LF.
std::string HTMLCellText(std::u16string_view lines, bool htmlTags);
// Element content (a title, a button's caption): "&", "<", ">" and quotes
// escaped.
std::string HTMLEscape(std::string_view text);
// A path used as a link: every byte but ASCII letters, digits, "/", "-",
// ".", "_" and "~" as "%XX", so that a name holding "#", "?", "%", ":",
// blanks or quotes still names its file, and nothing in it can end the
// attribute or the script string that holds it.
std::string HTMLPathLink(std::string_view path);
// The inside of a double-quoted JavaScript string in a script element:
// quotes and backslashes escaped, "<", ">" and control characters as
// "\xNN" so that the text cannot end the script.
std::string JSStringText(std::string_view text);
// A CSS font-family value: the name as it stands when it is made of
// letters, digits, blanks, "-" and "_" only, else a quoted CSS string
// whose quotes, backslashes and angle brackets are escaped.
std::string CSSFontFamily(std::string_view name);
