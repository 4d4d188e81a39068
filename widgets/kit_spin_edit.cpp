#include "widgets/kit_spin_edit.h"

#include "platform/core/text_codec.h"
#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"
#include "platform/core/integer_text.h"
#include "platform/core/text_case.h"
#include "platform/core/value_restorer.h"
#include "platform/gui/desktop.h"
#include "platform/gui/forms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int MaxSpinWidth = 15;
// Decimals a floating value is shown with at most.
constexpr int MaxDecimals = 18;
// Floating values are shown rounded to this many significant digits, and
// from this many integer digits on in exponent form.
constexpr int FloatPrecision = 15;
// An edit's 3-D border: its client area starts this far inside its window,
// where the platform places the controls it holds.
constexpr int EditBorder = 2;

// The carrier of the diagonal button: an empty window inside the edit.
class TKitSpinCarrier final : public TCustomControl {
public:
    explicit TKitSpinCarrier(TComponent* AOwner)
        : TCustomControl(AOwner)
    {
    }

protected:
    void Paint() override {}
};

// Up to eight hexadecimal digits after blanks, the whole text, read as the
// unsigned number they show; no sign.
bool ParseHex(const std::string& text, uint32_t& value)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos || text[first] == '+' || text[first] == '-')
        return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data() + first, end, value, 16);
    return ec == std::errc() && ptr == end;
}

// The nearest integer (ties to even), held in the range of int64_t: a value
// beyond it, or not a number, never reaches the conversion.
int64_t RoundToInt64(Extended value)
{
    if (std::isnan(value))
        return 0;
    value = std::nearbyint(value);
    constexpr Extended limit = 9223372036854775808.0L; // 2^63
    if (value >= limit)
        return std::numeric_limits<int64_t>::max();
    if (value < -limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int TruncToInt(Extended value)
{
    if (std::isnan(value))
        return 0;
    value = std::trunc(value);
    if (value >= static_cast<Extended>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<Extended>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Fixed-point text with decimals decimals of value rounded to 15 significant
// digits; from 15 integer digits on the general form, as a fixed text would
// show digits the value does not have.
std::string FixedText(Extended value, int decimals)
{
    double v = static_cast<double>(value);
    if (!std::isfinite(v) || std::fabs(v) >= 1e15)
        return FloatToStr(v, FloatPrecision);
    char buffer[64];
    auto rounded = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, FloatPrecision - 1);
    std::from_chars(buffer, rounded.ptr, v);
    auto fixed = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    std::string text(buffer, fixed.ptr);
    // A value that rounds to zero shows no sign.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    size_t point = text.find('.');
    if (point != std::string::npos)
        text.replace(point, 1, FormatSettings().DecimalSeparator);
    return text;
}

// What is written is clamped to 0..FFFFFFFF, the range the box reads back
// (eight digits, unsigned): a negative value is never written as its
// 64-bit two's complement, which would read back as something else.
constexpr int64_t MaxHexValue = 0xFFFFFFFF;

std::string HexText(Extended value)
{
    auto bits = static_cast<uint64_t>(std::clamp<int64_t>(RoundToInt64(value), 0, MaxHexValue));
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, bits, 16);
    std::string text(buffer, end.ptr);
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'a' && c <= 'f' ? c - 32 : c; });
    return text;
}


}

int SpinWidth() { return std::min(VScrollBarWidth(), MaxSpinWidth); }

TKitUpDown::TKitUpDown(TComponent* AOwner)
    : TUpDown(AOwner)
{
    SetOrientation(udVertical);
    SetMin(-1);
    SetMax(1);
    SetPosition(0);
    SetBounds(GetLeft(), GetTop(), SpinWidth(), GetHeight());
}

void TKitUpDown::SetBounds(int left, int top, int, int height)
{
    TUpDown::SetBounds(left, top, SpinWidth(), height);
}

void TKitUpDown::ArrowClicked(TUDBtnType)
{
    if (FChanging)
        return;
    FChanging = true;
    struct TBack {
        TKitUpDown& UpDown;
        ~TBack()
        {
            UpDown.SetPosition(0);
            UpDown.FChanging = false;
        }
    } back { *this };
    if (GetPosition() > 0)
        TUpDown::ArrowClicked(btNext);
    else if (GetPosition() < 0)
        TUpDown::ArrowClicked(btPrev);
}

TKitSpinEdit::TKitSpinEdit(TComponent* AOwner)
    : TEdit(AOwner)
{
    SetText("0");
    RecreateButton();
    ApplyMinHeight();
    ResizeButton();
    SetEditRect();
}

TKitSpinEdit::~TKitSpinEdit()
{
    FChanging = true;
    FDestroying = true;
    if (FUpDown)
        FUpDown->OnClick = nullptr;
    if (FButton) {
        FButton->OnTopClick = nullptr;
        FButton->OnBottomClick = nullptr;
    }
}

TSpinButtonKind TKitSpinEdit::GetButtonKind() const
{
    // The platform has the new look: the kind asked for is the kind shown.
    return FButtonKind;
}

