#pragma once

#include "platform/core/extended.h"
#include "widgets/kit_combo_edit.h"

#include <cstdint>
#include <string>

class TPopupCalculator;

// The texts of the number edits.
extern const char* const SOutOfRange;  // "Значение должно быть в пределах от %d до %d"

// Decimals beyond this are never formatted (a format of more digits than a
// Extended holds shows nothing more), whatever DecimalPlaces says.
constexpr uint32_t MaxFormattedDecimals = 20;

// The calculator button's picture: a small pocket calculator, normal and
// greyed, two 14 × 12 frames on magenta (see-through).
constexpr char CalcEditResource[] = "CEDITBMP";

// A combo edit that holds a number: it takes only keys that keep its text
// a number within the decimals and sign allowed, keeps Value within
// MinValue..MaxValue, and shows the value through DisplayFormat (thousands
// separators, currency) while it is not being edited.
//
// MinValue = MaxValue: no limits. MaxValue > MinValue: clamped to both.
// MaxValue < MinValue: only one bound applies, MinValue when MaxValue is
// 0, else MaxValue when MinValue is 0.
class TCustomNumEdit : public TCustomComboEdit {
public:
    explicit TCustomNumEdit(TComponent* AOwner);

    Extended GetValue();
    void SetValue(Extended value);
    // The value cut toward zero; ERangeError for one beyond the integer
    // range.
    int32_t GetAsInteger();
    void SetAsInteger(int32_t value) { SetValue(value); }
    Extended GetMinValue() const { return FMinValue; }
    void SetMinValue(Extended value);
    Extended GetMaxValue() const { return FMaxValue; }
    void SetMaxValue(Extended value);
    uint32_t GetDecimalPlaces() const { return FDecimalPlaces; }
    void SetDecimalPlaces(uint32_t value);
    TAlignment GetDisplayAlignment() const { return FAlignment; }
    void SetDisplayAlignment(TAlignment value);
    bool GetBeepOnError() const { return FBeepOnError; }
    void SetBeepOnError(bool value);
    bool GetCheckOnExit() const { return FCheckOnExit; }
    void SetCheckOnExit(bool value) { FCheckOnExit = value; }
    bool GetZeroEmpty() const { return FZeroEmpty; }
    void SetZeroEmpty(bool value);
    bool GetFormatOnEditing() const { return FFormatOnEditing; }
    void SetFormatOnEditing(bool value);
    const std::string& GetDisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& value);
    // Stored only when it differs from the default.
    bool DisplayFormatStored() const { return FDisplayFormat != DefaultDisplayFormat(); }
    bool GetEditFocused() const { return FEditFocused; }
    bool GetFormatting() const { return FFormatting; }

    // The value within the bounds; with raiseOnError a value outside them
    // raises ERangeError with the bounds printed with DecimalPlaces
    // decimals.
    Extended CheckValue(Extended value, bool raiseOnError) const;
    // With CheckOnExit: the typed value outside the bounds raises.
    void CheckRange();
    // Value := the typed number within the bounds; EConvertError for a
    // text that is no number.
    void UpdateData();
    // Blanks and thousands separators out, "." and "," as the decimal
    // separator; "" is "0" and "-" is "-0".
    std::string TextToValText(const std::string& text) const;
    std::string FormatDisplayText(Extended value) const;
    // The text set as a number (EConvertError when it is none).
    void SetText(const std::string& text);
    // The edit text anew from Value.
    virtual void DataChanged();
    // The edit text anew from Value, then selected.
    virtual void Reset();
    // Empty text: the value 0.
    void Clear();
    virtual std::string DefaultDisplayFormat() const { return ",0.##"; }
    // The key would keep the text a number the edit accepts.
    virtual bool IsValidChar(char32_t key);
    virtual std::string GetDisplayText();
    virtual void UpdatePopup();

    void KeyPress(char32_t& Key) override;
    void PasteFromClipboard() override;
    void DoEnter() override;
    void DoExit() override;
    bool PaintedText(std::string& text, TAlignment& alignment) const override;

protected:
    const TBitmap* GetDefaultBitmap() const override;
    void AcceptValue(const std::string& value) override;
    void Change() override;
    void ReformatEditText();
    // The text painted while the edit is not being edited.
    virtual std::string PaintText() const { return FormatDisplayText(FValue); }
    // Shows the value's edit text with Formatting set.
    void SetFormattedText(const std::string& text);
    void BeepIfAsked() const;

private:
    std::string EditFormat() const;
    Extended ReadNumber(const std::string& text) const;

    TAlignment FAlignment { taRightJustify };
    bool FEditFocused { false };
    Extended FValue { 0 };
    Extended FMinValue { 0 };
    Extended FMaxValue { 0 };
    uint32_t FDecimalPlaces { 2 };
    bool FBeepOnError { true };
    bool FCheckOnExit { false };
    bool FZeroEmpty { true };
    bool FFormatOnEditing { false };
    bool FFormatting { false };
    std::string FDisplayFormat;
};

// A number edit without a button whose display format shows the desktop's
// currency.
class TCurrencyEdit final : public TCustomNumEdit {
public:
    explicit TCurrencyEdit(TComponent* AOwner);

    std::string DefaultDisplayFormat() const override;
};

// A number edit whose button drops the pop-up calculator.
class TKitCustomCalcEdit : public TCustomNumEdit {
public:
    explicit TKitCustomCalcEdit(TComponent* AOwner);

    TPopupCalculator* GetPopupCalculator() const;
    void UpdatePopup() override;

protected:
    void SetPopupValue(const std::string& value) override;
};

class TKitCalcEdit final : public TKitCustomCalcEdit {
public:
    explicit TKitCalcEdit(TComponent* AOwner)
        : TKitCustomCalcEdit(AOwner)
    {
    }
};

// The currency display format of the format settings: ",0." and the
// currency decimals, with the currency symbol quoted and placed by the
// positive currency format, then ";-" and the same for negative values.
std::string CurrencyDisplayFormat();
