#pragma once

#include "platform/gui/std_controls.h"
#include "widgets/kit_speed_button.h"

#include <string>

// A four-function pocket calculator with memory, square root, percent and
// reciprocal: the keypad and its arithmetic. The dialog layout has the
// memory and OK/Cancel keys; the pop-up layout only digits and the four
// operations.

enum TKitCalcState { csFirst, csValid, csError };
enum TCalcPanelLayout { clDialog, clPopup };

// The keys, numbered as the keypad places them; kinds 1 to 22 have a typed
// character (the character at kind - 1 of CalcKeyChars) and carry kind - 1
// as their tag, the memory and dialog keys carry -1.
constexpr int cbkDigit0 = 1;
constexpr int cbkSign = 11;
constexpr int cbkDecimal = 12;
constexpr int cbkDivide = 13;
constexpr int cbkMultiply = 14;
constexpr int cbkSubtract = 15;
constexpr int cbkAdd = 16;
constexpr int cbkSqrt = 17;
constexpr int cbkPercent = 18;
constexpr int cbkReciprocal = 19;
constexpr int cbkResult = 20;
constexpr int cbkBack = 21;
constexpr int cbkClear = 22;
constexpr int cbkMemoryPlus = 23;
constexpr int cbkMemoryStore = 24;
constexpr int cbkMemoryRecall = 25;
constexpr int cbkMemoryClear = 26;
constexpr int cbkOk = 27;
constexpr int cbkCancel = 28;
constexpr int CalcButtonKinds = 28;
// Backspace at kind 21, then "C".
inline const std::string CalcKeyChars { "0123456789_./*-+Q%R=\bC" };

// The picture of the dialog's glyph keys: six 14 × 13 cells side by side
// (cross, tick, plus-minus, then multiply, minus and plus in purple) on
// magenta, which is see-through.
constexpr char CalcButtonsResource[] = "CALCBTNS";
constexpr int CalcGlyphCells = 6;

// The calculator's font: the desktop's message font, bold.
void SetCalculatorFont(TFont& font);

// A key of the keypad: a speed button that keeps its parent's font but
// shows its own colour.
class TCalcButton final : public TKitSpeedButton {
public:
    TCalcButton(TComponent* AOwner, int kind);

    int GetKind() const { return FKind; }

protected:
    void FontChanged() override;

private:
    int FKind;
    bool FFontUpdating { false };
};

class TCalculatorPanel : public TPanel {
public:
    TCalculatorPanel(TComponent* AOwner, TCalcPanelLayout layout);

    const std::string& GetDisplayText() const { return FDisplayText; }
    void SetDisplayText(const std::string& text);
    TKitCalcState GetState() const { return FState; }
    void SetState(TKitCalcState state) { FState = state; }
    char32_t GetOperator() const { return FOperator; }
    void SetOperator(char32_t op) { FOperator = op; }
    double GetOperand() const { return FOperand; }
    double GetMemory() const { return FMemory; }
    void SetMemory(double memory) { FMemory = memory; }
    int GetPrecision() const { return FPrecision; }
    void SetPrecision(int precision) { FPrecision = precision; }
    bool GetBeepOnError() const { return FBeepOnError; }
    void SetBeepOnError(bool beep) { FBeepOnError = beep; }
    TPanel* GetMemoryPanel() const { return FMemoryPanel; }
    TLabel* GetMemoryLabel() const { return FMemoryLabel; }
    TLabel* GetDisplayLabel() const { return FDisplayLabel; }
    void SetDisplayLabel(TLabel* label) { FDisplayLabel = label; }
    bool GetCtl3D() const { return FCtl3D; }
    // The keys' and the memory panel's 3-D look.
    void SetCtl3D(bool value);

    // One typed key: a character, or Enter 13, Esc 27, Backspace 8,
    // Ctrl+C 3, Ctrl+V 22.
    void CalcKey(char32_t key);
    // The entry for typed keys: the key's button is pressed visibly when
    // there is one.
    void CalcKeyPress(TObject* Sender, char32_t& key);
    void Clear();
    void Copy();
    void Paste();
    // The display as a number; 0 in error. Throws EConvertError for a text
    // that is no number.
    double GetDisplay() const;
    void SetDisplay(double value);
    void Error();
    void CheckFirst();
    void UpdateMemoryLabel();
    TKitSpeedButton* FindButton(char32_t key) const;
    void CalcButtonClick(TObject* Sender);

    TNotifyEvent OnError;
    TNotifyEvent OnOk;
    TNotifyEvent OnCancel;
    // After Enter, "%" or "=".
    TNotifyEvent OnResult;
    TNotifyEvent OnTextChange;
    // May change the key, or drop it by setting it to 0.
    TKeyPressEvent OnCalcKey;
    TNotifyEvent OnDisplayChange;

protected:
    virtual void TextChanged();

private:
    void CreateButtons(TCalcPanelLayout layout);
    void Beep() const;
    void TypeDigit(char32_t digit);
    void TypeDecimal();
    void Backspace();
    void Operation(char32_t key);
    void MemoryKey(int kind);

    std::string FDisplayText { "0" };
    TKitCalcState FState { csFirst };
    char32_t FOperator { U'=' };
    double FOperand { 0 };
    double FMemory { 0 };
    int FPrecision { 15 };
    bool FBeepOnError { true };
    TPanel* FMemoryPanel { nullptr };
    TLabel* FMemoryLabel { nullptr };
    TLabel* FDisplayLabel { nullptr };
    bool FCtl3D { true };
};

// The panel in its pop-up layout. It never takes the focus: the edit that
// owns the pop-up keeps it and forwards the keys.
class TLocCalculator final : public TCalculatorPanel {
public:
    explicit TLocCalculator(TComponent* AOwner);
};
