#pragma once

#include "platform/core/exception.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/edit_mask.h"

#include <string>

// A text refused by an edit's mask: a required position left empty.
class EMaskError : public Exception {
public:
    using Exception::Exception;
};

// A one-line edit whose text follows EditMask (platform/gui/edit_mask.h has
// its rules). Without a mask it is a plain edit. With one:
// - the box shows the edit text, one character per position, empty
//   positions as the blank character; Text (GetText) is the value the
//   program stores, and a Text set in code is fitted into the mask;
// - typing overwrites the position at the caret and moves on, stepping over
//   literals; a character a position refuses is dropped; Backspace and
//   Delete empty positions instead of closing up the text; the caret never
//   rests before a literal;
// - a paste is typed in character by character, and refused whole (nothing
//   changes) when one character fits nowhere;
// - Esc puts back the text the edit had when the user began changing it;
// - leaving the edit with a required position empty raises EMaskError
//   (ValidateEdit): the focus and the caret go back to that position.
class TCustomMaskEdit : public TEdit {
public:
    explicit TCustomMaskEdit(TComponent* AOwner);

    const std::string& GetEditMask() const { return FEditMaskText; }
    // What of the text fits the new mask is kept.
    void SetEditMask(const std::string& mask);
    bool IsMasked() const { return !FMask.Empty(); }
    const TEditMask& GetMask() const { return FMask; }
    // The text as shown, literals and blank characters included.
    std::string GetEditText() const;
    void SetEditText(const std::string& text);
    // Raises EMaskError when the user changed the text and left a required
    // position empty.
    virtual void ValidateEdit();

    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void PasteFromClipboard() override;
    void CutToClipboard() override;
    void DoEnter() override;
    void DoExit() override;

protected:
    void CaptionChanged() override;
    void Change() override;

private:
    // The caret and selection in positions of the mask.
    int CaretPos() const;
    int SelStartPos() const;
    int SelLengthPos() const;
    // Shows FEditText with the caret before position caret.
    void ShowEditText(int caret);
    // Takes a new edit text made by the user's edit: Text, Modified,
    // OnChange.
    void UserEdit(const std::u32string& editText, int caret);
    // Puts a value (either form) in the box as the program's own.
    void TakeValue(const std::u32string& value);
    void CaretMoved(int oldPos, int newPos);
    // Empties the selection or, without one, the position before the caret
    // (Backspace) or at it (Delete).
    void DeleteKey(bool backspace);

    std::string FEditMaskText;
    TEditMask FMask;
    std::u32string FEditText;
    // The Text Esc goes back to: the one the program set or the user found
    // on entering.
    std::string FSavedText;
    // Set while the box is being shown anew, so that the window's own
    // notifications are not taken for the user's.
    bool FShowing { false };
    // ValidateEdit sent the focus back.
    bool FReEnter { false };
};

class TMaskEdit final : public TCustomMaskEdit {
public:
    explicit TMaskEdit(TComponent* AOwner)
        : TCustomMaskEdit(AOwner)
    {
    }
};