void TKitSpinEdit::SetButtonKind(TSpinButtonKind value)
{
    if (value == FButtonKind)
        return;
    FButtonKind = value;
    RecreateButton();
    ResizeButton();
    SetEditRect();
}

void TKitSpinEdit::RecreateButton()
{
    if (FDestroying)
        return;
    FButton.reset();
    FBtnWindow.reset();
    FUpDown.reset();
    if (GetButtonKind() == bkStandard) {
        FUpDown = std::make_unique<TKitUpDown>(nullptr);
        FUpDown->SetParent(this);
        FUpDown->SetBounds(0, 0, SpinWidth(), GetHeight());
        FUpDown->SetAlign(alRight);
        FUpDown->SetEnabled(GetEnabled());
        FUpDown->OnClick = [this](TObject* s, TUDBtnType b) { UpDownClick(s, b); };
    } else {
        FBtnWindow = std::make_unique<TKitSpinCarrier>(nullptr);
        FBtnWindow->SetParent(this);
        FBtnWindow->SetBounds(0, 0, GetHeight(), GetHeight());
        FButton = std::make_unique<TKitSpinButton>(nullptr);
        FButton->SetParent(FBtnWindow.get());
        FButton->SetBounds(0, 0, GetHeight(), GetHeight());
        FButton->SetFocusControl(this);
        FButton->SetEnabled(GetEnabled());
        FButton->OnTopClick = [this](TObject* s) { UpClick(s); };
        FButton->OnBottomClick = [this](TObject* s) { DownClick(s); };
    }
}

void TKitSpinEdit::ResizeButton()
{
    if (FUpDown) {
        FUpDown->SetWidth(SpinWidth());
        FUpDown->SetAlign(alRight);
    } else if (FButton && FBtnWindow) {
        // A square just inside the edit's right border, as high as the
        // text area.
        int side = std::max(0, GetHeight() - 3);
        FBtnWindow->SetBounds(GetWidth() - GetHeight() - 1 + EditBorder, -1 + EditBorder, side, side);
        FButton->SetBounds(0, 0, side, side);
    }
}

int TKitSpinEdit::GetButtonWidth() const
{
    if (FUpDown)
        return FUpDown->GetWidth();
    if (FButton)
        return FButton->GetWidth();
    return SpinWidth();
}

void TKitSpinEdit::SetEditRect()
{
    TEdit::SetEditRect(Rect(0, 0, GetClientWidth() - GetButtonWidth() - 2, GetClientHeight() + 1));
}

int TKitSpinEdit::GetTextHeight() const
{
    TBitmap probe(1, 1);
    probe.GetCanvas().GetFont().Assign(const_cast<TKitSpinEdit*>(this)->GetFont());
    return probe.GetCanvas().TextHeight("0");
}

int TKitSpinEdit::GetMinHeight() const { return GetTextHeight() + 4 * BorderHeight() + 1; }

void TKitSpinEdit::ApplyMinHeight()
{
    if (GetHeight() < GetMinHeight())
        SetHeight(GetMinHeight());
}

void TKitSpinEdit::SetBounds(int left, int top, int width, int height)
{
    TEdit::SetBounds(left, top, width, std::max(height, GetMinHeight()));
    ResizeButton();
    SetEditRect();
}

void TKitSpinEdit::FontChanged()
{
    TEdit::FontChanged();
    // Called while the window is made too, before the spin control exists.
    if (!FButton && !FUpDown)
        return;
    ApplyMinHeight();
    ResizeButton();
    SetEditRect();
}

void TKitSpinEdit::SetEnabled(bool enabled)
{
    TEdit::SetEnabled(enabled);
    if (FUpDown) {
        FUpDown->SetEnabled(enabled);
        ResizeButton();
    }
    if (FButton)
        FButton->SetEnabled(enabled);
}

void TKitSpinEdit::SetDecimal(int value)
{
    value = std::clamp(value, 0, MaxDecimals);
    if (value == FDecimal)
        return;
    FDecimal = value;
    SetValue(GetValue());
}

void TKitSpinEdit::SetValueType(TValueType value)
{
    if (value == FValueType)
        return;
    Extended current = GetValue();
    FValueType = value;
    SetValue(current);
    if (FValueType == vtInt || FValueType == vtHex) {
        FIncrement = static_cast<Extended>(RoundToInt64(FIncrement));
        if (FIncrement == 0)
            FIncrement = 1;
    }
}

Extended TKitSpinEdit::CheckValue(Extended value) const
{
    if (FMaxValue == FMinValue)
        return value;
    if (value < FMinValue)
        return FMinValue;
    if (value <= FMaxValue)
        return value;
    return FMaxValue;
}

