/*
 * Fits what is typed, pasted, deleted or set in code into a mask. FEditText, one code point per
 * mask position, is what the methods work on, and the line edit shows it. Keys, paste and cut
 * change a copy and hand it to UserEdit, which stores it, shows it and marks the edit modified; a
 * text from the program goes through TakeValue, which also renews the text Esc restores. FShowing
 * is set around writes to the box, so that Change and CaretMoved do not answer them.
 */
#include "platform/gui/mask_edit.h"

#include "platform/gui/desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include <algorithm>

namespace {

// The window counts UTF-16 units, the mask code points.
int Utf16Index(const std::u32string& text, int pos)
{
    // A code point above U+FFFF takes two units: with U+1F600 first, position 2 is unit 3.
    // Positions past the end count one unit each.
    int units = 0;
    for (int i = 0; i < pos && i < static_cast<int>(text.size()); ++i)
        units += text[static_cast<size_t>(i)] > 0xFFFF ? 2 : 1;
    return units + std::max(0, pos - static_cast<int>(text.size()));
}

int CodePointIndex(const std::u32string& text, int units)
{
    // An index inside a surrogate pair counts as the position after it: with U+1F600 first, unit 1
    // gives position 1. The result never passes the end of the text.
    int pos = 0;
    for (int u = 0; pos < static_cast<int>(text.size()) && u < units; ++pos)
        u += text[static_cast<size_t>(pos)] > 0xFFFF ? 2 : 1;
    return pos;
}

constexpr WORD KeyZ = 'Z';
constexpr WORD KeyY = 'Y';

}

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner)
    : TEdit(AOwner)
{
    QObject::connect(Edit(), &QLineEdit::cursorPositionChanged, [this](int oldPos, int newPos) { CaretMoved(oldPos, newPos); });
}

void TCustomMaskEdit::SetEditMask(const std::string& mask)
{
    // The same mask again must not reach TakeValue, which would replace the text Esc goes back to
    // and run Change.
    if (mask == FEditMaskText)
        return;
    std::u32string value = MaskChars(GetText());
    FEditMaskText = mask;
    FMask = TEditMask(mask);
    if (IsMasked()) {
        TakeValue(value);
    } else {
        FEditText.clear();
        TEdit::CaptionChanged();
    }
}

std::string TCustomMaskEdit::GetEditText() const
{
    return IsMasked() ? MaskUtf8(FEditText) : GetText();
}

void TCustomMaskEdit::SetEditText(const std::string& text)
{
    if (IsMasked())
        TakeValue(MaskChars(text));
    else
        SetText(text);
}

void TCustomMaskEdit::TakeValue(const std::u32string& value)
{
    FEditText = FMask.Fill(value);
    // The value is read back from the fitted text, so that Text holds no more than the mask
    // accepted.
    std::string text = MaskUtf8(FMask.TextOf(FEditText));
    StoreCaption(text);
    FSavedText = text;
    // The replaced text ends a refused exit: the next DoEnter saves its text afresh.
    FReEnter = false;
    ShowEditText(FMask.StopAtOrAfter(0));
    Change();
}

void TCustomMaskEdit::CaptionChanged()
{
    if (IsMasked())
        TakeValue(MaskChars(GetText()));
    else
        TEdit::CaptionChanged();
}

void TCustomMaskEdit::Change()
{
    // The window changed its text by a way of its own (its undo, its
    // menu): the result is fitted back into the mask.
    if (IsMasked() && !FShowing) {
        std::u32string shown = Edit()->text().toStdU32String();
        if (shown != FEditText) {
            FEditText = FMask.Fill(shown);
            StoreCaption(MaskUtf8(FMask.TextOf(FEditText)));
            ShowEditText(FMask.StopAtOrAfter(0));
        }
    }
    TEdit::Change();
}

