/*
 * Implements a value that carries a type code beside tagged storage, together with its conversions
 * and text operations. Numeric conversions pass through TVarNumber, which keeps integers and
 * currency exact and lets strings be parsed on the way, and then round or range-check for the
 * target. Short strings sit inside the storage, while longer ones and arrays are shared between
 * copies and duplicated before a write. Shared text blocks also cache UTF-8 facts and one
 * character position, so code that edits a text has to deal with both caches.
 */
#include "platform/variant/variant.h"

#include "platform/core/ascii_case.h"
#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"
#include "platform/core/utf16.h"
#include "platform/variant/variant_array.h"
#include "platform/variant/variant_number.h"
#include "platform/variant/variant_rounding.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

namespace {

using variant_rounding::CurrencyToInt64;
using variant_rounding::RoundToInt64;

// Builds texts such as "Could not convert variant of type (String) into type (Integer)"; both
// conversion errors share it.
std::string CastMessage(const char* what, TVarType from, TVarType to)
{
    return std::string(what) + " variant of type (" + VarTypeAsText(from) + ") into type (" + VarTypeAsText(to) + ")";
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Formats with integer arithmetic alone, so no digit is lost to floating point. At a scale of
// 10000, 12500 splits into 1 and a fraction of 2500, which prints as "1.25" when the separator is
// a point.
std::string CurrencyToText(int64_t tenThousandths)
{
    // Negating after the cast to unsigned also covers the smallest int64_t, whose magnitude has no
    // signed counterpart.
    uint64_t magnitude = tenThousandths < 0 ? 0 - static_cast<uint64_t>(tenThousandths) : static_cast<uint64_t>(tenThousandths);
    std::string out = tenThousandths < 0 ? "-" : "";
    out += std::to_string(magnitude / CurrencyScale);
    uint64_t fraction = magnitude % CurrencyScale;
    if (fraction != 0) {
        // Adding the scale puts a 1 in front so that leading zeros survive: 500 becomes 10500,
        // then "0500", and trimming leaves "05".
        std::string digits = std::to_string(fraction + CurrencyScale).substr(1);
        while (digits.back() == '0')
            digits.pop_back();
        out += FormatSettings().DecimalSeparator + digits;
    }
    return out;
}

// The short date, and the long time unless it is midnight. A date beyond
// the years 1 to 9999 has no text: a variant error, as every failed
// conversion of a variant is, rather than the date formats' own.
std::string DateToText(TDateTime value)
{
    TDateTimeParts parts;
    if (!TryDecodeDateTime(value, parts))
        throw EVariantOverflowError(varDate, varString);
    const TFormatSettings& fs = FormatSettings();
    std::string out = FormatDateTime(fs.ShortDateFormat, value);
    if (parts.Hour != 0 || parts.Minute != 0 || parts.Second != 0 || parts.MSec != 0)
        out += " " + FormatDateTime(fs.LongTimeFormat, value);
    return out;
}

// A number of the value for a conversion into target, or the type-cast
// error naming both.
TVarNumber NumberFor(const TVariant& value, TVarType target)
{
    TVarNumber number;
    // VarNumberOf declines strings, Null and arrays; of these only strings get a second chance, by
    // parsing.
    if (VarNumberOf(value, number))
        return number;
    if (VarIsStr(value) && VarReadNumber(value.AsString(), number))
        return number;
    throw EVariantTypeCastError(value.GetVarType(), target);
}

// Integers pass unchanged, while currency and floating-point numbers go to their own rounding
// helpers. Taking all of them through double would lose low digits of integers beyond 2^53.
int64_t ToInt64(const TVariant& value, TVarType target)
{
    TVarNumber number = NumberFor(value, target);
    switch (number.Kind) {
    case TVarNumber::TKind::Integer: return number.Int;
    case TVarNumber::TKind::Currency: return CurrencyToInt64(number.Int);
    case TVarNumber::TKind::Float: break;
    }
    return RoundToInt64(number.Float, value.GetVarType(), target);
}

// Both limits are inclusive and apply to the already rounded integer, not to the number before
// rounding.
int64_t ToRange(const TVariant& value, TVarType target, int64_t low, int64_t high)
{
    int64_t result = ToInt64(value, target);
    if (result < low || result > high)
        throw EVariantOverflowError(value.GetVarType(), target);
    return result;
}

double ToDouble(const TVariant& value, TVarType target)
{
    return VarNumberToDouble(NumberFor(value, target));
}

int64_t ToCurrency(const TVariant& value)
{
    TVarNumber number = NumberFor(value, varCurrency);
    switch (number.Kind) {
    case TVarNumber::TKind::Currency:
        return number.Int;
    case TVarNumber::TKind::Integer:
        // Dividing the limits beforehand detects an overflow without performing it. At a scale of
        // 10000 the largest integer accepted is 922337203685477.
        if (number.Int > std::numeric_limits<int64_t>::max() / CurrencyScale
            || number.Int < std::numeric_limits<int64_t>::min() / CurrencyScale)
            throw EVariantOverflowError(value.GetVarType(), varCurrency);
        return number.Int * CurrencyScale;
    case TVarNumber::TKind::Float:
        break;
    }
    // Scaling comes before rounding so that four decimals survive: 1.2345 is rounded as 12345, not
    // as 1.
    return RoundToInt64(number.Float * CurrencyScale, value.GetVarType(), varCurrency);
}

// The two words are tried before numbers. Other text must parse as a number, so "0" is false, "2"
// is true and "abc" throws a type-cast error.
bool ToBoolean(const TVariant& value)
{
    if (VarIsStr(value)) {
        std::string text = value.AsString();
        if (SameAsciiText(text, "true"))
            return true;
        if (SameAsciiText(text, "false"))
            return false;
    }
    TVarNumber number = NumberFor(value, varBoolean);
    return number.Kind == TVarNumber::TKind::Float ? number.Float != 0 : number.Int != 0;
}

// Booleans are refused although they would convert to a number. Strings must parse as a date, with
// no fallback that reads them as a plain number; the remaining types use their numeric value
// directly, so an empty variant gives 0.
TDateTime ToDateTime(const TVariant& value)
{
    switch (value.GetVarType()) {
    case varBoolean:
        throw EVariantTypeCastError(varBoolean, varDate);
    case varString:
    case varOleStr: {
        TDateTime date = 0;
        if (!TryStrToDateTime(value.AsString(), date))
            throw EVariantTypeCastError(value.GetVarType(), varDate);
        return date;
    }
    default:
        return ToDouble(value, varDate);
    }
}

}

EVariantTypeCastError::EVariantTypeCastError(TVarType from, TVarType to)
    : EVariantError(CastMessage("Could not convert", from, to))
{
}

EVariantOverflowError::EVariantOverflowError(TVarType from, TVarType to)
    : EVariantError(CastMessage("Overflow while converting", from, to))
{
}

EVariantOverflowError::EVariantOverflowError(const std::string& message)
    : EVariantError(message)
{
}

EVariantInvalidOpError::EVariantInvalidOpError()
    : EVariantError("Invalid variant operation")
{
}

EVariantDivByZeroError::EVariantDivByZeroError()
    : EVariantError("Division by zero")
{
}

TVarArrayRef::TVarArrayRef(TVarArrayData data)
    : FData(std::make_shared<TVarArrayData>(std::move(data)))
{
}

TVarArrayRef::TVarArrayRef(const TVarArrayRef& other) = default;

TVarArrayRef::TVarArrayRef(TVarArrayRef&& other) noexcept = default;

TVarArrayRef& TVarArrayRef::operator=(const TVarArrayRef& other) = default;

// Copy-on-write: a shared array is duplicated first, so writes through the returned reference stay
// invisible to other holders. Use the reference at once, because copying this object afterwards
// shares the array again and a write through the old reference would then reach both. A moved-from
// object has no array and must not be asked for one.
TVarArrayData& TVarArrayRef::Get()
{
    if (FData.use_count() > 1)
        FData = std::make_shared<TVarArrayData>(*FData);
    return *FData;
}

TVarArrayRef& TVarArrayRef::operator=(TVarArrayRef&& other) noexcept = default;

TVarArrayRef::~TVarArrayRef() = default;

// ---------------------------------------------------------------- storage

TVarStorage::TVarStorage(std::string_view text) noexcept
    : FKind(TKind::ShortText)
{
    // The caller must have checked the length against kShortText; the constructor does not, and
    // the size is kept in a single byte.
    FShortText.Size = static_cast<uint8_t>(text.size());
    std::memcpy(FShortText.Bytes, text.data(), text.size());
}

TVarStorage::TVarStorage(std::u16string text)
    : FKind(TKind::WideText)
    , FWideText(std::move(text))
{
}

TVarStorage::TVarStorage(TVarArrayRef array)
    : FKind(TKind::Array)
    , FArray(std::move(array))
{
}

TVarStorage::TVarStorage(TVarTextRef text)
    : FKind(TKind::LongText)
    , FLongText(std::move(text))
{
}

// Builds the new member in raw storage, so this object must hold nothing that still needs
// destroying. The tag is set last, so it does not name a member whose copy threw.
void TVarStorage::CopyFrom(const TVarStorage& other)
{
    switch (other.FKind) {
    case TKind::Bits: FBits = other.FBits; break;
    case TKind::ShortText: FShortText = other.FShortText; break;
    case TKind::WideText: new (&FWideText) std::u16string(other.FWideText); break;
    case TKind::Array: new (&FArray) TVarArrayRef(other.FArray); break;
    case TKind::LongText: new (&FLongText) TVarTextRef(other.FLongText); break;
    }
    FKind = other.FKind;
}

// Has the same precondition as CopyFrom. The source keeps its tag and its moved-from member, which
// still has to be destroyed there.
void TVarStorage::MoveFrom(TVarStorage&& other) noexcept
{
    switch (other.FKind) {
    case TKind::Bits: FBits = other.FBits; break;
    case TKind::ShortText: FShortText = other.FShortText; break;
    case TKind::WideText: new (&FWideText) std::u16string(std::move(other.FWideText)); break;
    case TKind::Array: new (&FArray) TVarArrayRef(std::move(other.FArray)); break;
    case TKind::LongText: new (&FLongText) TVarTextRef(std::move(other.FLongText)); break;
    }
    FKind = other.FKind;
}

void TVarStorage::Assign(const TVarStorage& other)
{
    // Bits and short text own nothing, so they can be overwritten without destruction. The
    // comparison relies on these two kinds coming first in TKind.
    if (FKind <= TKind::ShortText && other.FKind <= TKind::ShortText) {
        CopyFrom(other);
        return;
    }
    // The copy is made first: other may be held by what this holds (an
    // element of an array assigned the array).
    TVarStorage copy(other);
    Destroy();
    MoveFrom(std::move(copy));
}

void TVarStorage::Assign(TVarStorage&& other) noexcept
{
    if (FKind <= TKind::ShortText && other.FKind <= TKind::ShortText) {
        MoveFrom(std::move(other));
        return;
    }
    // Passing the value through a local means that destroying the old content cannot take the
    // source with it, and that assigning an object to itself keeps its value.
    TVarStorage taken(std::move(other));
    Destroy();
    MoveFrom(std::move(taken));
}

void TVarStorage::Destroy() noexcept
{
    switch (FKind) {
    case TKind::Bits: break;
    case TKind::ShortText: break;
    case TKind::WideText: FWideText.~basic_string(); break;
    case TKind::Array: FArray.~TVarArrayRef(); break;
    case TKind::LongText: FLongText.~TVarTextRef(); break;
    }
    // Going back to Bits means a second call finds nothing to release, and MoveFrom may build a
    // new member in place.
    FKind = TKind::Bits;
    FBits = 0;
}

TVariant::TVariant(TVarType type, TVarStorage value)
    : FType(type)
    , FValue(std::move(value))
{
}

// Each integer width is widened to int64_t, and only the type code remembers the original one. The
// braces make the compiler reject a conversion that could lose bits.
TVariant::TVariant(int8_t value) : TVariant(varShortInt, TVarStorage(int64_t { value })) { }
TVariant::TVariant(uint8_t value) : TVariant(varByte, TVarStorage(int64_t { value })) { }
TVariant::TVariant(int16_t value) : TVariant(varSmallint, TVarStorage(int64_t { value })) { }
TVariant::TVariant(uint16_t value) : TVariant(varWord, TVarStorage(int64_t { value })) { }
TVariant::TVariant(uint32_t value) : TVariant(varLongWord, TVarStorage(int64_t { value })) { }
TVariant::TVariant(int64_t value) : TVariant(varInt64, TVarStorage(value)) { }
TVariant::TVariant(float value) : TVariant(varSingle, TVarStorage(double { value })) { }
// Null counts as empty text. Up to kShortText bytes are stored inline; anything longer gets a
// block that copies can share.
TVariant::TVariant(const char* value)
    : FType(varString)
{
    const std::string_view text(value ? value : "");
    if (text.size() <= kShortText)
        FValue = TVarStorage(text);
    else
        FValue = TVarStorage(TVarTextRef(std::string(text)));
}
// Splits by length in the same way, but long text is moved into its block instead of being copied.
TVariant::TVariant(std::string value)
    : FType(varString)
{
    if (value.size() <= kShortText)
        FValue = TVarStorage(std::string_view(value));
    else
        FValue = TVarStorage(TVarTextRef(std::move(value)));
}
TVariant::TVariant(const char16_t* value) : TVariant(std::u16string(value ? value : u"")) { }
TVariant::TVariant(std::u16string value) : TVariant(varOleStr, TVarStorage(std::move(value))) { }

int32_t TVariant::AsInteger() const
{
    return static_cast<int32_t>(ToRange(*this, varInteger, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t TVariant::AsInt64() const { return ToInt64(*this, varInt64); }
double TVariant::AsDouble() const { return ToDouble(*this, varDouble); }
bool TVariant::AsBoolean() const { return ToBoolean(*this); }
TDateTime TVariant::AsDateTime() const { return ToDateTime(*this); }
int64_t TVariant::AsCurrency() const { return ToCurrency(*this); }

// Strings are answered here and the rest goes to VarToStr, which itself calls AsString for
// strings; handling them first is what ends that mutual call. Null throws here, although VarToStr
// alone gives empty text for it.
std::string TVariant::AsString() const
{
    if (FType == varString)
        return std::string(GetStringView());
    if (FType == varOleStr)
        return Utf16ToUtf8(*FValue.WideText());
    if (FType == varNull || VarIsArray(*this))
        throw EVariantTypeCastError(FType, varString);
    return VarToStr(*this);
}

// Types other than wide text are turned into UTF-8 first. Null and arrays are refused beforehand
// so that the error names varOleStr as the target and not varString.
std::u16string TVariant::AsWideString() const
{
    if (FType == varOleStr)
        return *FValue.WideText();
    if (FType == varNull || VarIsArray(*this))
        throw EVariantTypeCastError(FType, varOleStr);
    return Utf8ToUtf16(AsString());
}

const TVarArrayData* TVariant::GetArrayData() const
{
    const TVarArrayRef* array = FValue.Array();
    return array ? &array->Get() : nullptr;
}

// The non-const Get detaches a shared array, so even a mere read through this overload duplicates
// it. Null when the variant holds no array.
TVarArrayData* TVariant::GetArrayData()
{
    TVarArrayRef* array = FValue.Array();
    return array ? &array->Get() : nullptr;
}

TVariant TVariant::FromArrayData(TVarArrayData data)
{
    // The type code has to be read before data is moved from.
    TVarType type = static_cast<TVarType>(varArray | data.ElementType);
    return TVariant(type, TVarStorage(TVarArrayRef(std::move(data))));
}


// One wide operand makes the result wide. Otherwise both sides become byte strings, and two that
// already are get joined from views after a single reservation. Null throws, as AsString and
// AsWideString refuse it, while an empty variant adds no text.
TVariant VarConcat(const TVariant& a, const TVariant& b)
{
    if (a.FType == varOleStr || b.FType == varOleStr)
        return TVariant(a.AsWideString() + b.AsWideString());
    if (a.FType != varString || b.FType != varString)
        return TVariant(a.AsString() + b.AsString());
    const std::string_view left = a.GetStringView();
    const std::string_view right = b.GetStringView();
    std::string text;
    text.reserve(left.size() + right.size());
    text += left;
    text += right;
    return TVariant(std::move(text));
}
TVariant Unassigned() { return TVariant(); }

// ---------------------------------------------------------------- shared texts

namespace {

// TVarTextBlock::Facts: bit 63 says the facts are known, 62 and 61 hold the
// two flags, the rest the count of characters.
constexpr uint64_t kFactsKnown = uint64_t { 1 } << 63;
constexpr uint64_t kFactsAscii = uint64_t { 1 } << 62;
constexpr uint64_t kFactsWellFormed = uint64_t { 1 } << 61;
// All bits below the lower flag, 0 to 60.
constexpr uint64_t kFactsCount = kFactsWellFormed - 1;
// TVarTextBlock::Cursor: no position kept. A position is kept only while
// both halves fit 32 bits, far above what scripts may build.
constexpr uint64_t kNoCursor = ~uint64_t { 0 };
// Each half must stay below this: the character index takes the upper 32 bits, the byte offset the
// lower.
constexpr uint64_t kCursorHalf = uint64_t { 1 } << 32;

// The known bit is set in each packed value, so 0 is free to mean that nothing is known.
uint64_t PackFacts(const TUtf8Facts& facts)
{
    return kFactsKnown | (facts.Ascii ? kFactsAscii : 0) | (facts.WellFormed ? kFactsWellFormed : 0)
           | (static_cast<uint64_t>(facts.Characters) & kFactsCount);
}

TUtf8Facts UnpackFacts(uint64_t bits)
{
    return TUtf8Facts { static_cast<size_t>(bits & kFactsCount), (bits & kFactsAscii) != 0,
                        (bits & kFactsWellFormed) != 0 };
}

// Character 5 at offset 7 packs as (5 << 32) | 7. Holding both halves in one atomic word keeps a
// concurrent reader from pairing the index of one position with the offset of another.
uint64_t PackCursor(size_t character, size_t offset)
{
    if (character >= kCursorHalf || offset >= kCursorHalf)
        return kNoCursor;
    return (static_cast<uint64_t>(character) << 32) | offset;
}

// Matches the bytes 0x80 to 0xBF, which in UTF-8 continue a character and never start one.
bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The facts of a + b from those of a and b: only the count needs care, as
// b's first byte starts a character of its own only when a is empty or it
// is no continuation byte. A text that was not well-formed may become so
// (b completes a sequence a broke off): then nothing is known.
uint64_t JoinedFacts(uint64_t known, std::string_view a, std::string_view b)
{
    // Zero lacks the known bit, so the next VarTextFacts call examines the whole text again.
    if (!(known & kFactsKnown) || !(known & kFactsWellFormed))
        return 0;
    TUtf8Facts left = UnpackFacts(known);
    TUtf8Facts right = ExamineUtf8(b);
    size_t characters = left.Characters + right.Characters;
    if (!a.empty() && !b.empty() && IsContinuationByte(b.front()))
        --characters;
    // The left part is known to be well-formed at this point, so the right part alone decides for
    // the whole.
    return PackFacts({ characters, left.Ascii && right.Ascii, right.WellFormed });
}

// From one character's start to the next one's.
size_t NextCharacter(std::string_view text, size_t offset)
{
    // At least one byte is taken whatever it is, so a walk over malformed text still ends.
    ++offset;
    while (offset < text.size() && IsContinuationByte(text[offset]))
        ++offset;
    return offset;
}

size_t PreviousCharacter(std::string_view text, size_t offset)
{
    // offset must be above 0, or the decrement wraps around. The loop stops at 0 even when the
    // text opens with continuation bytes.
    --offset;
    while (offset > 0 && IsContinuationByte(text[offset]))
        --offset;
    return offset;
}

// Where character begins, walking from a known character start; the
// text's size when the text ends first.
size_t WalkTo(std::string_view text, size_t fromCharacter, size_t fromOffset, size_t character)
{
    size_t offset = fromOffset;
    // At most one of the two loops runs, depending on the side on which the wanted character lies.
    // In "aéb", walking from character 0 to 2 passes the offsets 0, 1 and 3.
    for (size_t c = fromCharacter; c < character && offset < text.size(); ++c)
        offset = NextCharacter(text, offset);
    for (size_t c = fromCharacter; c > character; --c)
        offset = PreviousCharacter(text, offset);
    return offset;
}

} // namespace

TVarTextRef::TVarTextRef(std::string text)
    : FBlock(new TVarTextBlock)
{
    FBlock->Text = std::move(text);
}

// Copy and swap: the old block is let go when the local copy goes out of scope, and assigning an
// object to itself changes nothing.
TVarTextRef& TVarTextRef::operator=(const TVarTextRef& other) noexcept
{
    TVarTextRef copy(other);
    std::swap(FBlock, copy.FBlock);
    return *this;
}

// The old block is handed to other and not released here, so it may live on until other is
// destroyed or assigned again.
TVarTextRef& TVarTextRef::operator=(TVarTextRef&& other) noexcept
{
    std::swap(FBlock, other.FBlock);
    return *this;
}

void TVarTextRef::Free(TVarTextBlock* block)
{
    delete block;
}

// The object is static so that the returned reference stays valid after the call.
const std::string& TVarTextRef::Empty()
{
    static const std::string empty;
    return empty;
}

// Makes a long text writable. A shared or absent block is replaced by a private one with at least
// room bytes reserved; a block held by this variant alone is returned as it is, and room is then
// ignored. Call it for long text only, as the result of LongText() is used unchecked.
TVarTextBlock& TVariant::OwnTextBlock(size_t room)
{
    TVarTextRef& ref = *FValue.LongText();
    if (ref.Shared() || !ref.Block()) {
        const std::string& old = ref.Text();
        std::string text;
        // Reserving before the copy leaves spare capacity for an append that follows, which then
        // need not move the text again.
        text.reserve(std::max(room, old.size()));
        text = old;
        TVarTextRef own(std::move(text));
        if (TVarTextBlock* block = ref.Block()) {
            // Facts and cursor describe the text, which is still identical, so they carry over and
            // spare a new scan.
            own.Block()->Facts.store(block->Facts.load(std::memory_order_relaxed), std::memory_order_relaxed);
            own.Block()->Cursor.store(block->Cursor.load(std::memory_order_relaxed), std::memory_order_relaxed);
        }
        ref = std::move(own);
    }
    return *ref.Block();
}

// Short text is examined at each call, while a block computes its facts once and keeps them. Two
// threads may both do the work, but from the same text they store the same value, so relaxed
// ordering is enough. Other types give default facts.
TUtf8Facts VarTextFacts(const TVariant& value)
{
    if (value.FType != varString)
        return {};
    if (const TVarStorage::TShortText* shortText = value.FValue.ShortText())
        return ExamineUtf8(shortText->View());
    TVarTextBlock* block = value.FValue.LongText()->Block();
    if (!block)
        return {};
    uint64_t bits = block->Facts.load(std::memory_order_relaxed);
    if (!(bits & kFactsKnown)) {
        bits = PackFacts(ExamineUtf8(block->Text));
        block->Facts.store(bits, std::memory_order_relaxed);
    }
    return UnpackFacts(bits);
}

// Turns a zero-based character index into a byte offset. An index past the end gives the text's
// size, and a value that is not a varString gives 0. In text known to be ASCII no walk is needed,
// since index and offset are equal.
size_t VarTextOffset(const TVariant& value, size_t character)
{
    if (value.FType != varString)
        return 0;
    const std::string_view text = value.GetStringView();
    const TVarTextRef* ref = value.FValue.LongText();
    TVarTextBlock* block = ref ? ref->Block() : nullptr;
    if (!block)
        return WalkTo(text, 0, 0, character);
    // The facts are only consulted here, not computed, so a text not yet examined takes the walk
    // even if it is ASCII.
    const uint64_t facts = block->Facts.load(std::memory_order_relaxed);
    if ((facts & kFactsKnown) && (facts & kFactsAscii))
        return std::min(character, text.size());
    // From the kept position or from the start, whichever is nearer.
    size_t fromCharacter = 0;
    size_t fromOffset = 0;
    const uint64_t cursor = block->Cursor.load(std::memory_order_relaxed);
    if (cursor != kNoCursor) {
        const size_t kept = static_cast<size_t>(cursor >> 32);
        // With a position kept at character 100, a request for 60 walks back 40 steps instead of
        // 60 forward, while a request for 30 starts from the beginning.
        if (character >= kept || kept - character < character) {
            fromCharacter = kept;
            fromOffset = static_cast<size_t>(cursor & (kCursorHalf - 1));
        }
    }
    // An end position is not kept: an index far beyond the last character ends there too, and
    // would be stored with an offset that does not belong to it.
    const size_t offset = WalkTo(text, fromCharacter, fromOffset, character);
    if (offset < text.size())
        block->Cursor.store(PackCursor(character, offset), std::memory_order_relaxed);
    return offset;
}

// Appends in place where it can and keeps the cached facts in step. Other types and an empty tail
// leave the target as it was. A kept cursor stays valid, because no byte before it changes.
void VarAppendText(TVariant& target, std::string_view tail)
{
    if (target.FType != varString || tail.empty())
        return;
    if (TVarStorage::TShortText* shortText = target.FValue.ShortText()) {
        const std::string_view before = shortText->View();
        if (before.size() + tail.size() <= TVariant::kShortText) {
            std::memmove(shortText->Bytes + before.size(), tail.data(), tail.size());
            shortText->Size = static_cast<uint8_t>(before.size() + tail.size());
            return;
        }
        // Long from now on: into a block of its own, with room to grow.
        std::string text;
        text.reserve(2 * (before.size() + tail.size()));
        // tail may point into the short text itself, so the copy is finished before FValue is
        // overwritten.
        text.append(before).append(tail);
        target.FValue = TVarStorage(TVarTextRef(std::move(text)));
        return;
    }
    const std::string& before = target.FValue.LongText()->Text();
    // A tail taken from the text itself is copied before the text moves.
    std::string ownTail;
    // The addresses are compared as integers, since ordering pointers into unrelated objects has
    // no specified result.
    const auto at = reinterpret_cast<uintptr_t>(tail.data());
    const auto begin = reinterpret_cast<uintptr_t>(before.data());
    if (at >= begin && at < begin + before.size()) {
        ownTail.assign(tail);
        tail = ownTail;
    }
    // The doubled size counts only when a new block is made: 100 bytes plus a tail of 20 reserve
    // 240. A block held alone grows by the string's own rule.
    TVarTextBlock& block = target.OwnTextBlock(2 * (before.size() + tail.size()));
    // This has to be worked out before the append, while block.Text is still the left part alone.
    const uint64_t facts = JoinedFacts(block.Facts.load(std::memory_order_relaxed), block.Text, tail);
    block.Text.append(tail);
    block.Facts.store(facts, std::memory_order_relaxed);
}

// Replaces length bytes at offset, both counted in bytes and not in characters; VarTextOffset
// supplies such offsets. offset must not lie beyond the end of the text. Values that are not a
// varString are left alone.
void VarReplaceText(TVariant& target, size_t offset, size_t length, std::string_view with)
{
    if (target.FType != varString)
        return;
    // Copied at once, because the view may point into the text that is about to change.
    std::string ownWith(with);
    if (TVarStorage::TShortText* shortText = target.FValue.ShortText()) {
        std::string text(shortText->View());
        // Rebuilding through the string constructor chooses the storage again, so a text that has
        // outgrown the inline space moves to a block.
        text.replace(offset, length, ownWith);
        target = TVariant(std::move(text));
        return;
    }
    // Detaching comes before any change, so other variants that shared the block keep the old
    // text.
    TVarTextBlock& block = target.OwnTextBlock(0);
    std::string& text = block.Text;
    // The count stays known when whole characters of well-formed text give
    // way to well-formed ones.
    uint64_t facts = block.Facts.load(std::memory_order_relaxed);
    // Each edge of the cut must be a character start or an end of the text. A cut inside a
    // character would leave part of its bytes beside the replacement, and the counts could not
    // simply be subtracted and added.
    const bool aligned = (offset == 0 || !IsContinuationByte(text[offset]))
                         && (offset + length >= text.size() || !IsContinuationByte(text[offset + length]));
    const TUtf8Facts removed = ExamineUtf8(std::string_view(text).substr(offset, length));
    const TUtf8Facts added = ExamineUtf8(ownWith);
    if ((facts & kFactsKnown) && (facts & kFactsWellFormed) && aligned && added.WellFormed && !ownWith.empty()) {
        TUtf8Facts kept = UnpackFacts(facts);
        // With 10 characters, 3 removed and 5 added, the count becomes 12.
        kept.Characters = kept.Characters - removed.Characters + added.Characters;
        // The flag can only stay or fall: taking out the last non-ASCII character does not set it
        // again.
        kept.Ascii = kept.Ascii && added.Ascii;
        facts = PackFacts(kept);
    } else {
        // Clears the known bit, so the next VarTextFacts call scans the text anew. A plain
        // deletion ends here too, as ownWith is then empty.
        facts = 0;
    }
    // A position kept after the change stays right only when the bytes and
    // characters before it stay as many.
    const uint64_t cursor = block.Cursor.load(std::memory_order_relaxed);
    const bool same = ownWith.size() == length && removed.Characters == added.Characters;
    if (!same && cursor != kNoCursor && (cursor & (kCursorHalf - 1)) > offset)
        block.Cursor.store(kNoCursor, std::memory_order_relaxed);
    text.replace(offset, length, ownWith);
    block.Facts.store(facts, std::memory_order_relaxed);
}

// A cheap test in which false does not prove a difference. Long texts count as identical only when
// they share one block, so equal texts in separate blocks give false; short texts are compared by
// content.
bool VarTextIdentical(const TVariant& a, const TVariant& b)
{
    if (a.FType != varString || b.FType != varString)
        return false;
    const TVarTextRef* left = a.FValue.LongText();
    const TVarTextRef* right = b.FValue.LongText();
    if (left || right)
        return left && right && left->Block() == right->Block() && left->Block();
    return a.FValue.ShortText()->View() == b.FValue.ShortText()->View();
}
TVariant VarFromDateTime(TDateTime value) { return TVariant(varDate, TVarStorage(double { value })); }
TVariant VarFromCurrency(int64_t tenThousandths) { return TVariant(varCurrency, TVarStorage(tenThousandths)); }

// varBoolean is left out, although VarNumberOf reads it as an integer.
bool VarTypeIsInteger(TVarType type)
{
    switch (type) {
    case varSmallint: case varInteger: case varShortInt: case varByte:
    case varWord: case varLongWord: case varInt64:
        return true;
    default:
        return false;
    }
}

// Array codes and varVariant reach the default branch and give false, which VarAsType relies on to
// turn such targets away.
bool VarTypeIsScalar(TVarType type)
{
    switch (type) {
    case varEmpty: case varNull: case varSingle: case varDouble: case varCurrency:
    case varDate: case varBoolean: case varString: case varOleStr:
        return true;
    default:
        return VarTypeIsInteger(type);
    }
}

std::string VarTypeAsText(TVarType type)
{
    // An array is named through its element, so varArray | varInteger gives "Array of Integer".
    // Masking off the array bit ends the recursion.
    if (type & varArray)
        return "Array of " + VarTypeAsText(type & varTypeMask);
    switch (type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varOleStr: return "OleStr";
    case varBoolean: return "Boolean";
    case varVariant: return "Variant";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varString: return "String";
    default: return "Unknown (" + std::to_string(type) + ")";
    }
}

// Empty and Null give empty text, and an array reaches the default branch and throws. Booleans
// come out as words, although they count as numbers in arithmetic conversions.
std::string VarToStr(const TVariant& value)
{
    TVarType type = value.GetVarType();
    switch (type) {
    case varEmpty:
    case varNull:
        return "";
    case varBoolean:
        return value.AsBoolean() ? "True" : "False";
    case varSingle:
        // The lower precision hides the noise of widening: 0.1 stored as a float is about
        // 0.10000000149 as a double, yet should read as 0.1.
        return FloatToStr(value.AsDouble(), 7);
    case varDouble:
        return FloatToStr(value.AsDouble());
    case varCurrency:
        return CurrencyToText(value.AsCurrency());
    case varDate:
        return DateToText(value.AsDateTime());
    case varString:
    case varOleStr:
        return value.AsString();
    default:
        if (VarTypeIsInteger(type))
            return std::to_string(value.AsInt64());
        throw EVariantTypeCastError(type, varString);
    }
}

// The order of the checks matters. Empty and Null as targets succeed for any source, even an
// array, and an unchanged type returns a copy. After that, array targets and unknown codes are
// refused, and then sources without a scalar form, so the switch only sees scalar targets.
TVariant VarAsType(const TVariant& value, TVarType type)
{
    TVarType from = value.GetVarType();
    if (type == varEmpty)
        return Unassigned();
    if (type == varNull)
        return Null();
    if (type == varVariant || type == from)
        return value;
    TVarType element = type & ~varArray;
    // No conversion produces an array of another type. A known element type is reported as a
    // failed cast, an unknown one as a bad type code.
    if (type & varArray) {
        if (VarTypeIsScalar(element) || element == varVariant)
            throw EVariantTypeCastError(from, type);
        throw EVariantBadVarTypeError("Invalid variant type code " + std::to_string(type));
    }
    if (!VarTypeIsScalar(type))
        throw EVariantBadVarTypeError("Invalid variant type code " + std::to_string(type));
    if (from == varNull || VarIsArray(value))
        throw EVariantTypeCastError(from, type);
    // ToRange has already bounded the values, so the narrowing casts below cannot change them.
    switch (type) {
    case varShortInt: return TVariant(static_cast<int8_t>(ToRange(value, type, INT8_MIN, INT8_MAX)));
    case varByte: return TVariant(static_cast<uint8_t>(ToRange(value, type, 0, UINT8_MAX)));
    case varSmallint: return TVariant(static_cast<int16_t>(ToRange(value, type, INT16_MIN, INT16_MAX)));
    case varWord: return TVariant(static_cast<uint16_t>(ToRange(value, type, 0, UINT16_MAX)));
    case varInteger: return TVariant(static_cast<int32_t>(ToRange(value, type, INT32_MIN, INT32_MAX)));
    case varLongWord: return TVariant(static_cast<uint32_t>(ToRange(value, type, 0, UINT32_MAX)));
    case varInt64: return TVariant(ToInt64(value, type));
    case varSingle: {
        double d = ToDouble(value, type);
        // Infinity and NaN pass through, as a float can hold them; only a finite value too large
        // for a float is an overflow.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            throw EVariantOverflowError(from, type);
        return TVariant(static_cast<float>(d));
    }
    case varDouble: return TVariant(ToDouble(value, type));
    case varCurrency: return VarFromCurrency(ToCurrency(value));
    case varDate: return VarFromDateTime(ToDateTime(value));
    case varBoolean: return TVariant(ToBoolean(value));
    case varOleStr: return TVariant(value.AsWideString());
    // Only varString is left here, as the other scalar types are handled above.
    default: return TVariant(value.AsString());
    }
}

// Reads the stored value without parsing or rounding. For strings, Null and arrays it returns
// false with number reset. An empty variant counts as integer 0.
bool VarNumberOf(const TVariant& value, TVarNumber& number)
{
    TVarType type = value.FType;
    number = TVarNumber {};
    switch (type) {
    case varEmpty:
        return true;
    case varBoolean:
        // True counts as -1, so converting it to Integer gives -1 and to Double -1.0.
        number.Int = value.FValue.Bits() != 0 ? -1 : 0;
        return true;
    case varCurrency:
        number.Kind = TVarNumber::TKind::Currency;
        number.Int = value.FValue.Bits();
        return true;
    case varSingle:
    case varDouble:
    case varDate:
        number.Kind = TVarNumber::TKind::Float;
        number.Float = value.FValue.Double();
        return true;
    default:
        if (!VarTypeIsInteger(type))
            return false;
        number.Int = value.FValue.Bits();
        return true;
    }
}

// Tries an exact integer first and then floating point, so " 42 " stays an integer, while "1e3" or
// a number too large for int64_t is left to the float parser. number is written only on success.
bool VarReadNumber(std::string_view text, TVarNumber& number)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    size_t digits = begin;
    if (digits < end && (text[digits] == '+' || text[digits] == '-'))
        ++digits;
    int64_t integer = 0;
    // A second sign is kept out here, because from_chars would otherwise accept the rest of "+-5"
    // as -5.
    if (digits < end && text[digits] != '+' && text[digits] != '-') {
        // from_chars takes a minus sign but no plus sign.
        const char* first = text.data() + (text[begin] == '+' ? digits : begin);
        auto [last, ec] = std::from_chars(first, text.data() + end, integer);
        // The whole trimmed text must be used up; in "12abc" from_chars stops at the "a" without
        // an error.
        if (ec == std::errc() && last == text.data() + end) {
            number = TVarNumber { TVarNumber::TKind::Integer, integer, 0 };
            return true;
        }
    }
    double value = 0;
    if (!TryStrToFloat(std::string(text), value))
        return false;
    number = TVarNumber { TVarNumber::TKind::Float, 0, value };
    return true;
}

// Currency is scaled back on the way, so 12500 gives 1.25 at a scale of 10000. Integers beyond
// 2^53 in magnitude may lose their low digits.
double VarNumberToDouble(const TVarNumber& number)
{
    switch (number.Kind) {
    case TVarNumber::TKind::Integer: return static_cast<double>(number.Int);
    case TVarNumber::TKind::Currency: return static_cast<double>(number.Int) / CurrencyScale;
    case TVarNumber::TKind::Float: break;
    }
    return number.Float;
}