bool TKitSpinEdit::ReadValue(Extended& value) const
{
    const std::string& text = GetText();
    switch (FValueType) {
    case vtFloat: {
        double v = 0;
        if (!TryStrToFloat(text, v))
            return false;
        value = v;
        return true;
    }
    case vtHex: {
        // Up to eight hexadecimal digits, read as the unsigned number they
        // show: "FFFFFFFF" is 4294967295, never -1.
        uint32_t v = 0;
        if (!ParseHex(text, v))
            return false;
        value = v;
        return true;
    }
    case vtInt:
    default: {
        int32_t v = 0;
        if (!TryReadInteger(text, v))
            return false;
        value = v;
        return true;
    }
    }
}

Extended TKitSpinEdit::GetValue() const
{
    Extended value = 0;
    if (ReadValue(value))
        return value;
    return FValueType == vtFloat ? FMinValue : std::trunc(FMinValue);
}

void TKitSpinEdit::SetValue(Extended value)
{
    Extended checked = CheckValue(value);
    switch (FValueType) {
    case vtFloat:
        SetText(FixedText(checked, FDecimal));
        break;
    case vtHex:
        SetText(HexText(checked));
        break;
    case vtInt:
    default:
        SetText(std::to_string(RoundToInt64(checked)));
        break;
    }
}

int TKitSpinEdit::GetAsInteger() const { return TruncToInt(GetValue()); }

void TKitSpinEdit::Step(Extended step)
{
    std::string old = GetText();
    {
        TValueRestorer changing(FChanging, true);
        SetValue(GetValue() + step);
    }
    if (!SameText(old, GetText())) {
        SetModified(true);
        Change();
    }
}

void TKitSpinEdit::UpClick(TObject*)
{
    if (GetReadOnly()) {
        MessageBeep();
        return;
    }
    Step(FIncrement);
    if (OnTopClick)
        OnTopClick(this);
}

void TKitSpinEdit::DownClick(TObject*)
{
    if (GetReadOnly()) {
        MessageBeep();
        return;
    }
    Step(-FIncrement);
    if (OnBottomClick)
        OnBottomClick(this);
}

void TKitSpinEdit::UpDownClick(TObject*, TUDBtnType Button)
{
    if (GetTabStop() && CanFocus())
        SetFocus();
    if (Button == btNext)
        UpClick(this);
    else
        DownClick(this);
}

void TKitSpinEdit::Change()
{
    if (!FChanging)
        TEdit::Change();
}

void TKitSpinEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    TEdit::KeyDown(Key, Shift);
    if (!FArrowKeys || (Key != VK_UP && Key != VK_DOWN))
        return;
    if (Key == VK_UP)
        UpClick(this);
    else
        DownClick(this);
    Key = 0;
}

bool TKitSpinEdit::MouseWheel(TShiftState, int Notches)
{
    for (; Notches > 0; --Notches)
        UpClick(this);
    for (; Notches < 0; ++Notches)
        DownClick(this);
    return true;
}

bool TKitSpinEdit::IsValidChar(char32_t Key) const
{
    bool valid = Key < 32 || Key == '+' || Key == '-' || (Key >= '0' && Key <= '9');
    if (!valid && FValueType == vtFloat) {
        const std::string& separator = FormatSettings().DecimalSeparator;
        valid = (CharToUtf8(Key) == separator && GetText().find(separator) == std::string::npos)
            || ((Key == 'E' || Key == 'e') && AnsiUpperCase(GetText()).find('E') == std::string::npos);
    }
    if (!valid && FValueType == vtHex)
        valid = (Key >= 'A' && Key <= 'F') || (Key >= 'a' && Key <= 'f');
    if (valid && !FEditorEnabled)
        valid = Key < 32 && Key != 8;
    return valid;
}

void TKitSpinEdit::KeyPress(char32_t& Key)
{
    if (!IsValidChar(Key)) {
        Key = 0;
        MessageBeep();
    }
    if (Key == 0)
        return;
    TEdit::KeyPress(Key);
    if (Key != 13 && Key != 27)
        return;
    // Enter and Esc belong to the window's default and cancel buttons. Once
    // a button took the key it is used up, so that it acts only once.
    TForm* form = GetParentForm();
    if (form && form->DialogKey(Key == 13 ? VK_RETURN : VK_ESCAPE))
        Key = 0;
    else if (Key == 13)
        Key = 0;
}

void TKitSpinEdit::PasteFromClipboard()
{
    if (FEditorEnabled && !GetReadOnly())
        TEdit::PasteFromClipboard();
}

void TKitSpinEdit::CutToClipboard()
{
    if (FEditorEnabled && !GetReadOnly())
        TEdit::CutToClipboard();
}

void TKitSpinEdit::DoEnter()
{
    if (FAutoSelect && !LeftButtonHeld())
        SelectAll();
    TEdit::DoEnter();
}

void TKitSpinEdit::DoExit()
{
    TEdit::DoExit();
    // A typed value outside the limits is brought within them; a text that
    // is no number at all is shown as the value it stands for, so that what
    // the box shows is what the program reads from it.
    Extended read = 0;
    bool isNumber = ReadValue(read);
    Extended value = GetValue();
    if (CheckValue(value) != value || !isNumber)
        SetValue(value);
}