void TCustomMaskEdit::ShowEditText(int caret)
{
    FShowing = true;
    QString shown = QString::fromStdU32String(FEditText);
    if (Edit()->text() != shown)
        Edit()->setText(shown);
    // The caret comes after the text, because setText moves the cursor to the end.
    Edit()->setCursorPosition(Utf16Index(FEditText, caret));
    FShowing = false;
}

void TCustomMaskEdit::UserEdit(const std::u32string& editText, int caret)
{
    // An edit that changes nothing, such as Backspace on an empty position, still moves the caret
    // but neither sets Modified nor runs Change.
    if (editText == FEditText) {
        ShowEditText(caret);
        return;
    }
    FEditText = editText;
    StoreCaption(MaskUtf8(FMask.TextOf(FEditText)));
    ShowEditText(caret);
    // QLineEdit::setText resets the box's own modified flag, so the mark follows the showing; it
    // precedes Change, so that code run there can already read it.
    SetModified(true);
    Change();
}

int TCustomMaskEdit::CaretPos() const { return CodePointIndex(FEditText, Edit()->cursorPosition()); }

int TCustomMaskEdit::SelStartPos() const { return CodePointIndex(FEditText, GetSelStart()); }

int TCustomMaskEdit::SelLengthPos() const
{
    // Both ends are converted before subtracting, since a length in units is not one in positions:
    // U+1F600 alone selected is two units but one position.
    int start = GetSelStart();
    return CodePointIndex(FEditText, start + GetSelLength()) - CodePointIndex(FEditText, start);
}

void TCustomMaskEdit::CaretMoved(int oldPos, int newPos)
{
    // With a selection the caret may stand at a literal, as setCursorPosition would drop the
    // selection.
    if (!IsMasked() || FShowing || Edit()->hasSelectedText())
        return;
    int caret = CodePointIndex(FEditText, newPos);
    if (FMask.IsCaretStop(caret))
        return;
    // Moving left the caret goes on to the position before the literal,
    // otherwise to the one after it.
    int target = -1;
    // In a mask like 00-00, going left from 3 to 2 searches below 3 and lands on 1; going right
    // from 1 to 2 lands on 3. Left of a leading literal nothing is found, and the caret turns back
    // to the first stop after it.
    if (newPos < oldPos)
        target = FMask.EditableBefore(caret + 1);
    if (target < 0)
        target = FMask.StopAtOrAfter(caret);
    FShowing = true;
    Edit()->setCursorPosition(Utf16Index(FEditText, target));
    FShowing = false;
}

void TCustomMaskEdit::DeleteKey(bool backspace)
{
    // The work is done on a copy, because UserEdit compares it with FEditText to see whether
    // anything changed.
    std::u32string text = FEditText;
    int length = SelLengthPos();
    int caret;
    if (length > 0) {
        caret = SelStartPos();
        FMask.Clear(text, caret, caret + length);
    } else if (backspace) {
        // The search skips literals: in 00-00 with the caret at 3, Backspace empties position 1.
        caret = FMask.EditableBefore(CaretPos());
        if (caret < 0)
            return;
        FMask.Clear(text, caret, caret + 1);
    } else {
        caret = FMask.StopAtOrAfter(CaretPos());
        FMask.Clear(text, caret, caret + 1);
    }
    UserEdit(text, FMask.StopAtOrAfter(caret));
}

void TCustomMaskEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    // The inherited handling comes first and may use up the key by setting it to zero.
    TEdit::KeyDown(Key, Shift);
    if (Key == 0 || !IsMasked())
        return;
    bool readOnly = TEdit::GetReadOnly();
    switch (Key) {
    case VK_BACK:
    case VK_DELETE:
        // With Shift, Delete cuts: that goes through CutToClipboard.
        if (Key == VK_DELETE && (Shift & ssShift))
            return;
        if (!readOnly)
            DeleteKey(Key == VK_BACK);
        // The key counts as used in a read-only edit too, where nothing is emptied.
        Key = 0;
        break;
    case VK_ESCAPE:
        // Esc is used up only when there is a change to abandon; otherwise the key stays as it
        // came.
        if (!readOnly && GetModified()) {
            TakeValue(MaskChars(FSavedText));
            // With Modified off, ValidateEdit lets the user leave even if the restored text has a
            // required position empty.
            SetModified(false);
            Key = 0;
        }
        break;
    case KeyZ:
    case KeyY:
        // The window's undo knows nothing of the mask.
        if (Shift & ssCtrl)
            Key = 0;
        break;
    default:
        break;
    }
}

