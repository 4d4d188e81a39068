#pragma once

#include "platform/gdi/graphics.h"
#include "platform/gui/std_controls.h"

// c1 laid over c2 at a parts in 100 (a below 100) or in 1000: each of red,
// green and blue is (c1 × a + c2 × (b − a) + b / 2) / b. System colours are
// resolved first; a part outside 0 … b gives a component held to 0 … 255.
TColor BlendColors(TColor c1, TColor c2, int a);

// The spacer that holds a row of tool-bar controls: on a panel whose own
// parent stands at a window's left or right edge it lines up at the top,
// anywhere else at the left.
class TvezTBPanel final : public TPanel {
public:
    explicit TvezTBPanel(TComponent* AOwner);

    void SetParent(TWinControl* parent) override;

protected:
    void Paint() override;
};
