#pragma once

#include "platform/gui/controls.h"

class QRadioButton;

// One choice of several: checking a radio button unchecks the others of
// the same parent. A user's click on it, or checking it in code, checks it
// and runs OnClick.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* AOwner);

    bool GetChecked() const;
    void SetChecked(bool checked);

    QRadioButton* Button() const;

protected:
    void CaptionChanged() override;
};
