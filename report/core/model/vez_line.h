#pragma once

#include "report/core/model/vez_view.h"

// A line in the frame's colour, style and width: a single frame side along
// the object's longer edge, or its diagonal, with optional arrow heads.
class TvezCustomLineView : public TvezStretcheable {
public:
    // Made for a designer, the flags word picks the variant: 0 plain, 1
    // diagonal, 2 arrow at the end, 3 arrow at the start, 4 both arrows.
    explicit TvezCustomLineView(TComponent* AOwner);
    ~TvezCustomLineView() override;

    bool GetDiagonal() const { return FDiagonal; }
    void SetDiagonal(bool value) { FDiagonal = value; }
    bool GetArrowEnd() const { return FArrowEnd; }
    void SetArrowEnd(bool value) { FArrowEnd = value; }
    bool GetArrowStart() const { return FArrowStart; }
    void SetArrowStart(bool value) { FArrowStart = value; }
    bool GetArrowSolid() const { return FArrowSolid; }
    void SetArrowSolid(bool value) { FArrowSolid = value; }
    // In design pixels: from the tip to the base, and half the base.
    int GetArrowLength() const { return FArrowLength; }
    void SetArrowLength(int value) { FArrowLength = value; }
    int GetArrowWidth() const { return FArrowWidth; }
    void SetArrowWidth(int value) { FArrowWidth = value; }

    // A line that is not diagonal becomes for good a left side (Width 0)
    // when it is no wider than high, else a top side (Height 0).
    void Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) override;
    std::string GetDescription() const override;

private:
    // A head with its tip at (x2, y2) pointing away from (x1, y1).
    void DrawArrow(int x1, int y1, int x2, int y2);

    bool FDiagonal { false };
    bool FArrowEnd { false };
    int FArrowLength { 20 };
    bool FArrowSolid { false };
    bool FArrowStart { false };
    int FArrowWidth { 5 };
};

class TvezLineView final : public TvezCustomLineView {
public:
    using TvezCustomLineView::TvezCustomLineView;
};
