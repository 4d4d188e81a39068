/*
 * Joins a message's pieces in order, translating and filling those with a key.
 */
#include "platform/core/local_text.h"

TLocalText PlainText(std::string text) { return TLocalText { "", std::move(text), {} }; }

std::string RenderMessage(const TLocalMessage& message, const TTextLookup& lookup)
{
    std::string text;
    for (const TLocalText& piece : message) {
        // Skips formatting, so a file name that happens to look like a placeholder stays intact.
        if (piece.Key.empty()) {
            text += piece.Builtin;
            continue;
        }
        std::string found = lookup ? lookup(piece.Key, piece.Builtin) : piece.Builtin;
        text += FormatChecked(found, piece.Builtin, TFormatArgs(piece.Args.data(), piece.Args.size()));
    }
    return text;
}

std::string RenderMessage(const TLocalMessage& message) { return RenderMessage(message, nullptr); }
