#pragma once

#include "platform/gui/std_controls.h"

// The gradient's shape: B is the panel's Color, F its GColor.
enum TGradType { gtNone, gtBF, gtFB, gtBFB, gtFBF };
// gdVert: the colour changes from top to bottom; gdHorz: from left to right.
enum TGradDirect { gdVert, gdHorz };

// The title strips and button bars of the program's windows: a panel whose
// background runs line by line from its Color to GColor (or back, or there
// and back), with the panel's bevels, border and one line of caption. On a
// display of 8 bits per pixel or less it paints flat.
class TGradPanel : public TPanel {
public:
    explicit TGradPanel(TComponent* AOwner);

    TColor GetGColor() const { return FGColor; }
    void SetGColor(TColor color);
    TGradType GetGType() const { return FGType; }
    void SetGType(TGradType type);
    TGradDirect GetGDirect() const { return FGDirect; }
    void SetGDirect(TGradDirect direct);

    // The colour of line i of n.
    TColor ColorStep(int i, int n) const;

protected:
    void Paint() override;

private:
    void DrawGradient();

    TColor FGColor { clWhite };
    TGradType FGType { gtNone };
    TGradDirect FGDirect { gdVert };
};
