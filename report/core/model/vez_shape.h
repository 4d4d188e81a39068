#pragma once

#include "report/core/model/vez_view.h"

enum class TvezShapeKind { skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2 };

// A figure drawn in the frame's colour and width and filled with the view's
// colour and hatch. A double frame draws the figure twice, the second
// shrunk inside the first.
class TvezShapeView final : public TvezView {
public:
    // Made for a designer, the flags word is the shape kind, so one designer
    // entry per kind makes the right figure.
    explicit TvezShapeView(TComponent* AOwner);
    ~TvezShapeView() override;

    // The corner size of a rounded rectangle in units of ten design
    // pixels; 0 takes a quarter of the smaller side.
    int GetCurve() const { return FCurve; }
    void SetCurve(int value) { FCurve = value; }
    TvezShapeKind GetShape() const { return FShape; }
    void SetShape(TvezShapeKind value) { FShape = value; }

    void Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) override;
    std::string Diff(const TvezComponent* other) override;
    std::string GetDescription() const override;

private:
    void Paint(TPenStyle style);
    void Figure();

    int FCurve { 0 };
    TvezShapeKind FShape { TvezShapeKind::skRectangle };
};
