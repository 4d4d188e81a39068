#pragma once

#include "platform/core/date_time.h"
#include "platform/gdi/canvas.h"
#include "platform/gui/controls.h"

#include <memory>

class QLineEdit;
class QCheckBox;
class QDateTimeEdit;
class QObject;
class QProgressBar;
class QWheelEvent;
class TTimer;

// A one-line text box. Its Text is its Caption. OnChange fires on every
// change of the text, typed or set in code; MaxLength limits typing and
// pasting only, so a text set in code is kept whole. OnClick fires on a
// mouse click in the box.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);

    // In characters; 0 is no limit.
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int length) { FMaxLength = length < 0 ? 0 : length; }
    // Shown in place of each character; 0 shows the text.
    char32_t GetPasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char32_t ch);
    bool GetReadOnly() const;
    void SetReadOnly(bool value);
    // Positions count characters from 0; the length may be 0 (the caret).
    int GetSelStart() const;
    void SetSelStart(int start);
    int GetSelLength() const;
    void SetSelLength(int length);
    std::string GetSelText() const;
    void SelectAll();
    void Clear() { SetText(""); }
    // Set by the user's edits and by code; cleared by code only.
    bool GetModified() const;
    void SetModified(bool value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);
    // The part of the client area the text is shown in (the rest is left to
    // controls placed inside the edit); only its left and right count.
    void SetEditRect(const TRect& rect);
    // The clipboard commands, from the keyboard or from code.
    virtual void PasteFromClipboard();
    virtual void CutToClipboard();

    TNotifyEvent OnChange;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

    QLineEdit* Edit() const;
    // Called by the window with what the user's edit made of the text.
    void WidgetTextEdited(const std::string& text);
    // Called by the window for each key, before the edit handles it: the
    // key (KeyDown may clear it, and then the edit does nothing with it),
    // then the character it types, if any (KeyPress may replace it, or
    // clear it to drop it).
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char32_t& Key);
    // Called by the window for the wheel turned over the box while it has
    // the focus, notches up (positive) or down: true when the box used it
    // (a number box stepping its value). Unused, and always while the box
    // has no focus, the wheel goes on to the window under the box.
    virtual bool MouseWheel(TShiftState Shift, int Notches)
    {
        (void)Shift;
        (void)Notches;
        return false;
    }
    // Asked each time the window paints: true to show text, aligned by
    // alignment, in place of the edit text (which stays as it is), as a
    // number edit shows its formatted value while it is not being edited.
    virtual bool PaintedText(std::string& text, TAlignment& alignment) const
    {
        (void)text;
        (void)alignment;
        return false;
    }

protected:
    void CaptionChanged() override;
    void ColorChanged() override;
    virtual void Change();

private:
    int FMaxLength { 0 };
    char32_t FPasswordChar { 0 };
    TAlignment FAlignment { taLeftJustify };
};

// A box with a tick and a caption. OnClick fires whenever Checked changes:
// clicked, pressed with Space, or set in code.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);

    bool GetChecked() const { return FChecked; }
    void SetChecked(bool checked);

    QCheckBox* Box() const;
    // Called by the window: the user toggled the box.
    void WidgetClicked(bool checked);

protected:
    void CaptionChanged() override;
    void ActionChanged(TAction& action) override;

private:
    // Shows checked without a click (an action's state).
    void ShowChecked(bool checked);

    bool FChecked { false };
};

enum TUDBtnType { btNext, btPrev };
enum TUDOrientation { udVertical, udHorizontal };
enum TUDAlignButton { udLeft, udRight };
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

// Two arrow buttons that step a number, shown in its buddy edit
// (Associate), which it sits against. A user's step (an arrow clicked, and
// again and again while it is held, or Up and Down in the buddy) asks OnChanging, which may refuse it, then
// moves Position and runs OnClick; Position set in code fires neither. The
// buddy shows each new position (which fires the buddy's OnChange); a
// number typed into the buddy becomes the position, held in Min..Max.
class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* AOwner);
    ~TUpDown() override;

    int GetMin() const { return FMin; }
    void SetMin(int value);
    int GetMax() const { return FMax; }
    void SetMax(int value);
    int GetPosition() const;
    // Held in Min..Max.
    void SetPosition(int value);
    int GetIncrement() const { return FIncrement; }
    void SetIncrement(int value) { FIncrement = value; }
    // Past one end a step continues from the other.
    bool GetWrap() const { return FWrap; }
    void SetWrap(bool value) { FWrap = value; }
    bool GetArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool value) { FArrowKeys = value; }
    TUDAlignButton GetAlignButton() const { return FAlignButton; }
    void SetAlignButton(TUDAlignButton align);
    TUDOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation orientation);
    TEdit* GetAssociate() const { return FAssociate; }
    void SetAssociate(TEdit* edit);

    // A step as the user makes it.
    void Step(TUDBtnType button);
    void SetEnabled(bool enabled) override;

    TUDChangingEvent OnChanging;
    TUDClickEvent OnClick;

    void WidgetPainted() override;
    // Called by the window: the user pressed an arrow at (x, y), or let go.
    void WidgetPressed(int x, int y);
    void WidgetReleased();
    // Called by the buddy's watcher: a key the up-down takes.
    bool BuddyKeyPressed(int qtKey);
    // The wheel over the buddy: steps while the buddy has the focus.
    bool BuddyWheel(QWheelEvent& event);