void TCustomMaskEdit::KeyPress(char32_t& Key)
{
    TEdit::KeyPress(Key);
    // Control characters, such as those of Backspace and Enter, pass on unchanged; the mask
    // handles the rest.
    if (Key < U' ' || !IsMasked())
        return;
    char32_t ch = Key;
    Key = 0;
    if (TEdit::GetReadOnly())
        return;
    std::u32string text = FEditText;
    int caret = CaretPos();
    // The selection is emptied in the copy alone, so a refused character leaves the selected text
    // as it was.
    if (int length = SelLengthPos(); length > 0) {
        caret = SelStartPos();
        FMask.Clear(text, caret, caret + length);
    }
    int next = FMask.Type(text, caret, ch);
    if (next < 0) {
        MessageBeep();
        return;
    }
    UserEdit(text, next);
}

void TCustomMaskEdit::PasteFromClipboard()
{
    if (!IsMasked()) {
        TEdit::PasteFromClipboard();
        return;
    }
    if (TEdit::GetReadOnly())
        return;
    std::u32string pasted = QApplication::clipboard()->text().toStdU32String();
    std::u32string text = FEditText;
    int caret = CaretPos();
    if (int length = SelLengthPos(); length > 0) {
        caret = SelStartPos();
        FMask.Clear(text, caret, caret + length);
    }
    // Each character starts where the last one left the caret. FEditText is untouched until all
    // have found a place, which makes the refusal whole.
    for (char32_t ch : pasted) {
        caret = FMask.Type(text, caret, ch);
        if (caret < 0) {
            MessageBeep();
            return;
        }
    }
    UserEdit(text, caret);
}

void TCustomMaskEdit::CutToClipboard()
{
    if (!IsMasked()) {
        TEdit::CutToClipboard();
        return;
    }
    int length = SelLengthPos();
    if (length == 0)
        return;
    // Copying comes before the read-only test, so a read-only edit still copies, and before
    // UserEdit, which may rewrite the box and lose the selection. The clipboard gets the text as
    // shown, literals included.
    Edit()->copy();
    if (TEdit::GetReadOnly())
        return;
    std::u32string text = FEditText;
    int start = SelStartPos();
    FMask.Clear(text, start, start + length);
    UserEdit(text, FMask.StopAtOrAfter(start));
}

void TCustomMaskEdit::ValidateEdit()
{
    // An incomplete text set by the program is not refused, as long as the user has not changed
    // it.
    if (!IsMasked() || !GetModified())
        return;
    int missing = FMask.FirstMissing(FEditText);
    if (missing < 0)
        return;
    // Set before SetFocus, since gaining the focus can run DoEnter, which must keep the old text
    // for Esc.
    FReEnter = true;
    if (CanFocus())
        SetFocus();
    ShowEditText(missing);
    throw EMaskError("Invalid input value: position " + std::to_string(missing + 1)
        + " must be filled. Use the Esc key to abandon changes");
}

void TCustomMaskEdit::DoEnter()
{
    // Sent back by a refused exit, the user goes on with the same change.
    if (!FReEnter)
        FSavedText = GetText();
    FReEnter = false;
    TEdit::DoEnter();
}

void TCustomMaskEdit::DoExit()
{
    // The exception leaves before the inherited DoExit, so a refused exit does not run it.
    ValidateEdit();
    TEdit::DoExit();
}
