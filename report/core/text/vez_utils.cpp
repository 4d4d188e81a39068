/*
 * Gathers the engine's small helpers for checksums, hexadecimal text, numbers, bracketed
 * expressions, page lists, messages, temporary files and paths. They are largely independent of
 * one another, and the CRC table, built on first use, is the one thing kept here between calls.
 * Text that cannot be converted raises EConvertError. The stream functions work from position 0,
 * wherever the caller left the stream.
 */
#include "report/core/text/vez_utils.h"

#include "platform/core/exception.h"
#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"
#include "platform/core/hex.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/core/swap_file.h"
#include "platform/core/file_system.h"
#include "platform/core/utf16.h"
#include "platform/gdi/graphics.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/shell/shell.h"
#include "report/core/text/engine_resources.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// The polynomial has its bits in reversed order, which is why the code below shifts to the right
// and tests the lowest bit.
constexpr uint32_t kCrcPolynomial = 0xEDB88320u;

const std::array<uint32_t, 256>& CrcTable()
{
    // A local static is initialised once, even when several threads come here first together.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t {};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Eight steps, one per bit, give the effect of a whole byte, so CrcUpdate needs one
            // lookup per byte.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? kCrcPolynomial ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Takes and returns the raw running value, so data can be fed in pieces. Callers start with all
// bits set and invert the final result.
uint32_t CrcUpdate(uint32_t crc, const unsigned char* data, size_t count)
{
    const auto& table = CrcTable();
    for (size_t i = 0; i < count; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// The bracket scan on 8-bit or 16-bit text alike.
template<typename S>
S BrackedVariable(const S& text, const S& open, const S& close, int& start, int& end)
{
    using C = typename S::value_type;
    // Positions are 1-based. On entry end is the place of the opening bracket; on success start
    // receives the last unit of the matching closing bracket, so start lies behind end. For
    // "[a[b]]c" with end 1 the result is "a[b]" and start becomes 6. An empty pair also returns an
    // empty text, but sets start.
    const int length = static_cast<int>(text.size());
    if (text.empty() || open.empty() || close.empty() || end < 1 || end > length)
        return {};
    // i runs within the text; brackets are mostly one unit ("[" and "]").
    auto at = [&](int i, const S& what) {
        if (what.size() == 1)
            return text[static_cast<size_t>(i - 1)] == what[0];
        return static_cast<size_t>(i - 1) + what.size() <= text.size()
            && text.compare(static_cast<size_t>(i - 1), what.size(), what) == 0;
    };
    int depth = 0;
    bool doubleQuoted = false;
    bool singleQuoted = false;
    bool first = true;
    int i = end;
    while (i <= length) {
        const C c = text[static_cast<size_t>(i - 1)];
        // Brackets inside quotes do not count, so a quoted "]" does not end the expression.
        if (!doubleQuoted && !singleQuoted && at(i, open)) {
            ++depth;
            if (first) {
                end = i;
                first = false;
            }
            // Together with the step at the end of the loop this passes over a bracket of several
            // units.
            i += static_cast<int>(open.size()) - 1;
        } else if (!doubleQuoted && !singleQuoted && at(i, close)) {
            --depth;
            if (depth == 0) {
                start = i + static_cast<int>(close.size()) - 1;
                const int from = end + static_cast<int>(open.size());
                return text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(i - from));
            }
            i += static_cast<int>(close.size()) - 1;
        } else if (c == C('"') && !singleQuoted) {
            // A quote of one kind is an ordinary character inside the other kind.
            doubleQuoted = !doubleQuoted;
        } else if (c == C('\'') && !doubleQuoted) {
            singleQuoted = !singleQuoted;
        }
        // The scan has to begin on an opening bracket: after any other character the depth is
        // still 0 here and the result is empty. Text that ends before the depth returns to 0 gives
        // an empty result too.
        if (depth <= 0)
            return {};
        ++i;
    }
    return {};
}

// Whole decimal number of a page piece; EConvertError for anything else.
int64_t PageNumber(const std::string& piece)
{
    // Eighteen digits always fit 64 bits, so the loop below needs no overflow check. Signs are
    // refused like any other non-digit.
    if (piece.empty() || piece.size() > 18)
        throw EConvertError("'" + piece + "' is not a valid integer value");
    int64_t value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9')
            throw EConvertError("'" + piece + "' is not a valid integer value");
        value = value * 10 + (c - '0');
    }
    return value;
}

}

uint32_t vezCRC32(std::string_view bytes)
{
    // Empty input gives 0, as the starting value and the final inversion cancel out.
    return CrcUpdate(0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) ^ 0xFFFFFFFFu;
}

