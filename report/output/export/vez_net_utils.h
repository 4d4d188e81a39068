#pragma once

#include "platform/core/date_time.h"

#include <string>
#include <string_view>

// Helpers of the mail client: dates of mail headers, Base64, MIME types,
// socket error texts, message pumping and header fields.

// "Sun, 06 Dec 2026 14:05:09 GMT" for a date-time that already is UTC.
std::string GMTDateTimeToRFCDateTime(TDateTime value);
// The same for a local date-time, turned to UTC with the zone offset in
// force at that moment.
std::string DateTimeToRFCDateTime(TDateTime local);

// Width 0 or less gives an empty text; a longer text keeps its first width
// characters, a shorter one is filled on the left (right) with fill.
std::string PadLeft(const std::string& text, char fill, int width);
std::string PadRight(const std::string& text, char fill, int width);

// Standard Base64 with "=" padding and no line breaks.
std::string Base64Encode(std::string_view bytes);
// Lenient: trailing "=" are ignored, characters outside the alphabet count
// as 0, and unpadded input whose length is no multiple of four keeps a
// non-zero partial last byte (its leftover bits at the top of the byte).
std::string Base64Decode(std::string_view text);

// The MIME type of a file by its extension; "application/octet-stream"
// when the system knows none.
std::string GetFileMIMEType(const std::string& fileName);

// The text of a socket error code of the table below, "Unknown error" for
// any other, followed by "(" + code + ")".
std::string GetSocketErrorText(int code);
// The socket layer reports system error numbers (and its own code for an
// unknown host); the mail client's texts are numbered as in the table
// (10061 refused, 10060 timed out, 11001 host not found ...). A number
// without a counterpart is returned as it is.
int SocketErrorCodeOf(int systemCode);

// Handles the pending events and pauses for a millisecond.
void PMessages();

// The text after field in header up to the next CR LF; empty when the field
// is missing or no CR LF follows it.
std::string ParseHeaderField(std::string_view field, std::string_view header);
