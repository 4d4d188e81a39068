#pragma once

#include "platform/core/date_time.h"

#include <string>

// What goes into one mail; texts are UTF-8, the attachment raw bytes.
struct TvezMailMessage {
    TDateTime Date { 0 }; // local time
    std::string From;
    std::string To;
    std::string Subject;
    std::string Text;
    bool HasAttachment { false };
    std::string AttachName;
    std::string AttachType;
    std::string Attachment;
};

// The message as it goes after DATA: header lines, the text (7bit when it
// is ASCII, else Windows-1251 in Base64) and the attachment in Base64
// lines, every line ending in CR LF, a line that begins with "." sent with
// the dot doubled, and the terminating "." line.
std::string BuildMailMessage(const TvezMailMessage& message);

// A header text as it may stand in a header: itself when it is ASCII,
// else Windows-1251 encoded words, folded so that no word is longer than
// the protocol allows.
std::string EncodeMailHeaderText(const std::string& text);
