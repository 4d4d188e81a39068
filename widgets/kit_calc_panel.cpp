/*
 * Builds the calculator's keypad and does its arithmetic, with the display text as the working
 * value: numbers are read back from that text and results written into it. Typed keys enter at
 * CalcKeyPress, which presses the matching button or, where there is none, calls CalcKey; clicks
 * come through CalcButtonClick, which handles memory, OK and Cancel apart and sends the rest to
 * CalcKey. FState decides what the next digit does: in csFirst it starts a new number, in csValid
 * it extends the one shown, in csError it is dropped. FOperator and FOperand hold the pending
 * operation until the next operator key.
 */
#include "widgets/kit_calc_panel.h"

#include "platform/core/text_codec.h"
#include "platform/core/exception.h"
#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"
#include "platform/gdi/resources.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/desktop.h"
#include "widgets/kit_draw_utils.h"
#include "widgets/kit_strutils.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Keys typed as control characters.
constexpr char32_t KeyCopy = 3;
constexpr char32_t KeyBack = 8;
constexpr char32_t KeyEnter = 13;
constexpr char32_t KeyPaste = 22;
constexpr char32_t KeyEscape = 27;

// The display never shows fewer significant digits than this, whatever
// Precision says.
constexpr int MinPrecision = 2;

// What the display shows after a division by zero or an overflow.
const std::string ErrorText { "Ошибка" };

struct TButtonPlace {
    int Left;
    int Top;
    int Width;
};

struct TButtonSpec {
    const char* Caption;
    TButtonPlace Dialog;
    TButtonPlace Popup;
    // Cell of the glyph picture the dialog shows instead of the caption.
    int DialogGlyph;
};

constexpr int DialogButtonHeight = 22;
constexpr int PopupButtonSide = 21;
constexpr TButtonPlace None { 0, 0, 0 };

// By kind - 1. A left of 0 means the layout has no such key. The decimal
// key's caption is the decimal separator.
constexpr std::array<TButtonSpec, CalcButtonKinds> ButtonSpecs { {
    { "0", { 47, 104, 36 }, { 6, 75, 21 }, -1 },
    { "1", { 47, 80, 36 }, { 6, 52, 21 }, -1 },
    { "2", { 85, 80, 36 }, { 29, 52, 21 }, -1 },
    { "3", { 123, 80, 36 }, { 52, 52, 21 }, -1 },
    { "4", { 47, 56, 36 }, { 6, 29, 21 }, -1 },
    { "5", { 85, 56, 36 }, { 29, 29, 21 }, -1 },
    { "6", { 123, 56, 36 }, { 52, 29, 21 }, -1 },
    { "7", { 47, 32, 36 }, { 6, 6, 21 }, -1 },
    { "8", { 85, 32, 36 }, { 29, 6, 21 }, -1 },
    { "9", { 123, 32, 36 }, { 52, 6, 21 }, -1 },
    { "±", { 85, 104, 36 }, { 52, 75, 21 }, 2 },
    { "", { 123, 104, 36 }, { 29, 75, 21 }, -1 },
    { "/", { 161, 32, 36 }, { 75, 6, 21 }, -1 },
    { "*", { 161, 56, 36 }, { 75, 29, 21 }, 3 },
    { "-", { 161, 80, 36 }, { 75, 52, 21 }, 4 },
    { "+", { 161, 104, 36 }, { 75, 75, 21 }, 5 },
    { "sqrt", { 199, 32, 36 }, None, -1 },
    { "%", { 199, 56, 36 }, None, -1 },
    { "1/x", { 199, 80, 36 }, None, -1 },
    { "=", { 199, 104, 36 }, { 52, 98, 44 }, -1 },
    { "<-", { 145, 6, 44 }, { 29, 98, 21 }, -1 },
    { "C", { 191, 6, 44 }, { 6, 98, 21 }, -1 },
    { "MP", { 5, 104, 36 }, None, -1 },
    { "MS", { 5, 80, 36 }, None, -1 },
    { "MR", { 5, 56, 36 }, None, -1 },
    { "MC", { 5, 32, 36 }, None, -1 },
    { "", { 47, 6, 36 }, None, 1 },
    { "", { 85, 6, 36 }, None, 0 },
} };

// The glyph cells, one character a pixel: "." magenta (see-through), "k"
// black, "p" purple.
constexpr int GlyphCellWidth = 14;
constexpr int GlyphCellHeight = 13;

