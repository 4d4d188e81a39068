/*
 * Keeps a number behind an edit's text. Typed text is normalised by TextToValText, parsed by
 * ReadNumber and limited by CheckValue before it lands in FValue; DataChanged goes the other way
 * and writes FValue back as plain editable text. The two may differ while the user types, until
 * GetValue or leaving the edit reads the text again. FFormatting is set while code rewrites the
 * text, so that Change ignores it. The currency and calculator edits add a display format and a
 * popup to this base.
 */
#include "widgets/kit_num_edit.h"

#include "platform/core/exception.h"
#include "platform/core/text_codec.h"
#include "platform/core/float_text.h"
#include "platform/core/format.h"
#include "platform/core/format_settings.h"
#include "platform/core/scope_exit.h"
#include "platform/gdi/resources.h"
#include "platform/gui/desktop.h"
#include "widgets/kit_draw_utils.h"
#include "widgets/kit_popup_calculator.h"

#include <algorithm>
#include <cmath>
#include <limits>

// CheckValue turns each %d into %.*f before formatting, so the bounds appear with the edit's
// decimals.
const char* const SOutOfRange = "Значение должно быть в пределах от %d до %d";

namespace {

constexpr char32_t NumKeyEscape = 27;
constexpr int CalcButtonWidth = 20;
// The platform reads at most this many characters of a typed number.
constexpr size_t MaxNumberText = 63;

// The calculator button's glyph, one letter a pixel: m magenta, k black,
// g grey, w white, s silver, n navy.
const char* const CalcEditPicture[] = {
    "mmmkkkkkkkkmmmmmmmggggggggmm",
    "mmmkwwwwwwkmmmmmmmgwwwwwwgmm",
    "mmmknnnnnnkmmmmmmmgssssssgmm",
    "mmmkwwwwwwkmmmmmmmgwwwwwwgmm",
    "mmmkkkkkkkkmmmmmmmggggggggmm",
    "mmmkwkwkwkkmmmmmmmgwgwgwggmm",
    "mmmkkkkkkkkmmmmmmmggggggggmm",
    "mmmkwkwkwkkmmmmmmmgwgwgwggmm",
    "mmmkkkkkkkkmmmmmmmggggggggmm",
    "mmmkwkwkwkkmmmmmmmgwgwgwggmm",
    "mmmkkkkkkkkmmmmmmmggggggggmm",
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmm",
};

// Loaded once and shared by every number edit; the caller never frees it.
const TBitmap& CalcEditBitmap()
{
    static const std::unique_ptr<TBitmap> bitmap = KitResourceBitmap(CalcEditResource, [] {
        return GlyphPictureText(CalcEditPicture,
            { { 'k', "0 0 0" }, { 'n', "0 0 128" }, { 'w', "255 255 255" }, { 'g', "128 128 128" }, { 's', "192 192 192" } });
    });
    return *bitmap;
}

// Byte offset of character index in UTF-8 text (its end when beyond).
size_t ByteOffset(const std::string& text, int index)
{
    // Selection positions count characters while the string is indexed by bytes. Each round takes
    // a lead byte and its continuation bytes (10xxxxxx): in "€5" index 1 gives offset 3.
    size_t i = 0;
    for (int n = 0; i < text.size() && n < index; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return i;
}

// The first character of UTF-8 text; 0 for none.
char32_t FirstChar(const std::string& text)
{
    if (text.empty())
        return 0;
    // Bytes past the end read as 0, so a sequence cut short stays within the string.
    auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    unsigned lead = byte(0);
    if (lead < 0x80)
        return lead;
    if ((lead & 0xE0) == 0xC0)
        return ((lead & 0x1F) << 6) | (byte(1) & 0x3F);
    // Three bytes carry 4 + 6 + 6 bits: E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC, the euro
    // sign.
    if ((lead & 0xF0) == 0xE0)
        return ((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    return ((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
}

int CharCount(const std::string& text)
{
    // Counts the bytes that start a character, leaving out UTF-8 continuation bytes.
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    // An empty pattern is found at every position, and the loop below would not end.
    if (what.empty())
        return text;
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string NumTrimBlanks(const std::string& text)
{
    // Strips spaces only; tabs and other blanks stay and make the number unreadable later.
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

uint32_t FormattedDecimals(uint32_t decimals) { return std::min(decimals, MaxFormattedDecimals); }

// Groups the integer part's digits by three with the thousands separator.
std::string AddThousandSeparators(const std::string& text, bool group)
{
    std::string sign;
    std::string s = text;
    // The sign is set aside because it would count as a digit: -123456 would become -,123,456.
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        sign = s.substr(0, 1);
        s.erase(0, 1);
    }
    // A missing separator or exponent gives npos, the largest value, so the minimum picks
    // whichever comes first and is npos only when both are missing.
    size_t end = std::min(s.find(FormatSettings().DecimalSeparator), s.find_first_of("Ee"));
    if (end == std::string::npos)
        end = s.size();
    std::string integer = s.substr(0, end);
    std::string rest = s.substr(end);
    std::string grouped;
    int digits = 0;
    for (size_t i = integer.size(); i-- > 0;) {
        // Digits are counted from the right, and a separator goes in before the 4th, 7th and so
        // on: 1234567 becomes 1,234,567. With group off the text comes back unchanged.
        if (group && digits > 0 && digits % 3 == 0)
            grouped.insert(0, FormatSettings().ThousandSeparator);
        grouped.insert(grouped.begin(), integer[i]);
        ++digits;
    }
    return sign + grouped + rest;
}

// The currency symbol quoted whole for the float formatter: its own
// apostrophes stand in double quotes, everything else in apostrophes.
std::string QuoteCurrency(const std::string& symbol)
{
    // Runs of ordinary characters collect until an apostrophe or the end flushes them: a'b becomes
    // 'a' then "'" then 'b'. An empty symbol gives an empty result.
    std::string out;
    std::string run;
    auto flush = [&] {
        if (!run.empty())
            out += "'" + run + "'";
        run.clear();
    };
    for (char c : symbol) {
        if (c == '\'') {
            flush();
            out += "\"'\"";
        } else {
            run += c;
        }
    }
    flush();
    return out;
}

}

std::string CurrencyDisplayFormat()
{
    const TFormatSettings& fs = FormatSettings();
    // Two decimals give ",0.00"; the leading comma asks for thousands grouping. None or a negative
    // count gives ",0", without a dangling point.
    std::string f = ",0." + std::string(static_cast<size_t>(std::clamp(fs.CurrencyDecimals, 0, 20)), '0');
    if (fs.CurrencyDecimals <= 0)
        f = ",0";
    std::string c = QuoteCurrency(fs.CurrencyString);
    // Without a symbol the switch is skipped, so no stray blank is added either.
    if (!c.empty())
        switch (fs.CurrencyFormat) {
        case 0: f = c + f; break;
        case 1: f = f + c; break;
        case 2: f = c + " " + f; break;
        default: f = f + " " + c; break;
        }
    // The section for negative numbers repeats the positive one behind a minus: with "$" in front
    // and two decimals the result is '$',0.00;-'$',0.00.
    return f + ";-" + f;
}

// ---------------------------------------------------------------------------
// The number edit

TCustomNumEdit::TCustomNumEdit(TComponent* AOwner)
    : TCustomComboEdit(AOwner)
{
    SetMaxLength(0);
    // Overrides of derived classes are not in force during construction, so TCurrencyEdit sets its
    // own format again in its constructor.
    FDisplayFormat = TCustomNumEdit::DefaultDisplayFormat();
    // The button picture holds two glyphs side by side, 14 columns each: the black one and the
    // grey one.
    FDefaultNumGlyphs = 2;
    TEdit::SetAlignment(taLeftJustify);
    SetFormattedText({});
    DataChanged();
    SetGlyphKind(gkDefault);
    SetButtonWidth(CalcButtonWidth);
}

const TBitmap* TCustomNumEdit::GetDefaultBitmap() const { return &CalcEditBitmap(); }

void TCustomNumEdit::BeepIfAsked() const
{
    if (FBeepOnError)
        MessageBeep();
}

// The # places drop trailing zeros: with 2 decimals the format is "0.##" and 1.5 stays 1.5 in the
// edit.
std::string TCustomNumEdit::EditFormat() const
{
    uint32_t decimals = FormattedDecimals(FDecimalPlaces);
    return decimals == 0 ? std::string("0") : "0." + std::string(decimals, '#');
}

// Calls the platform's SetText directly, since the override here would parse the text and come
// back through DataChanged. The previous flag is restored, not cleared, so a call nested in
// DoEnter does not end the outer guard early.
void TCustomNumEdit::SetFormattedText(const std::string& text)
{
    bool was = FFormatting;
    FFormatting = true;
    TScopeExit done([&] { FFormatting = was; });
    TControl::SetText(text);
}

void TCustomNumEdit::DataChanged()
{
    // Zero may show as an empty text because TextToValText reads an empty text back as 0.
    if (FValue != 0 || !FZeroEmpty)
        SetFormattedText(FormatFloat(EditFormat(), FValue));
    else
        SetFormattedText({});
}

// Brings back the last value stored in FValue; typing that has not been read yet is lost.
void TCustomNumEdit::Reset()
{
    DataChanged();
    SelectAll();
}

// Empty text reads as 0 and is then limited like any value: with a range of 5 to 10 the edit ends
// at 5.
void TCustomNumEdit::Clear() { SetText({}); }

std::string TCustomNumEdit::TextToValText(const std::string& text) const
{
    const TFormatSettings& fs = FormatSettings();
    std::string s = NumTrimBlanks(text);
    // With equal separators, removing the thousands one would take the decimal point with it.
    if (fs.DecimalSeparator != fs.ThousandSeparator)
        s = ReplaceAll(s, fs.ThousandSeparator, {});
    // Point and comma both serve as the decimal separator unless one of them groups thousands.
    // With "," as decimal and a space for thousands, "1 234.5" becomes "1234,5".
    if (fs.DecimalSeparator != "." && fs.ThousandSeparator != ".")
        s = ReplaceAll(s, ".", fs.DecimalSeparator);
    if (fs.DecimalSeparator != "," && fs.ThousandSeparator != ",")
        s = ReplaceAll(s, ",", fs.DecimalSeparator);
    if (s.empty())
        return "0";
    // A lone minus is the start of a negative number, so it must parse or IsValidChar would refuse
    // it as the first key.
    if (s == "-")
        return "-0";
    return s;
}

Extended TCustomNumEdit::ReadNumber(const std::string& text) const
{
    // Read into the widest type, so that every digit the edit shows counts.
    Extended value = 0;
    // Infinities and not-a-number are refused like unreadable text; the message quotes the text as
    // given, before normalising.
    if (!TryStrToFloat(TextToValText(text), value) || !std::isfinite(value))
        throw EConvertError("'" + text + "' не является числом");
    return value;
}

std::string TCustomNumEdit::FormatDisplayText(Extended value) const
{
    if (FDisplayFormat.empty())
        return FloatToStr(value);
    return FormatFloat(FDisplayFormat, value);
}

std::string TCustomNumEdit::GetDisplayText() { return FormatDisplayText(GetValue()); }

// Limits the value to the range, or raises when asked to and the value lies outside. Equal bounds
// mean no limit, and reversed bounds count only when one of them is 0.
Extended TCustomNumEdit::CheckValue(Extended value, bool raiseOnError) const
{
    Extended result = value;
    if (FMaxValue > FMinValue) {
        result = std::clamp(value, FMinValue, FMaxValue);
    } else if (FMaxValue < FMinValue) {
        // A maximum of 0 below the minimum leaves only the lower bound: with 5 and 0, 3 becomes 5.
        // A minimum of 0 above a negative maximum leaves only the upper one: with 0 and -5, -2
        // becomes -5.
        if (FMaxValue == 0) {
            if (value < FMinValue)
                result = FMinValue;
        } else if (FMinValue == 0) {
            if (value > FMaxValue)
                result = FMaxValue;
        }
    }
    if (raiseOnError && result != value) {
        int64_t decimals = FormattedDecimals(FDecimalPlaces);
        // Each %.*f takes two arguments, the precision and then the number, hence decimals appears
        // twice in the list.
        std::string message = ReplaceAll(SOutOfRange, "%d", "%.*f");
        throw ERangeError(
            Format(message, { decimals, static_cast<double>(FMinValue), decimals, static_cast<double>(FMaxValue) }));
    }
    return result;
}

// Raises for a typed value outside the range; DoExit calls it before UpdateData, which would limit
// the value silently.
void TCustomNumEdit::CheckRange()
{
    if (!HasState(csDesigning) && FCheckOnExit)
        CheckValue(ReadNumber(GetText()), true);
}

// Moves the text into FValue but leaves the text as typed. When the text is no number, ReadNumber
// throws before the assignment and FValue keeps its old value.
void TCustomNumEdit::UpdateData()
{
    ValidateEdit();
    FValue = CheckValue(ReadNumber(GetText()), false);
}

// Reading the value also stores it, so outside the designer FValue follows the text at each call.
Extended TCustomNumEdit::GetValue()
{
    if (!HasState(csDesigning)) {
        try {
            UpdateData();
        } catch (const Exception&) {
            // A text that is no number reads as the lowest value allowed.
            FValue = FMinValue;
        }
    }
    return FValue;
}

void TCustomNumEdit::SetValue(Extended value)
{
    // A value that is no finite number cannot be shown or typed back.
    if (!std::isfinite(value))
        throw ERangeError(Format("%s не является числом", { FloatToStr(value) }));
    FValue = CheckValue(value, false);
    DataChanged();
    Invalidate();
}

int32_t TCustomNumEdit::GetAsInteger()
{
    // Truncates toward zero before the range check, so -2.7 gives -2 and 2147483647.9 still fits.
    // The check must precede the cast, which is undefined for a value out of range.
    Extended value = std::trunc(GetValue());
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw ERangeError(Format("%s не является целым числом из допустимого диапазона", { FloatToStr(value) }));
    return static_cast<int32_t>(value);
}

void TCustomNumEdit::SetText(const std::string& text)
{
    // While the component is loading, the text is ignored and FValue stays as it is.
    if (HasState(csLoading))
        return;
    FValue = CheckValue(ReadNumber(text), false);
    DataChanged();
    Invalidate();
}

void TCustomNumEdit::SetMinValue(Extended value)
{
    if (value == FMinValue)
        return;
    FMinValue = value;
    // Storing FValue again applies the new bound: a value of 3 becomes 5 when the minimum rises to
    // 5 under a maximum of 10. Typed text not yet read is overwritten.
    SetValue(FValue);
}

void TCustomNumEdit::SetMaxValue(Extended value)
{
    if (value == FMaxValue)
        return;
    FMaxValue = value;
    SetValue(FValue);
}

void TCustomNumEdit::SetDecimalPlaces(uint32_t value)
{
    if (value == FDecimalPlaces)
        return;
    FDecimalPlaces = value;
    // FValue keeps its full precision here, but the text is rounded and a later GetValue reads
    // that: 1.239 at 2 places then gives 1.24.
    SetValue(FValue);
}

void TCustomNumEdit::SetDisplayAlignment(TAlignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    // Otherwise the edit itself stays left-aligned and the alignment serves only PaintedText.
    if (FFormatOnEditing)
        TEdit::SetAlignment(value);
    Invalidate();
}

void TCustomNumEdit::SetBeepOnError(bool value)
{
    if (value == FBeepOnError)
        return;
    FBeepOnError = value;
    UpdatePopup();
}

void TCustomNumEdit::SetZeroEmpty(bool value)
{
    if (value == FZeroEmpty)
        return;
    FZeroEmpty = value;
    DataChanged();
}

void TCustomNumEdit::SetDisplayFormat(const std::string& value)
{
    if (value == FDisplayFormat)
        return;
    FDisplayFormat = value;
    Invalidate();
}

void TCustomNumEdit::SetFormatOnEditing(bool value)
{
    if (value == FFormatOnEditing)
        return;
    FFormatOnEditing = value;
    TEdit::SetAlignment(value ? FAlignment : taLeftJustify);
    // Without the focus there is nothing to redo now; DoEnter applies the setting on the next
    // entry.
    if (!FEditFocused)
        return;
    if (value) {
        ReformatEditText();
    } else {
        // The text is read before it is rewritten, so what was typed survives the loss of its
        // thousands separators.
        UpdateData();
        DataChanged();
    }
}

// Judges the text as it would stand after the key, with the selection replaced, so a key is
// refused for its result and not for itself.
bool TCustomNumEdit::IsValidChar(char32_t key)
{
    std::string text = GetText();
    size_t start = ByteOffset(text, GetSelStart());
    size_t end = ByteOffset(text, GetSelStart() + GetSelLength());
    std::string s = TextToValText(text.substr(0, start) + CharToUtf8(key) + text.substr(end));
    const std::string& separator = FormatSettings().DecimalSeparator;
    size_t p = s.find(separator);
    if (p != std::string::npos) {
        size_t first = p + separator.size();
        size_t e = s.find_first_of("Ee");
        // Decimals end at the exponent if one follows: "1.25E3" has 2. With 2 places allowed,
        // "12.345" has 3 and is refused.
        size_t decimals = e != std::string::npos && e > p ? e - first : s.size() - first;
        if (decimals > FDecimalPlaces)
            return false;
    }
    std::string check = ReplaceAll(s, separator, {});
    if (check.find_first_not_of("+-0123456789Ee") != std::string::npos)
        return false;
    Extended value = 0;
    if (!TryStrToFloat(s.substr(0, ByteOffset(s, static_cast<int>(MaxNumberText))), value))
        return false;
    // A range without negatives refuses the minus at once. The test for a positive maximum leaves
    // out bounds of 0 and 0, which mean no limit.
    if (FMinValue >= 0 && FMaxValue > 0 && s.find('-') != std::string::npos)
        return false;
    return true;
}

void TCustomNumEdit::KeyPress(char32_t& Key)
{
    // While the popup is open its keys are consumed here, so that the edit's text does not change
    // as well.
    if (GetPopupVisible()) {
        // PopupKeys lists capital letters only, so a small letter is raised before the lookup.
        char32_t upper = Key >= U'a' && Key <= U'z' ? Key - (U'a' - U'A') : Key;
        std::string typed = CharToUtf8(upper);
        static const std::u32string PopupKeys = U"\b\r%*+,-./0123456789=CQR_";
        bool popupKey = PopupKeys.find(upper) != std::u32string::npos || typed == FormatSettings().DecimalSeparator;
        // The thousands separator goes on to the edit even when it is among the popup's keys, as a
        // comma may be.
        if (popupKey && typed != FormatSettings().ThousandSeparator) {
            if (auto* popup = dynamic_cast<TPopupCalculator*>(GetPopup()))
                popup->KeyPress(upper);
            Key = 0;
            return;
        }
    }
    // Either key types the decimal separator, whatever the locale uses, unless it is the thousands
    // separator.
    if ((Key == U',' || Key == U'.') && CharToUtf8(Key) != FormatSettings().ThousandSeparator) {
        char32_t decimal = FirstChar(FormatSettings().DecimalSeparator);
        if (decimal != 0)
            Key = decimal;
    }
    TCustomComboEdit::KeyPress(Key);
    // Tested after the inherited handling, which may have changed or cleared Key. Control
    // characters such as backspace lie below the space and pass without validation.
    if (Key >= U' ' && !IsValidChar(Key)) {
        BeepIfAsked();
        Key = 0;
    } else if (Key == NumKeyEscape) {
        Reset();
        Key = 0;
    }
}

void TCustomNumEdit::ReformatEditText()
{
    bool was = FFormatting;
    FFormatting = true;
    TScopeExit done([&] { FFormatting = was; });
    std::string text = GetText();
    // Length and caret are taken before the rewrite, which moves the caret.
    int length = CharCount(text);
    int selStart = GetSelStart();
    // An empty text or lone minus stays as typed; TextToValText would turn them into "0" and "-0"
    // under the user's hands.
    if (!text.empty() && text != "-")
        text = TextToValText(text);
    text = AddThousandSeparators(text, FDisplayFormat.find(',') != std::string::npos);
    TControl::SetText(text);
    // Keeps the caret's distance from the end of the text: at position 4 in "1234" it moves to 5 +
    // 4 - 4 = 5 in "1,234".
    if (Focused() && !HasState(csDesigning))
        SetSelStart(std::max(0, CharCount(text) + selStart - length));
}

void TCustomNumEdit::Change()
{
    // Stops the recursion from ReformatEditText and keeps rewrites by code from being reported as
    // user changes.
    if (FFormatting)
        return;
    if (FFormatOnEditing && FEditFocused)
        ReformatEditText();
    TCustomComboEdit::Change();
}

void TCustomNumEdit::DoEnter()
{
    {
        bool was = FFormatting;
        FFormatting = true;
        TScopeExit done([&] { FFormatting = was; });
        FEditFocused = true;
        Invalidate();
        // Puts the plain number in place for editing; the grouping, if wanted, is added after it.
        DataChanged();
    }
    if (FFormatOnEditing)
        ReformatEditText();
    TCustomComboEdit::DoEnter();
}

void TCustomNumEdit::DoExit()
{
    try {
        // Both steps may throw; the text is then selected, the focus asked back and the error
        // passed on, with FEditFocused still true because it is cleared only further down.
        CheckRange();
        UpdateData();
    } catch (const Exception&) {
        TEdit::SelectAll();
        if (CanFocus())
            SetFocus();
        throw;
    }
    FEditFocused = false;
    Invalidate();
    // Replaces the typed text by the stored value, so a number limited by UpdateData becomes
    // visible here.
    DataChanged();
    SetSelStart(0);
    TCustomComboEdit::DoExit();
}

void TCustomNumEdit::PasteFromClipboard()
{
    std::string before = GetText();
    try {
        TCustomComboEdit::PasteFromClipboard();
        // Proves that the text with the paste in it is still a number; if not, FValue has not been
        // touched yet.
        UpdateData();
    } catch (const Exception&) {
        // The value before the paste stays; the user hears of the refusal.
        SetFormattedText(before);
        TEdit::SelectAll();
        if (CanFocus())
            SetFocus();
        BeepIfAsked();
    }
}

void TCustomNumEdit::AcceptValue(const std::string& value)
{
    Extended number = 0;
    if (!TryStrToFloat(TextToValText(value), number) || !std::isfinite(number)) {
        // An unreadable value counts as 0, which CheckValue may still move into the range.
        BeepIfAsked();
        number = 0;
    }
    std::string old = GetText();
    FValue = CheckValue(number, false);
    DataChanged();
    // Compares texts rather than numbers, so a difference lost in rounding is no change. The
    // inherited Change is called directly because DataChanged rewrote the text silently.
    if (GetText() != old) {
        SetModified(true);
        TCustomComboEdit::Change();
    }
}

// An open popup's text comes first, even with the focus. A focused edit without one gives false
// and leaves text and alignment as they were.
bool TCustomNumEdit::PaintedText(std::string& text, TAlignment& alignment) const
{
    TPopupWindow* popup = GetPopup();
    if (GetPopupVisible() && popup) {
        text = popup->GetPopupText();
    } else if (FEditFocused) {
        return false;
    } else {
        // The value as it stands, without re-reading the text: painting
        // changes nothing.
        text = PaintText();
    }
    alignment = FAlignment;
    return true;
}

// Nothing to set up in the base; the calculator edit overrides it to pass its settings on to its
// popup.
void TCustomNumEdit::UpdatePopup() {}

// ---------------------------------------------------------------------------
// The currency edit

TCurrencyEdit::TCurrencyEdit(TComponent* AOwner)
    : TCustomNumEdit(AOwner)
{
    SetDisplayFormat(CurrencyDisplayFormat());
    SetButtonWidth(0);
}

std::string TCurrencyEdit::DefaultDisplayFormat() const { return CurrencyDisplayFormat(); }

// ---------------------------------------------------------------------------
// The calculator edit

TKitCustomCalcEdit::TKitCustomCalcEdit(TComponent* AOwner)
    : TCustomNumEdit(AOwner)
{
    // The popup must be in place before UpdatePopup, which fetches it through GetPopup.
    SetPopup(CreatePopupCalculator(this));
    UpdatePopup();
}

// Null when the popup is absent or is no calculator.
TPopupCalculator* TKitCustomCalcEdit::GetPopupCalculator() const { return dynamic_cast<TPopupCalculator*>(GetPopup()); }

void TKitCustomCalcEdit::UpdatePopup() { SetupPopupCalculator(GetPopup(), 15, GetBeepOnError()); }

void TKitCustomCalcEdit::SetPopupValue(const std::string& value)
{
    (void)value;
    // The argument is ignored: the popup starts from the edit's current number, read from its
    // text, without the display format's symbols.
    TCustomComboEdit::SetPopupValue(FloatToStr(GetValue()));
}
