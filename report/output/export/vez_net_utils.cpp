/*
 * Turns dates, bytes, file names and error numbers into the texts a mail client sends or shows,
 * and picks fields out of received headers. The functions keep no state between calls and share
 * only constant tables. Local dates are shifted to UTC and then formatted by the GMT function. A
 * system error number goes through SocketErrorCodeOf first, so that GetSocketErrorText can find it
 * in its table.
 */
#include "report/output/export/vez_net_utils.h"

#include "platform/core/time_zone.h"
#include "platform/loop/event_loop.h"
#include "platform/net/mime_types.h"
#include "platform/net/socket_error.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace {

// A character's position is its 6-bit value. Encoding indexes the string and decoding searches it,
// so the order must not change.
constexpr std::string_view Base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Meant for values from 0 to 99: 6 becomes "06", while a third digit would be cut off by PadLeft.
std::string TwoDigits(int value)
{
    return PadLeft(std::to_string(value), '0', 2);
}

// An unknown character gives the same value as "A" and still takes up six bits in Base64Decode.
// Line breaks are not skipped, so callers have to remove them first.
int Base64Value(char c)
{
    size_t at = Base64Alphabet.find(c);
    return at == std::string_view::npos ? 0 : static_cast<int>(at);
}

struct TSocketErrorEntry {
    int Code;
    const char* Text;
};

constexpr TSocketErrorEntry SocketErrors[] = {
    { 500, "Exception occured with astadataset" },
    { 501, "Unauthorized remote control attempted" },
    { 10004, "Interrupted system call." },
    { 10009, "Bad file number." },
    { 10013, "Access denied." },
    { 10014, "Bad address." },
    { 10022, "Invalid argument." },
    { 10024, "Too many open files." },
    { 10035, "Operation would block. Check also the DataToSend property of the component (if any)." },
    { 10036, "Operation now in progress." },
    { 10037, "Operation already in progress." },
    { 10038, "Socket operation on non-socket." },
    { 10039, "Destination address required." },
    { 10040, "Message too long." },
    { 10041, "Protocol wrong type for socket." },
    { 10042, "Bad protocol option." },
    { 10043, "Protocol not supported." },
    { 10044, "Socket type not supported." },
    { 10045, "Operation not supported on socket." },
    { 10046, "Protocol family not supported." },
    { 10047, "Address family not supported by protocol family." },
    { 10048, "Address already in use." },
    { 10049, "Can't assign requested address." },
    { 10050, "Network is down." },
    { 10051, "Network is unreachable." },
    { 10052, "Net dropped connection or reset." },
    { 10053, "Software caused connection abort." },
    { 10054, "Connection reset by peer." },
    { 10055, "No buffer space available." },
    { 10056, "Socket is already connected." },
    { 10057, "Socket is not connected." },
    { 10058, "Can't send after socket shutdown." },
    { 10059, "Too many references, can't splice." },
    { 10060, "Connection timed out." },
    { 10061, "Connection refused." },
    { 10062, "Too many levels of symbolic links." },
    { 10063, "File name too long." },
    { 10064, "Host is down." },
    { 10065, "No route to host." },
    { 10066, "Directory not empty." },
    { 10067, "Too many processes." },
    { 10068, "Too many users." },
    { 10069, "Disc Quota Exceeded." },
    { 10070, "Stale NFS file handle." },
    { 10071, "Too many levels of remote in path." },
    { 10091, "Network subsystem is unavailable." },
    { 10092, "WINSOCK DLL Version out of range." },
    { 10093, "Winsock not loaded yet." },
    { 11001, "Host not found." },
    { 11002, "Non-authoritative 'Host not found' (try again or check DNS setup)." },
    { 11003, "Non-recoverable errors: FORMERR, REFUSED, NOTIMP." },
    { 11004, "Valid name, no data record (check DNSsetup)." },
};