uint32_t vezStreamCRC32(TStream& stream)
{
    // The whole stream is summed, not just the rest from the current position, and the caller's
    // position is restored afterwards.
    int64_t saved = stream.GetPosition();
    stream.SetPosition(0);
    uint32_t crc = 0xFFFFFFFFu;
    std::array<unsigned char, 4096> buffer {};
    for (;;) {
        int64_t got = stream.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
        if (got <= 0)
            break;
        crc = CrcUpdate(crc, buffer.data(), static_cast<size_t>(got));
    }
    stream.SetPosition(saved);
    return crc ^ 0xFFFFFFFFu;
}

void vezSetCommaText(std::string_view text, TStrings& list, char separator)
{
    list.Clear();
    size_t start = 0;
    // Two separators in a row give an empty item, but one at the end adds nothing: "a,,b" makes
    // three items and "a," one.
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        list.Add(std::string(text.substr(start, end - start)));
        start = end + 1;
    }
}

std::string vezTrim(std::string_view text)
{
    size_t first = 0;
    size_t last = text.size();
    // Control characters go as well as blanks. The cast matters where char is signed: bytes of
    // multi-byte characters would be negative and be trimmed too.
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return std::string(text.substr(first, last - first));
}

std::string vezRemoveQuotes(const std::string& text)
{
    // One pair of quotes is taken off. A text of just two quotes is returned unchanged.
    if (text.size() > 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

std::string vezStreamToString(TStream& stream)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    stream.SetPosition(0);
    std::string result;
    // Each byte becomes two digits, the high half first. The stream is left at its end.
    result.reserve(static_cast<size_t>(stream.GetSize()) * 2);
    std::array<unsigned char, 4096> buffer {};
    for (;;) {
        int64_t got = stream.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
        if (got <= 0)
            break;
        for (int64_t i = 0; i < got; ++i) {
            result += kDigits[buffer[static_cast<size_t>(i)] >> 4];
            result += kDigits[buffer[static_cast<size_t>(i)] & 0x0F];
        }
    }
    return result;
}

void vezStringToStream(std::string_view text, TStream& stream)
{
    if (text.size() % 2 != 0)
        throw EConvertError("Hexadecimal text of odd length " + std::to_string(text.size()));
    // The text is decoded in full before the stream is touched, so a bad digit leaves the stream
    // as it was.
    std::string bytes(text.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = HexDigitValue(text[2 * i]);
        int low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            throw EConvertError("No hexadecimal digit at offset " + std::to_string(high < 0 ? 2 * i : 2 * i + 1));
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    stream.SetPosition(0);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

int vezRound(Extended value)
{
    // This has to come first: a NaN fails both comparisons below and would reach the conversion.
    if (std::isnan(value))
        return 0;
    constexpr Extended low = std::numeric_limits<int>::min();
    constexpr Extended high = std::numeric_limits<int>::max();
    // Values beyond the int range stop at its ends, which also makes the final cast exact.
    if (value <= low)
        return std::numeric_limits<int>::min();
    if (value >= high)
        return std::numeric_limits<int>::max();
    // Every layout step rounds. The library's nearbyint saves and restores
    // the floating-point environment on each call, and converting a long
    // double by truncation switches the x87 rounding mode twice; llrintl is
    // one store in the current mode, which is round-half-to-even (nothing
    // here changes it), the rounding this function gives.
    int64_t whole = std::llrintl(value);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(whole);
}

Extended vezStrToFloat(const std::string& text)
{
    const std::string separator = FormatSettings().DecimalSeparator;
    std::string plain;
    plain.reserve(text.size());
    for (char c : text) {
        if (c == ' ')
            continue;
        // Comma and point both count as the decimal separator, whichever the system uses, and
        // blanks are dropped wherever they stand: "1 234,5" is read as 1234.5.
        if (c == ',' || c == '.')
            plain += separator;
        else
            plain += c;
    }
    double value = 0;
    // Infinities and NaN are refused even if the parser accepts them.
    if (!TryStrToFloat(plain, value) || !std::isfinite(value))
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return value;
}

bool vezIsValidFloat(const std::string& text)
{
    // Running the real conversion keeps this test in agreement with what vezStrToFloat accepts.
    try {
        vezStrToFloat(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

std::string vezFloatToStr(Extended value)
{
    // Whole numbers are written without decimals, others with two: 3 stays "3" and 2.5 becomes
    // "2.50".
    if (value == std::floor(value))
        return FloatToStr(static_cast<double>(value));
    return FormatFloat("0.00", static_cast<double>(value));
}

std::string vezFloat2Str(Extended value, int decimals)
{
    // A whole number drops its decimals whatever was asked for. Infinity equals its own floor and
    // is excluded first; the limit keeps the cast within 64 bits.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e18)
        return std::to_string(static_cast<int64_t>(value));
    if (decimals < 0)
        decimals = 0;
    // With 30 decimals the longest double needs 309 digits before the point, a sign and the point,
    // 341 characters in all, which fits the buffer.
    if (decimals > 30)
        decimals = 30;
    // Always with a point: the text goes into files read by other programs,
    // whatever the system's locale says.
    std::array<char, 400> buffer {};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(value),
        std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return FloatToStr(static_cast<double>(value));
    return std::string(buffer.data(), end);
}

std::string vezGetBrackedVariable(const std::string& text, const std::string& open, const std::string& close,
                                  int& start, int& end)
{
    return BrackedVariable(text, open, close, start, end);
}

std::u16string vezGetBrackedVariableW(const std::u16string& text, const std::u16string& open,
                                      const std::u16string& close, int& start, int& end)
{
    return BrackedVariable(text, open, close, start, end);
}

void vezErrorMsg(const std::string& text) { MessageBox(text, vezResources().Get("mbError"), MB_OK | MB_ICONERROR); }

int vezConfirmMsg(const std::string& text, unsigned buttons)
{
    return MessageBox(text, vezResources().Get("mbConfirm"), buttons | MB_ICONQUESTION);
}

void vezInfoMsg(const std::string& text)
{
    MessageBox(text, vezResources().Get("mbInfo"), MB_OK | MB_ICONINFORMATION);
}

void vezParsePageNumbers(const std::string& text, TStrings& list, int pageCount)
{
    list.Clear();
    std::string plain;
    for (char c : text)
        if (c != ' ')
            plain += c;
    if (plain.empty())
        return;
    // A dash at the very end of the text means up to the last page: "5-" with 12 pages becomes
    // "5-12". A piece left open before a comma, as in "3-,7", raises EConvertError.
    if (plain.back() == '-')
        plain += std::to_string(pageCount);
    // Numbers are gathered here first, so a bad piece leaves list empty instead of half filled.
    // Order and duplicates are kept as typed.
    std::vector<std::string> numbers;
    size_t start = 0;
    // With <= a comma at the end still yields a last, empty piece, which PageNumber refuses.
    while (start <= plain.size()) {
        size_t end = plain.find(',', start);
        if (end == std::string::npos)
            end = plain.size();
        std::string piece = plain.substr(start, end - start);
        start = end + 1;
        size_t dash = piece.find('-');
        if (dash == std::string::npos) {
            // Converting to a number and back drops leading zeros. A single page is not compared
            // with pageCount; ranges are cut to it below.
            numbers.push_back(std::to_string(PageNumber(piece)));
            continue;
        }
        // Ranges are cut to 1..pageCount, so a huge upper end cannot make a huge list: "0-3" gives
        // 1, 2, 3. A backward range such as "5-2" gives nothing.
        int64_t from = std::max<int64_t>(PageNumber(piece.substr(0, dash)), 1);
        int64_t to = std::min<int64_t>(PageNumber(piece.substr(dash + 1)), pageCount);
        for (int64_t n = from; n <= to; ++n)
            numbers.push_back(std::to_string(n));
    }
    for (const std::string& n : numbers)
        list.Add(n);
}

std::string HTMLRGBColor(int32_t color)
{
    const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(color));
    std::array<char, 8> buffer {};
    // Red is the lowest byte of a colour but comes first in HTML: 0x000080FF becomes #FF8000. That
    // is seven characters, and the buffer has room for the closing zero.
    std::snprintf(buffer.data(), buffer.size(), "#%02X%02X%02X", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    return buffer.data();
}

std::string GetTemporaryFolder() { return TempFolder(); }

std::string GetTempFile() { return CreateSwapFile("", "vez"); }

std::string vezCreateTempFile(const std::string& folder)
{
    // An empty folder has to leave here, since back() below needs at least one character.
    if (folder.empty())
        return GetTempFile();
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    return CreateSwapFile(path, "vez");
}

std::string GetAppFileName() { return Application ? Application->GetExeName() : ProgramFileName(); }

std::string GetAppPath()
{
    std::string exe = GetAppFileName();
    size_t slash = exe.find_last_of('/');
    // The slash is kept, so a file name can be appended directly: "/opt/app/run" gives
    // "/opt/app/". A name without a slash gives an empty path.
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string vezReverseString(const std::string& text)
{
    // Reversing the UTF-8 bytes would tear multi-byte characters apart, so the work is done on
    // UTF-16 units.
    std::u16string wide = Utf8ToUtf16(text);
    std::u16string reversed;
    reversed.reserve(wide.size());
    for (size_t i = wide.size(); i > 0;) {
        --i;
        // A surrogate pair stays one character.
        if (i > 0 && wide[i] >= 0xDC00 && wide[i] <= 0xDFFF && wide[i - 1] >= 0xD800 && wide[i - 1] <= 0xDBFF) {
            // The pair goes out in its original order, and the extra step back keeps its first
            // half from being written twice.
            reversed += wide[i - 1];
            reversed += wide[i];
            --i;
        } else {
            reversed += wide[i];
        }
    }
    return Utf16ToUtf8(reversed);
}

std::string vezUnixPath2WinPath(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}
