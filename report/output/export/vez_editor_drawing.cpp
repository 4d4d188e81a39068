#include "platform/gdi/canvas.h"
#include "report/output/export/vez_editor_tables.h"
#include "report/output/export/vez_property_editor.h"
#include "report/output/export/vez_standard_editors.h"

// How editors draw their values and the entries of their value lists.

namespace {

// The pen the drawn entries and values leave for the frames drawn after
// them.
constexpr TColor FrameGray = clGray;

// The colour a colour editor's text names: a table name or an integer
// text; false for anything else.
bool ColorOfText(const std::string& text, TColor& color)
{
    int64_t value = 0;
    if (vezValueOf(vezColorNames(), text, value)) {
        color = static_cast<TColor>(static_cast<uint32_t>(value));
        return true;
    }
    try {
        color = static_cast<TColor>(vezTextToInteger(text));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// A square of the colour framed by the canvas's pen; "no colour" is the
// frame alone. The canvas keeps its brush.
void DrawColorSquare(TCanvas& canvas, TColor color, const TRect& square)
{
    TBrush& brush = canvas.GetBrush();
    TColor oldColor = brush.GetColor();
    TBrushStyle oldStyle = brush.GetStyle();
    if (color == clNone) {
        brush.SetStyle(bsClear);
    } else {
        brush.SetColor(color);
        brush.SetStyle(bsSolid);
    }
    canvas.Rectangle(square);
    brush.SetColor(oldColor);
    brush.SetStyle(oldStyle);
}

}

void TvezPropertyEditor::OnDrawLBItem(TWinControl* control, int index, TRect rect, TOwnerDrawState)
{
    auto* list = dynamic_cast<TCustomListBox*>(control);
    if (!list)
        return;
    TCanvas& canvas = list->GetCanvas();
    canvas.FillRect(rect);
    std::string text;
    if (list->GetString(index, text))
        canvas.TextOut(rect.Left + FItemHeight + 4, rect.Top + 1, text);
    canvas.GetPen().SetColor(FrameGray);
}

void TvezPropertyEditor::OnDrawItem(TCanvas& canvas, const TRect& rect)
{
    canvas.TextOut(rect.Left + FItemHeight - 2, rect.Top, GetValue());
    canvas.GetPen().SetColor(FrameGray);
}

void TvezColorProperty::OnDrawLBItem(TWinControl* control, int index, TRect rect, TOwnerDrawState state)
{
    TvezPropertyEditor::OnDrawLBItem(control, index, rect, state);
    auto* list = dynamic_cast<TCustomListBox*>(control);
    std::string text;
    TColor color = clNone;
    if (!list || !list->GetString(index, text) || !ColorOfText(text, color))
        return;
    int side = rect.Bottom - rect.Top;
    TRect square = Rect(rect.Left + 2, rect.Top + 2, rect.Left + side - 2, rect.Bottom - 2);
    DrawColorSquare(list->GetCanvas(), color, square);
}

void TvezColorProperty::OnDrawItem(TCanvas& canvas, const TRect& rect)
{
    TvezPropertyEditor::OnDrawItem(canvas, rect);
    int side = rect.Bottom - rect.Top;
    TRect square = Rect(rect.Left, rect.Top + 1, rect.Left + side - 5, rect.Bottom - 4);
    DrawColorSquare(canvas, static_cast<TColor>(GetOrdValue()), square);
}