// Pairs the system's errno constants with Winsock numbers. The names are used because errno values
// differ between systems. Several system codes may share one number, as ESHUTDOWN and EPIPE do
// with 10058.
constexpr std::pair<int, int> SystemToSocketCodes[] = {
    { EINTR, 10004 },
    { EBADF, 10009 },
    { EACCES, 10013 },
    { EFAULT, 10014 },
    { EINVAL, 10022 },
    { EMFILE, 10024 },
    { EWOULDBLOCK, 10035 },
    { EINPROGRESS, 10036 },
    { EALREADY, 10037 },
    { ENOTSOCK, 10038 },
    { EDESTADDRREQ, 10039 },
    { EMSGSIZE, 10040 },
    { EPROTOTYPE, 10041 },
    { ENOPROTOOPT, 10042 },
    { EPROTONOSUPPORT, 10043 },
    { ESOCKTNOSUPPORT, 10044 },
    { EOPNOTSUPP, 10045 },
    { EPFNOSUPPORT, 10046 },
    { EAFNOSUPPORT, 10047 },
    { EADDRINUSE, 10048 },
    { EADDRNOTAVAIL, 10049 },
    { ENETDOWN, 10050 },
    { ENETUNREACH, 10051 },
    { ENETRESET, 10052 },
    { ECONNABORTED, 10053 },
    { ECONNRESET, 10054 },
    { ENOBUFS, 10055 },
    { EISCONN, 10056 },
    { ENOTCONN, 10057 },
    { ESHUTDOWN, 10058 },
    { EPIPE, 10058 },
    { ETOOMANYREFS, 10059 },
    { ETIMEDOUT, 10060 },
    { ECONNREFUSED, 10061 },
    { ELOOP, 10062 },
    { ENAMETOOLONG, 10063 },
    { EHOSTDOWN, 10064 },
    { EHOSTUNREACH, 10065 },
    { ENOTEMPTY, 10066 },
    { EUSERS, 10068 },
    { EDQUOT, 10069 },
    { ESTALE, 10070 },
    { EREMOTE, 10071 },
    { SocketErrorHostNotFound, 11001 },
};

}