protected:
    // A step was made: runs OnClick.
    virtual void ArrowClicked(TUDBtnType button);

private:
    void ShowInBuddy();
    void BuddyTextChanged();
    void PaintArrow(TCanvas& canvas, const TRect& r, bool up, bool pressed);

    int FMin { 0 };
    int FMax { 100 };
    int FPosition { 0 };
    int FIncrement { 1 };
    bool FWrap { false };
    bool FArrowKeys { true };
    TUDAlignButton FAlignButton { udRight };
    TUDOrientation FOrientation { udVertical };
    TEdit* FAssociate { nullptr };
    // Steps again while an arrow is held.
    std::unique_ptr<TTimer> FRepeat;
    // Watches the buddy's keys; goes with the buddy's window.
    QObject* FWatcher { nullptr };
    TCanvas FCanvas;
    // The arrow drawn pressed while the mouse holds it; -1 for none.
    int FPressed { -1 };
    // Wheel units turned over the buddy short of a whole notch.
    int FWheel { 0 };
};

enum TDateTimeKind { dtkDate, dtkTime };

// A date or a time of day in a box with a drop-down calendar (dates) or
// arrows (times), shown in the program's short date or long time format.
// OnChange fires on the user's changes only; OnDropDown when the user opens
// the calendar; OnClick on a mouse click in the box.
class TDateTimePicker : public TWinControl {
public:
    explicit TDateTimePicker(TComponent* AOwner);
    ~TDateTimePicker() override;

    TDateTimeKind GetKind() const { return FKind; }
    void SetKind(TDateTimeKind kind);
    // Date and time together; Date is its whole days, Time its fraction.
    TDateTime GetDateTime() const { return FDateTime; }
    void SetDateTime(TDateTime value);
    TDateTime GetDate() const;
    void SetDate(TDateTime value);
    TDateTime GetTime() const;
    void SetTime(TDateTime value);
    // The earliest and latest dates the user can choose; 0 is no limit. A
    // date set in code outside them is held to them.
    TDateTime GetMinDate() const { return FMinDate; }
    void SetMinDate(TDateTime value);
    TDateTime GetMaxDate() const { return FMaxDate; }
    void SetMaxDate(TDateTime value);

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;

    QDateTimeEdit* Editor() const;
    // Called by the window.
    void WidgetDateTimeEdited();
    void WidgetDroppedDown();
    // A typed character; false leaves it to the window.
    bool WidgetKeyTyped(char32_t key);

protected:
    void ColorChanged() override;

private:
    void ApplyFormat();
    // Watches the calendar pop-up, made when first opened, for its showing.
    void WatchPopup(QWidget* popup);
    void ShowValue();
    TDateTime Limited(TDateTime value) const;

    // Forgets the field being typed, as a click or leaving the box does.
    void EndTyping();

    // Typing fills one field at a time: the digits of a field are held
    // until it is complete, so "18" is eighteen hours and "01" the first
    // day; a field is complete with its last digit (two, four for a year)
    // or a digit that can start no larger value, and a separator ends a
    // field begun. A complete field moves on to the next.
    int FTypedField { -1 };
    int FTypedValue { 0 };
    int FTypedDigits { 0 };
    // The day typed, kept while the month and year are typed after it: 31
    // shows as the 30th of a 30-day month until a longer month comes.
    int FTypedDay { 0 };
    // The date as typed so far, before the earliest and latest dates limit
    // it: a year typed digit by digit passes through years out of range,
    // and the day and month must not be taken from the limit meanwhile.
    TDateTime FTypedDate { 0 };
    bool FTypedDateKept { false };

    TDateTimeKind FKind { dtkDate };
    TDateTime FDateTime { 0 };
    TDateTime FMinDate { 0 };
    TDateTime FMaxDate { 0 };
};

// A bar showing how far a long piece of work has gone.
class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* AOwner);

    int GetMin() const { return FMin; }
    void SetMin(int value);
    int GetMax() const { return FMax; }
    void SetMax(int value);
    // Held in Min..Max.
    int GetPosition() const { return FPosition; }
    void SetPosition(int value);
    int GetStep() const { return FStep; }
    void SetStep(int value) { FStep = value; }
    // Advances Position by Step; past Max it starts again from Min.
    void StepIt();

    QProgressBar* Bar() const;

private:
    void ShowPosition();

    int FMin { 0 };
    int FMax { 100 };
    int FPosition { 0 };
    int FStep { 10 };
};

// The Qt display format of one of the program's date and time formats.
std::string QtDateTimeFormat(const std::string& format);