// The picture as a plain-text image file, built cell by cell.
std::string CalcButtonsPicture()
{
    // Each row must hold GlyphCellWidth characters, since the loops below read that many
    // unchecked. DialogGlyph in ButtonSpecs counts these cells, so moving one means changing those
    // numbers.
    static const std::array<std::array<const char*, GlyphCellHeight>, CalcGlyphCells> Cells { {
        { { "..............", "..............", "...kk....kk...", "....kk..kk....", ".....kkkk.....",
            "......kk......", ".....kkkk.....", "....kk..kk....", "...kk....kk...", "..............",
            "..............", "..............", ".............." } },
        { { "..............", "..............", "..............", "..........k...", ".........kk...",
            "........kk....", "..k....kk.....", "..kk..kk......", "...kkkk.......", "....kk........",
            "..............", "..............", ".............." } },
        { { "..............", "..............", "......kk......", "......kk......", "..kkkkkkkkkk..",
            "......kk......", "......kk......", "..............", "..kkkkkkkkkk..", "..............",
            "..............", "..............", ".............." } },
        { { "..............", "..............", "..............", "...pp....pp...", "....pp..pp....",
            ".....pppp.....", "......pp......", ".....pppp.....", "....pp..pp....", "...pp....pp...",
            "..............", "..............", ".............." } },
        { { "..............", "..............", "..............", "..............", "..............",
            "..pppppppppp..", "..pppppppppp..", "..............", "..............", "..............",
            "..............", "..............", ".............." } },
        { { "..............", "..............", "......pp......", "......pp......", "......pp......",
            "..pppppppppp..", "..pppppppppp..", "......pp......", "......pp......", "......pp......",
            "..............", "..............", ".............." } },
    } };
    // The header of a plain PPM image: width and height, here 6 cells of 14 pixels, so 84 by 13,
    // then the largest colour value.
    std::string out = "P3\n" + std::to_string(GlyphCellWidth * CalcGlyphCells) + " " + std::to_string(GlyphCellHeight) + "\n255\n";
    for (int y = 0; y < GlyphCellHeight; ++y) {
        for (int cell = 0; cell < CalcGlyphCells; ++cell)
            for (int x = 0; x < GlyphCellWidth; ++x)
                switch (Cells[static_cast<size_t>(cell)][static_cast<size_t>(y)][x]) {
                case 'k':
                    out += "0 0 0 ";
                    break;
                case 'p':
                    out += "128 0 128 ";
                    break;
                default:
                    out += "255 0 255 ";
                }
        out += "\n";
    }
    return out;
}

// The picture is entered among the program's own unless the program
// brought its own under that name.
std::unique_ptr<TBitmap> CalcButtonsBitmap()
{
    if (!FindResource(MainInstance, rkBitmap, CalcButtonsResource))
        RegisterResource(MainInstance, rkBitmap, CalcButtonsResource, TPictureResource { CalcButtonsPicture(), {} });
    return MakeBitmap(CalcButtonsResource);
}

// Tests ranges of kinds, so renumbering the cbk constants moves the colours too. Digits, sign,
// decimal, OK and Cancel fall in no range and get the ordinary button text colour.
TColor KindColor(int kind)
{
    if ((kind >= cbkDivide && kind <= cbkAdd) || kind == cbkResult)
        return clPurple;
    if ((kind >= cbkSqrt && kind <= cbkReciprocal) || (kind >= cbkMemoryPlus && kind <= cbkMemoryClear))
        return clNavy;
    if (kind == cbkBack || kind == cbkClear)
        return clMaroon;
    return clBtnText;
}