// The value is labelled GMT without any conversion, so a local time must go through
// DateTimeToRFCDateTime instead.
std::string GMTDateTimeToRFCDateTime(TDateTime value)
{
    // The names are fixed in English because mail headers require them whatever the user's locale
    // is.
    static constexpr std::array<const char*, 7> Days { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static constexpr std::array<const char*, 12> Months { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    TDateTimeParts p = DecodeDateTime(value);
    // DayOfWeek and Month count from 1, with Sunday as day 1: Sunday, 6 December gives the indexes
    // 0 and 11.
    return std::string(Days[static_cast<size_t>(p.DayOfWeek - 1)]) + ", " + TwoDigits(p.Day) + " "
        + Months[static_cast<size_t>(p.Month - 1)] + " " + std::to_string(p.Year) + " " + TwoDigits(p.Hour) + ":"
        + TwoDigits(p.Minute) + ":" + TwoDigits(p.Second) + " GMT";
}

std::string DateTimeToRFCDateTime(TDateTime local)
{
    // A TDateTime counts in days, hence the division by the 1440 minutes of a day. At an offset of
    // +120 minutes 16:05 becomes 14:05.
    return GMTDateTimeToRFCDateTime(local - LocalUtcOffsetMinutes(local) / 1440.0);
}

// A text that is too long loses its end, not its beginning: "123" at width 2 gives "12", while "7"
// filled with "0" gives "07".
std::string PadLeft(const std::string& text, char fill, int width)
{
    // Tested before the cast, since a negative width would turn into a huge size_t.
    if (width <= 0)
        return {};
    size_t w = static_cast<size_t>(width);
    if (text.size() >= w)
        return text.substr(0, w);
    return std::string(w - text.size(), fill) + text;
}

std::string PadRight(const std::string& text, char fill, int width)
{
    if (width <= 0)
        return {};
    size_t w = static_cast<size_t>(width);
    if (text.size() >= w)
        return text.substr(0, w);
    return text + std::string(w - text.size(), fill);
}

std::string Base64Encode(std::string_view bytes)
{
    // Each started group of three bytes takes four characters, so 4 bytes need (4 + 2) / 3 * 4 =
    // 8. Filling with "=" beforehand means the tail below has no padding to write.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended and
    // spoiling the neighbouring bits.
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    char* to = out.data();
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form one 24-bit number that is cut into four 6-bit indexes: "Man" is
        // 0x4D616E, giving 19, 22, 5 and 46, or "TWFu".
        uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        *to++ = Base64Alphabet[v >> 18 & 63];
        *to++ = Base64Alphabet[v >> 12 & 63];
        *to++ = Base64Alphabet[v >> 6 & 63];
        *to++ = Base64Alphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The absent bytes count as zero bits: "M" gives the indexes 19 and 16, so "TQ==", and
        // "Ma" gives "TWE=".
        uint32_t v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
        *to++ = Base64Alphabet[v >> 18 & 63];
        *to++ = Base64Alphabet[v >> 12 & 63];
        if (rest == 2)
            *to = Base64Alphabet[v >> 6 & 63];
    }
    return out;
}

std::string Base64Decode(std::string_view text)
{
    // Remembered because padding tells that the text is complete, in which case leftover bits are
    // dropped at the end.
    bool padded = false;
    while (!text.empty() && text.back() == '=') {
        text.remove_suffix(1);
        padded = true;
    }
    std::string out;
    out.reserve(text.size() * 3 / 4 + 1);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        // Six new bits enter at the bottom. At most 12 are waiting at a time, so the mask drops
        // only bits already written out.
        bits = (bits << 6 | static_cast<uint32_t>(Base64Value(c))) & 0xFFFFFF;
        count += 6;
        // For "TWFu" count runs 6, 12, 10, 8; the last three each release a byte and leave 4, 2
        // and 0 bits.
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>(bits >> count & 0xFF);
        }
    }
    // count is now 0, 2 or 4 (6 for a single leftover character): the bits
    // of a byte the input did not finish.
    if (!padded && count > 0) {
        // The leftover bits move to the top of a byte, and the mask removes those already written.
        // Unpadded "TR" leaves 0001, so 0x10 follows the "M"; "TQ" leaves 0000 and adds nothing.
        unsigned partial = (bits << (8 - count)) & 0xFF;
        if (partial != 0)
            out += static_cast<char>(partial);
    }
    return out;
}

std::string GetFileMIMEType(const std::string& fileName)
{
    std::string type = MimeTypeOfFileName(fileName);
    return type.empty() ? "application/octet-stream" : type;
}

std::string GetSocketErrorText(int code)
{
    const char* text = "Unknown error";
    for (const TSocketErrorEntry& e : SocketErrors)
        if (e.Code == code)
            text = e.Text;
    // No space is put before the number: 10061 gives "Connection refused.(10061)".
    return std::string(text) + "(" + std::to_string(code) + ")";
}

// The first matching pair is taken. A number already in the table's own numbering passes through
// unless it equals one of the system codes.
int SocketErrorCodeOf(int systemCode)
{
    for (const auto& [system, socket] : SystemToSocketCodes)
        if (system == systemCode)
            return socket;
    return systemCode;
}

// The pause keeps a waiting loop from using a full processor core. Event handlers can run inside
// this call, so the caller's state may have changed when it returns.
void PMessages()
{
    ProcessMessages();
    SleepMs(1);
}

// The match is case-sensitive and takes the first occurrence anywhere in header. The field text
// should include the colon and the space: "Subject: " in "Subject: Hi" plus CR LF gives "Hi",
// whereas "Subject:" would keep the leading space.
std::string ParseHeaderField(std::string_view field, std::string_view header)
{
    size_t at = header.find(field);
    if (at == std::string_view::npos)
        return {};
    size_t start = at + field.size();
    size_t end = header.find("\r\n", start);
    if (end == std::string_view::npos)
        return {};
    return std::string(header.substr(start, end - start));
}
