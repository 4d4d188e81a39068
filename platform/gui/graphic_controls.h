#pragma once

#include "platform/gui/graphic_control.h"

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

// A sunken or raised line or frame that parts a window into areas.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* AOwner);

    TBevelShape GetShape() const { return FShape; }
    void SetShape(TBevelShape shape);
    TBevelStyle GetStyle() const { return FStyle; }
    void SetStyle(TBevelStyle style);

    // Lies below the windowed controls it may frame; a click clicks it.
    void SetParent(TWinControl* parent) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

protected:
    void Paint() override;

private:
    TBevelShape FShape { bsBox };
    TBevelStyle FStyle { bsLowered };
};

enum TShapeType { stRectangle, stSquare };

// An outline drawn with Pen and filled with Brush (a clear brush leaves
// the inside showing what lies below), such as a selection frame.
class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* AOwner);

    TShapeType GetShape() const { return FShape; }
    void SetShape(TShapeType shape);
    TPen& GetPen() { return FPen; }
    TBrush& GetBrush() { return FBrush; }

    void SetParent(TWinControl* parent) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

protected:
    void Paint() override;

private:
    TShapeType FShape { stRectangle };
    TPen FPen;
    TBrush FBrush;
};

// A picture. AutoSize makes the control the picture's size each time a
// picture is set; Center places it in the middle, else at the top left.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);

    // Drawing on the picture shows on the next paint; SetPicture (or
    // PictureChanged after loading into it) also applies AutoSize.
    TBitmap& GetPicture() { return FPicture; }
    void SetPicture(TBitmap& picture);
    void PictureChanged();
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool value);

    void SetParent(TWinControl* parent) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

protected:
    void Paint() override;

private:
    TBitmap FPicture;
    bool FAutoSize { false };
    bool FCenter { false };
};
