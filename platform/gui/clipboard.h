#pragma once

#include <string>

// The desktop's clipboard, as text.

// True when the clipboard holds text (an empty text counts as none).
bool ClipboardHasText();
// The clipboard's text; empty when it holds none.
std::string GetClipboardText();
// Replaces what the clipboard holds with text.
void SetClipboardText(const std::string& text);