// Characters, not bytes: the decimal separator may be more than one byte.
int CharLength(const std::string& text)
{
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx, so they are left out.
    // With a two-byte separator, a 1, the separator and a 5 are 4 bytes but 3 characters.
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void DropLastChar(std::string& text)
{
    // Takes off the continuation bytes and then the lead byte they belong to, so that a multi-byte
    // separator goes as a whole.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty())
        text.pop_back();
}

bool IsDecimalKey(char32_t key)
{
    return key == U',' || key == U'.' || CharToUtf8(key) == FormatSettings().DecimalSeparator;
}

char32_t UpperKey(char32_t key) { return key >= U'a' && key <= U'z' ? key - (U'a' - U'A') : key; }

std::string TrimBlanks(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}

void SetCalculatorFont(TFont& font)
{
    // The desktop gives no message font of its own here: the kit's
    // fallback, bold.
    font.SetName("MS Sans Serif");
    font.SetSize(8);
    font.SetColor(clWindowText);
    font.SetStyle(fsBold);
}

TCalcButton::TCalcButton(TComponent* AOwner, int kind)
    : TKitSpeedButton(AOwner)
    , FKind(kind)
{
    Tag = kind <= cbkClear ? kind - 1 : -1;
    FFontUpdating = true;
    GetFont().SetColor(KindColor(kind));
    SetParentFont(true);
    FFontUpdating = false;
}

// A parent's font arrives through one change of the font, made while the
// control takes it; the colour set inside that change keeps the control
// following its parent.
void TCalcButton::FontChanged()
{
    TKitSpeedButton::FontChanged();
    // Setting the colour below changes the font again; without the flag this method would keep
    // calling itself. A button that does not follow its parent's font keeps the colour it has.
    if (FFontUpdating || !GetParentFont())
        return;
    FFontUpdating = true;
    GetFont().SetColor(KindColor(FKind));
    FFontUpdating = false;
}

TCalculatorPanel::TCalculatorPanel(TComponent* AOwner, TCalcPanelLayout layout)
    : TPanel(AOwner)
{
    SetParentColor(false);
    SetColor(clBtnFace);
    // The sizes enclose the places in ButtonSpecs: in the pop-up the rightmost key ends at 75 + 21
    // = 96 of 98 and the lowest at 98 + 21 = 119 of 124.
    if (layout == clPopup)
        SetBounds(0, 0, 98, 124);
    else
        SetBounds(0, 0, 240, 129);
    // Set before CreateButtons, so that the buttons take this font from their parent as they are
    // added.
    SetCalculatorFont(GetFont());
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    SetParentColor(true);
    CreateButtons(layout);
    if (layout == clDialog) {
        FMemoryPanel = new TPanel(this);
        FMemoryPanel->SetParent(this);
        FMemoryPanel->SetName("MemoryPanel");
        FMemoryPanel->SetBounds(6, 7, 34, 20);
        FMemoryPanel->SetBevelInner(bvLowered);
        FMemoryPanel->SetBevelOuter(bvNone);
        FMemoryPanel->SetParentColor(true);
        FMemoryLabel = new TLabel(this);
        FMemoryLabel->SetParent(FMemoryPanel);
        FMemoryLabel->SetName("MemoryLabel");
        FMemoryLabel->SetAutoSize(false);
        FMemoryLabel->SetBounds(3, 3, 26, 14);
        FMemoryLabel->SetAlignment(taCenter);
        FMemoryLabel->SetCaption("");
    }
}

void TCalculatorPanel::CreateButtons(TCalcPanelLayout layout)
{
    std::unique_ptr<TBitmap> glyphs = layout == clDialog ? CalcButtonsBitmap() : nullptr;
    for (int kind = 1; kind <= CalcButtonKinds; ++kind) {
        const TButtonSpec& spec = ButtonSpecs[static_cast<size_t>(kind - 1)];
        const TButtonPlace& place = layout == clDialog ? spec.Dialog : spec.Popup;
        // Skips keys the layout lacks. The pop-up gets 19 of the 28: no root, percent, reciprocal,
        // memory, OK or Cancel button.
        if (place.Left <= 0)
            continue;
        auto* button = new TCalcButton(this, kind);
        button->SetParent(this);
        int height = layout == clDialog ? DialogButtonHeight : PopupButtonSide;
        button->SetBounds(place.Left, place.Top, place.Width, height);
        if (layout == clDialog && spec.DialogGlyph >= 0 && glyphs) {
            TBitmap cell;
            AssignBitmapCell(glyphs.get(), &cell, CalcGlyphCells, 1, spec.DialogGlyph);
            button->SetGlyph(&cell);
        } else {
            button->SetCaption(kind == cbkDecimal ? FormatSettings().DecimalSeparator : spec.Caption);
        }
        button->SetStyle(bsNew);
        button->OnClick = [this](TObject* sender) { CalcButtonClick(sender); };
    }
}

void TCalculatorPanel::SetCtl3D(bool value)
{
    FCtl3D = value;
    for (int i = 0; i < GetControlCount(); ++i)
        if (auto* button = dynamic_cast<TKitSpeedButton*>(GetControl(i)))
            button->SetStyle(value ? bsNew : bsWin31);
    if (FMemoryPanel) {
        FMemoryPanel->SetBevelInner(value ? bvLowered : bvNone);
        FMemoryPanel->SetBorderWidth(value ? 0 : 1);
    }
}

void TCalculatorPanel::SetDisplayText(const std::string& text)
{
    // An unchanged text raises no event. Typed digits come through here and fire OnTextChange
    // alone; OnDisplayChange is fired by SetDisplay.
    if (text == FDisplayText)
        return;
    FDisplayText = text;
    TextChanged();
}

void TCalculatorPanel::TextChanged()
{
    if (FDisplayLabel)
        FDisplayLabel->SetCaption(FDisplayText);
    if (OnTextChange)
        OnTextChange(this);
}

void TCalculatorPanel::Beep() const
{
    if (FBeepOnError)
        MessageBeep();
}

double TCalculatorPanel::GetDisplay() const
{
    if (FState == csError)
        return 0;
    double value = 0;
    if (!TryStrToFloat(TrimBlanks(FDisplayText), value))
        throw EConvertError("'" + FDisplayText + "' is not a valid floating point value");
    return value;
}

// Since only the text is kept, a value is rounded to the precision: with a precision of 2, 1/3
// becomes 0.33, and multiplying that by 3 gives 0.99. FState is left alone unless the value is not
// finite, so callers set the state they want beforehand.
void TCalculatorPanel::SetDisplay(double value)
{
    // An overflowing result would show as "INF", a text the calculator
    // cannot read back: it is an error like a division by zero.
    if (!std::isfinite(value)) {
        Error();
        return;
    }
    std::string text = FloatToStr(value, std::max(MinPrecision, FPrecision));
    if (text == FDisplayText)
        return;
    SetDisplayText(text);
    if (OnDisplayChange)
        OnDisplayChange(this);
}

void TCalculatorPanel::Error()
{
    // The state goes first, so that an OnTextChange handler that calls GetDisplay gets 0 and no
    // exception.
    FState = csError;
    SetDisplayText(ErrorText);
    Beep();
    if (OnError)
        OnError(this);
}

// Starts a new entry if one is due: the result or operand still shown gives way to 0. In the other
// states it does nothing, so the editing methods can call it each time.
void TCalculatorPanel::CheckFirst()
{
    if (FState != csFirst)
        return;
    FState = csValid;
    SetDisplayText("0");
}

void TCalculatorPanel::Clear()
{
    FState = csFirst;
    SetDisplay(0);
    // With = as the operator no operation is pending, so the old FOperand is not used again. The
    // memory is kept as well.
    FOperator = U'=';
}

void TCalculatorPanel::Copy() { SetClipboardText(FDisplayText); }

void TCalculatorPanel::Paste()
{
    if (!ClipboardHasText())
        return;
    // A pasted number replaces an error as a typed one would after "C".
    if (FState == csError)
        FState = csFirst;
    // The currency string is removed before trimming, because a blank between it and the number
    // stands at an end of the text only once it is gone.
    std::string text = TrimBlanks(ReplaceStr(GetClipboardText(), FormatSettings().CurrencyString, ""));
    double value = 0;
    if (TryStrToFloat(text, value) && std::isfinite(value))
        SetDisplay(value);
    else
        SetDisplay(0);
}

void TCalculatorPanel::UpdateMemoryLabel()
{
    if (FMemoryLabel)
        FMemoryLabel->SetCaption(FMemory != 0 ? "M" : "");
}

void TCalculatorPanel::CalcKey(char32_t key)
{
    key = UpperKey(key);
    // In error the key becomes 0, unless it is C, and OnCalcKey is still called. UpperKey has
    // already run, so a handler that puts in another letter must give a capital.
    if (FState == csError && key != U'C')
        key = 0;
    if (OnCalcKey)
        OnCalcKey(this, key);
    if (key == 0)
        return;
    if (IsDecimalKey(key)) {
        TypeDecimal();
        return;
    }
    switch (key) {
    case KeyCopy:
        Copy();
        break;
    case KeyPaste:
        Paste();
        break;
    case KeyBack:
        Backspace();
        break;
    case KeyEnter:
    case U'%':
    case U'*':
    case U'+':
    case U'-':
    case U'/':
    case U'=':
        Operation(key);
        break;
    case KeyEscape:
    case U'C':
        Clear();
        break;
    case U'Q':
        if (FState != csError) {
            // Set before the calculation, because Error puts csError in its place and a later
            // assignment would wipe that out. The reciprocal and Operation keep the same order.
            FState = csFirst;
            double value = GetDisplay();
            if (value < 0)
                Error();
            else
                SetDisplay(std::sqrt(value));
        }
        break;
    case U'R':
        if (FState != csError) {
            FState = csFirst;
            double value = GetDisplay();
            if (value == 0)
                Error();
            else
                SetDisplay(1 / value);
        }
        break;
    case U'_':
        SetDisplay(-GetDisplay());
        break;
    default:
        if (key >= U'0' && key <= U'9')
            TypeDigit(key);
    }
}

void TCalculatorPanel::TypeDecimal()
{
    // After a result this leaves 0, so a separator typed next begins a new fraction and is not
    // added to the old result.
    CheckFirst();
    const std::string& separator = FormatSettings().DecimalSeparator;
    // A number shown with an exponent takes no separator: the text would no
    // longer read as a number.
    if (FDisplayText.find(separator) == std::string::npos && FDisplayText.find('E') == std::string::npos)
        SetDisplayText(FDisplayText + separator);
}

void TCalculatorPanel::TypeDigit(char32_t digit)
{
    CheckFirst();
    std::string text = FDisplayText == "0" ? std::string() : FDisplayText;
    if (text.find('E') != std::string::npos)
        return;
    // A leading minus sign does not count against the precision.
    int minus = text.empty() || text[0] != '-' ? 0 : 1;
    // The separator counts as a character, the minus does not: at precision 2, -1 has 2 characters
    // against a limit of 3 and takes another digit, while -12 has 3 and beeps.
    if (CharLength(text) < std::max(MinPrecision, FPrecision) + minus)
        SetDisplayText(text + static_cast<char>(digit));
    else
        Beep();
}

void TCalculatorPanel::Backspace()
{
    CheckFirst();
    std::string text = FDisplayText;
    int length = CharLength(text);
    // Removing the only digit, with or without a minus, gives 0, because an empty text or a lone
    // minus is no number.
    if (length == 1 || (length == 2 && text[0] == '-')) {
        SetDisplayText("0");
        return;
    }
    // From 1E+15 the first press leaves 1E+1; the second leaves 1E+, which the loop below cuts
    // back to 1.
    DropLastChar(text);
    // An exponent is taken off whole once its digits are gone, so that the
    // text still reads as a number.
    while (text.size() > 1 && (text.back() == 'E' || text.back() == '-' || text.back() == '+'))
        text.pop_back();
    if (text == "-")
        text = "0";
    SetDisplayText(text);
}

// Finishes the pending operation and makes the key the next one. For 2 + 3 =, the plus finds =
// pending, computes nothing and stores 2; the = then adds 3 to it, shows 5 and stores 5 as the
// operand for what follows.
void TCalculatorPanel::Operation(char32_t key)
{
    // Calculates only in csValid. Pressing + and then * finds csFirst at the second key, which
    // merely replaces the operator.
    if (FState == csValid) {
        FState = csFirst;
        double r = GetDisplay();
        // Plus and minus take a percentage of the operand, the other two a plain hundredth: 200 +
        // 10 % makes r = 200 * 10 / 100 = 20 and shows 220, while 200 * 10 % makes r = 0.1 and
        // shows 20. With nothing pending the display stays as it is.
        if (key == U'%') {
            if (FOperator == U'*' || FOperator == U'/')
                r = r / 100;
            else if (FOperator == U'+' || FOperator == U'-')
                r = FOperand * r / 100;
        }
        switch (FOperator) {
        case U'*':
            SetDisplay(FOperand * r);
            break;
        case U'+':
            SetDisplay(FOperand + r);
            break;
        case U'-':
            SetDisplay(FOperand - r);
            break;
        case U'/':
            if (r == 0)
                Error();
            else
                SetDisplay(FOperand / r);
            break;
        default:
            break;
        }
    }
    FOperator = key;
    // Read back from the display, so the operand is the rounded number the user sees, and 0 after
    // an error.
    FOperand = GetDisplay();
    // Fired last, when operator and operand are up to date. It also comes after a division by
    // zero, which a handler can tell by GetState.
    if ((key == KeyEnter || key == U'%' || key == U'=') && OnResult)
        OnResult(this);
}

// Maps keys that share a button to the character CalcKeyChars holds, whose position is the
// button's tag: Enter becomes =, position 19, the tag of kind 20.
TKitSpeedButton* TCalculatorPanel::FindButton(char32_t key) const
{
    if (IsDecimalKey(key))
        key = U'.';
    else if (key == KeyEnter)
        key = U'=';
    else if (key == KeyEscape)
        key = U'C';
    key = UpperKey(key);
    // Narrowing a larger code to char could hit a wrong key: U+0130 would become 0x30, the digit
    // 0.
    if (key == 0 || key >= 0x80)
        return nullptr;
    size_t position = CalcKeyChars.find(static_cast<char>(key));
    // Keys without a character carry -1: an unknown key must find none.
    if (position == std::string::npos)
        return nullptr;
    int tag = static_cast<int>(position);
    for (int i = 0; i < GetControlCount(); ++i)
        if (auto* button = dynamic_cast<TKitSpeedButton*>(GetControl(i)); button && button->Tag == tag)
            return button;
    return nullptr;
}

void TCalculatorPanel::CalcKeyPress(TObject* Sender, char32_t& key)
{
    (void)Sender;
    // A button brings the key to CalcKey by way of CalcButtonClick. In the pop-up Q, % and R have
    // no button but still work through the direct call, as Ctrl+C and Ctrl+V do in both layouts.
    if (TKitSpeedButton* button = FindButton(key))
        button->ButtonClick();
    else
        CalcKey(key);
}

void TCalculatorPanel::CalcButtonClick(TObject* Sender)
{
    auto* button = dynamic_cast<TCalcButton*>(Sender);
    if (!button)
        return;
    int kind = button->GetKind();
    if (kind >= cbkDigit0 && kind < cbkDigit0 + 10) {
        CalcKey(U'0' + static_cast<char32_t>(kind - cbkDigit0));
        return;
    }
    switch (kind) {
    case cbkDecimal: {
        const std::string& separator = FormatSettings().DecimalSeparator;
        // CalcKey takes a single code point, so a separator of several bytes is replaced by the
        // point, which IsDecimalKey accepts under any setting.
        CalcKey(separator.size() == 1 ? static_cast<char32_t>(static_cast<unsigned char>(separator[0])) : U'.');
        break;
    }
    case cbkBack:
        CalcKey(KeyBack);
        break;
    case cbkMemoryPlus:
    case cbkMemoryStore:
    case cbkMemoryRecall:
    case cbkMemoryClear:
        MemoryKey(kind);
        break;
    case cbkOk:
        // OK is refused with a beep while an error is shown, so OnOk is not fired without a number
        // to take.
        if (FState == csError) {
            Beep();
        } else {
            SetDisplay(GetDisplay());
            if (OnOk)
                OnOk(this);
        }
        break;
    case cbkCancel:
        if (OnCancel)
            OnCancel(this);
        break;
    default:
        if (kind >= cbkSign && kind <= cbkClear)
            CalcKey(static_cast<unsigned char>(CalcKeyChars[static_cast<size_t>(kind - 1)]));
    }
}

void TCalculatorPanel::MemoryKey(int kind)
{
    // Clearing works in the error state too and leaves the display alone; the other memory keys do
    // nothing in error.
    if (kind == cbkMemoryClear) {
        FMemory = 0;
        UpdateMemoryLabel();
        return;
    }
    if (FState == csError)
        return;
    FState = csFirst;
    switch (kind) {
    case cbkMemoryPlus: {
        // A sum beyond the range of a double is an error; the memory keeps
        // what it held.
        double sum = FMemory + GetDisplay();
        if (!std::isfinite(sum)) {
            Error();
            return;
        }
        FMemory = sum;
        UpdateMemoryLabel();
        break;
    }
    case cbkMemoryStore:
        FMemory = GetDisplay();
        UpdateMemoryLabel();
        break;
    case cbkMemoryRecall:
        // Makes the recalled number count as an entered one by moving csFirst to csValid. With 5
        // in memory, 2 + MR = gives 7; in csFirst the = would skip the addition.
        CheckFirst();
        SetDisplay(FMemory);
        break;
    default:
        break;
    }
}

TLocCalculator::TLocCalculator(TComponent* AOwner)
    : TCalculatorPanel(AOwner, clPopup)
{
}
