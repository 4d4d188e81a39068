#pragma once

#include "platform/gui/controls.h"

class QPlainTextEdit;
class TStrings;

// A text box of several lines. Its Text is its Caption, the lines joined by
// CR LF; the box itself shows them with plain line breaks. OnChange fires
// on every change of the text, typed or set in code.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* AOwner);

    // The lines of the text, as a string list reads them.
    void GetLines(TStrings& lines) const;
    // The text becomes the list's lines, the last one without a line break.
    void SetLines(const TStrings& lines);
    bool GetReadOnly() const;
    void SetReadOnly(bool value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);

    TNotifyEvent OnChange;

    QPlainTextEdit* Editor() const;
    // Called by the window with what the user's edit made of the text.
    void WidgetTextEdited(const std::string& text);

protected:
    void CaptionChanged() override;
    void ColorChanged() override;

private:
    bool FWordWrap { true };
    // Set while the text set in code goes to the box, whose change signal
    // must not come back as an edit.
    bool FShowing { false };
};
