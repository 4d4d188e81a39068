/*
 * Gives report views their common drawing and their handling of data and tags. BeginDraw must come
 * first in a drawing: it stores the canvas, the scale and the device rectangle that
 * DrawBackground, DrawFrame and DrawLine read. Draw runs these in order, so that the frame lies
 * over the background. Around printing, BeforePrint saves the tag and URL, GetData replaces their
 * bracketed expressions with values, and AfterPrint puts the saved texts back. Diff writes out
 * only the properties that differ from another view.
 */
#include "report/core/model/vez_view.h"

#include "platform/gdi/canvas.h"
#include "platform/gdi/shape_pixels.h"
#include "platform/rtti/object_cast.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/text/vez_utils.h"
#include "report/core/xml/xml_text.h"

#include <algorithm>
#include <cstdlib>

int vezDeviceRound(Extended value)
{
    // A value beyond the limit is pinned to it, so an extreme scale or offset cannot hand the
    // canvas a larger coordinate.
    return std::clamp(vezRound(value), -vezMaxDeviceCoordinate, vezMaxDeviceCoordinate);
}

TvezView::TvezView(TComponent* AOwner)
    : TvezReportComponent(AOwner)
    , FFrame(std::make_unique<TvezFrame>())
{
    vezRegisterViewClasses();
    SetObjectStyle(GetObjectStyle() | csDefaultDiff);
}

TvezView::~TvezView() = default;

void TvezView::SetDataSet(TvezDataSet* value) { FDataSet.Set(value); }

std::string TvezView::GetDataSetName() const { return FDataSet.GetName(); }

void TvezView::SetDataSetName(const std::string& value) { FDataSet.SetName(value, GetReport()); }

void TvezView::Notification(TComponent* component, TOperation operation)
{
    TvezReportComponent::Notification(component, operation);
    // Lets the data set link drop a component that is being removed, so that it does not outlive
    // its target.
    if (operation == TOperation::opRemove)
        FDataSet.Removed(component);
}

void TvezView::BeforePrint()
{
    TvezReportComponent::BeforePrint();
    // GetData overwrites both texts. A tag "[Id]" that became "7" must be "[Id]" again after
    // printing, or the next record would print 7 too.
    FSavedTagStr = FTagStr;
    FSavedURL = FURL;
}

void TvezView::AfterPrint()
{
    TvezReportComponent::AfterPrint();
    FTagStr = FSavedTagStr;
    FURL = FSavedURL;
}

void TvezView::GetData()
{
    if (FTagStr.find('[') != std::string::npos)
        FTagStr = ExpandVariables(FTagStr);
    if (FURL.find('[') != std::string::npos)
        FURL = ExpandVariables(FURL);
}

std::string TvezView::ExpandVariables(const std::string& text) const
{
    TvezReportLink* report = GetReport();
    if (!report)
        return text;
    // For "a[x]b" the bracket is found at 1, so end is 2 and start becomes 4. Three characters
    // from offset 1 are replaced, and with the value "10" the text is "a10b" and the search goes
    // on from 3.
    std::string result = text;
    size_t from = 0;
    for (;;) {
        size_t open = result.find('[', from);
        if (open == std::string::npos)
            return result;
        int start = 0;
        int end = static_cast<int>(open) + 1;
        std::string expression = vezGetBrackedVariable(result, "[", "]", start, end);
        // An empty expression ends the scan, and the rest of the text stays as it is, later
        // brackets included.
        if (expression.empty())
            return result;
        std::string value = VarToStr(report->Calc(expression));
        // end is the opening bracket, start the closing one (1-based).
        result.replace(static_cast<size_t>(end - 1), static_cast<size_t>(start - end + 1), value);
        // Continues behind the inserted value, so brackets inside it are not expanded again and a
        // value containing its own expression cannot loop for ever.
        from = static_cast<size_t>(end - 1) + value.size();
    }
}

std::string TvezView::Diff(const TvezComponent* other)
{
    std::string delta = TvezReportComponent::Diff(other);
    auto* twin = ObjectCast<const TvezView*>(other);
    // Without another view to compare with, only the base's entries are given.
    if (!twin)
        return delta;
    if (FBrushStyle != twin->FBrushStyle)
        vezDiffEntry(delta, "BrushStyle", std::to_string(static_cast<int>(FBrushStyle)));
    if (FAlign != twin->FAlign)
        vezDiffEntry(delta, "Align", std::to_string(static_cast<int>(FAlign)));
    if (FColor != twin->FColor)
        vezDiffEntry(delta, "Color", std::to_string(FColor));
    // The frame returns finished entries of its own differences, so they are appended without a
    // test here.
    delta += FFrame->Diff(*twin->FFrame);
    if (FCursor != twin->FCursor)
        vezDiffEntry(delta, "Cursor", std::to_string(FCursor));
    if (FPrintable != twin->FPrintable)
        vezDiffEntry(delta, "Printable", FPrintable ? "1" : "0");
    if (FTagStr != twin->FTagStr)
        vezDiffEntry(delta, "TagStr", vezTextToAttr(FTagStr, TvezXMLCodePage::Cp1251));
    if (FURL != twin->FURL)
        vezDiffEntry(delta, "URL", vezTextToAttr(FURL, TvezXMLCodePage::Cp1251));
    return delta;
}

void TvezView::Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY)
{
    BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
    DrawBackground();
    DrawFrame();
}

void TvezView::BeginDraw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY)
{
    // Only the address is kept, so the drawing methods may run only while the caller's canvas
    // exists.
    FCanvas = &canvas;
    FScaleX = scaleX;
    FScaleY = scaleY;
    FOffsetX = offsetX;
    FOffsetY = offsetY;
    const TRect whole = DeviceRect(scaleX, scaleY, offsetX, offsetY, false);
    // The largest line width DrawLine will use: the longer side of the view with its shadow, and
    // at least 1. Absolute values allow for a negative width or height.
    FMaxLineWidth = std::max({ 1, std::abs(whole.Width()), std::abs(whole.Height()) });
    const TRect r = DeviceRect(scaleX, scaleY, offsetX, offsetY);
    FX = r.Left;
    FY = r.Top;
    FX1 = r.Right;
    FY1 = r.Bottom;
    FDX = FX1 - FX;
    FDY = FY1 - FY;
    FFrameWidth = vezDeviceRound(scaleX * FFrame->GetWidth());
}

TRect TvezView::DeviceRect(Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY, bool withoutShadow) const
{
    const Extended left = GetAbsLeft();
    const Extended top = GetAbsTop();
    // Each edge is rounded from its absolute position, not from a rounded size, so that
    // neighbouring views share an edge. At scale 1.3, views at 0 and 11, both 11 wide, run from 0
    // to 14 and from 14 to 29; adding a rounded width of 14 would end the second at 28.
    TRect r = Rect(vezDeviceRound(offsetX + scaleX * left), vezDeviceRound(offsetY + scaleY * top),
        vezDeviceRound(offsetX + scaleX * (left + GetWidth())), vezDeviceRound(offsetY + scaleY * (top + GetHeight())));
    // The view's size includes its shadow. Taking it off the right and bottom leaves the box that
    // frame and background use, with the shadow outside it.
    if (withoutShadow && FFrame->GetDropShadow()) {
        r.Right -= vezDeviceRound(scaleX * FFrame->GetShadowWidth());
        r.Bottom -= vezDeviceRound(scaleY * FFrame->GetShadowWidth());
    }
    return r;
}

void TvezView::DrawBackground()
{
    TCanvas& canvas = Canvas();
    TBrush& brush = canvas.GetBrush();
    if (FColor != clTransparent) {
        brush.SetStyle(bsSolid);
        brush.SetColor(FColor);
        canvas.FillRect(Rect(FX, FY, FX1, FY1));
    }
    // The range test relies on the hatch styles lying together in the enumeration; other styles
    // add nothing here.
    if (FBrushStyle >= bsHorizontal && FBrushStyle <= bsDiagCross) {
        // The hatch in the frame's colour over what is drawn already,
        // outlined with whatever pen the canvas holds; the brush is the
        // caller's again afterwards.
        const TBrushStyle style = brush.GetStyle();
        const TColor color = brush.GetColor();
        const TColor back = canvas.GetBackColor();
        brush.SetStyle(FBrushStyle);
        brush.SetColor(FFrame->GetColor());
        canvas.SetBackColor(clNone);
        // Rectangle leaves out its right and bottom edges, so the added 1 puts the outline on FX1
        // and FY1, where the frame's sides run.
        canvas.Rectangle(FX, FY, FX1 + 1, FY1 + 1);
        canvas.SetBackColor(back);
        brush.SetStyle(style);
        brush.SetColor(color);
    }
}

void TvezView::DrawLine(int x, int y, int x1, int y1, int w)
{
    // Width 0 still gives a line one pixel wide.
    if (w == 0)
        w = 1;
    w = std::min(w, FMaxLineWidth);
    // Offsets -(w div 2) .. (w div 2) - 1 for an even w, .. w div 2 for an
    // odd one; none for a negative w.
    const int low = -(w / 2);
    // A width of 4 gives offsets -2 to 1, and a width of 3 gives -1 to 1.
    const int high = w % 2 == 0 ? w / 2 - 1 : w / 2;
    TPen& pen = Canvas().GetPen();
    if (high < low || pen.GetStyle() == psClear)
        return;
    // Each line is the first shifted, so every pixel of the first becomes a
    // strip across all of them: the cost follows the line's length, not w.
    const bool acrossRows = std::abs(x1 - x) > std::abs(y1 - y);
    const std::vector<TPoint> pixels
        = DashedPixels(LinePixels(TPoint { x, y }, TPoint { x1, y1 }), DashPattern(pen.GetStyle()));
    TBrush& brush = Canvas().GetBrush();
    // FillRect paints with the brush, so it borrows the pen's colour for the strips and gets its
    // own style and colour back at the end.
    const TBrushStyle style = brush.GetStyle();
    const TColor color = brush.GetColor();
    brush.SetStyle(bsSolid);
    brush.SetColor(pen.GetColor());
    size_t i = 0;
    while (i < pixels.size()) {
        // A run of neighbours along the line fills one rectangle.
        size_t j = i + 1;
        // A run ends where the line steps to another row or column, or where the dash pattern left
        // pixels out. The absolute difference lets the line be drawn in either direction.
        if (acrossRows)
            while (j < pixels.size() && pixels[j].Y == pixels[i].Y && std::abs(pixels[j].X - pixels[j - 1].X) == 1)
                ++j;
        else
            while (j < pixels.size() && pixels[j].X == pixels[i].X && std::abs(pixels[j].Y - pixels[j - 1].Y) == 1)
                ++j;
        const int left = std::min(pixels[i].X, pixels[j - 1].X);
        const int right = std::max(pixels[i].X, pixels[j - 1].X) + 1;
        const int top = std::min(pixels[i].Y, pixels[j - 1].Y);
        const int bottom = std::max(pixels[i].Y, pixels[j - 1].Y) + 1;
        // Right and bottom are exclusive. A run from X 0 to 4 at Y 10 with width 3 fills (0, 9, 5,
        // 12), that is rows 9 to 11.
        if (acrossRows)
            Canvas().FillRect(Rect(left, top + low, right, bottom + high));
        else
            Canvas().FillRect(Rect(left + low, top, right + high, bottom));
        i = j;
    }
    brush.SetStyle(style);
    brush.SetColor(color);
}

void TvezView::DrawFrameAround(const TRect& rect)
{
    // Lends the rectangle to DrawFrame through the shared fields and then restores them. The
    // qualified call keeps an override in a derived class from running. FDX and FDY keep the
    // view's own size meanwhile.
    const TRect own = Rect(FX, FY, FX1, FY1);
    FX = rect.Left;
    FY = rect.Top;
    FX1 = rect.Right;
    FY1 = rect.Bottom;
    TvezView::DrawFrame();
    FX = own.Left;
    FY = own.Top;
    FX1 = own.Right;
    FY1 = own.Bottom;
}

void TvezView::DrawFrame()
{
    TCanvas& canvas = Canvas();
    TPen& pen = canvas.GetPen();
    if (FFrame->GetDropShadow()) {
        pen.SetStyle(psSolid);
        pen.SetWidth(1);
        pen.SetColor(FFrame->GetShadowColor());
        const int d = vezDeviceRound(FFrame->GetShadowWidth() * FScaleX);
        // The centre is moved out by half the width so that the strip starts at the edge: for d =
        // 4 it covers columns FX1 to FX1 + 3. It begins d below the top, which gives the shadow
        // its offset.
        DrawLine(FX1 + d / 2, FY + d, FX1 + d / 2, FY1, d);
        const int d2 = vezDeviceRound(FFrame->GetShadowWidth() * FScaleY);
        DrawLine(FX + d2, FY1 + d2 / 2, FX1 + d2, FY1 + d2 / 2, d2);
    }
    const TvezFrameTypes typ = FFrame->GetTyp();
    // These belong to the frame as a whole and switch off its four sides whatever the single lines
    // say; the shadow has been drawn by then.
    if (typ == 0 || FFrame->GetColor() == clTransparent || FFrame->GetWidth() == 0)
        return;
    TBrush& brush = canvas.GetBrush();
    brush.SetStyle(bsSolid);
    if (FFrame->GetStyle() != TvezFrameStyle::fsSolid) {
        if (FColor == clTransparent)
            brush.SetStyle(bsClear);
        else
            brush.SetColor(FColor);
    }
    const bool top = typ & ftTop;
    const bool bottom = typ & ftBottom;
    const bool left = typ & ftLeft;
    const bool right = typ & ftRight;
    // The two flags tell whether the sides meeting this one at its start and end are drawn. The
    // last argument is true for left and top, whose outer line lies at the smaller coordinate.
    if (left)
        DrawFrameSide(FX, FY, FX, FY1, FFrame->GetLeftLine(), top, bottom, true);
    if (right)
        DrawFrameSide(FX1, FY, FX1, FY1, FFrame->GetRightLine(), top, bottom, false);
    if (top)
        DrawFrameSide(FX, FY, FX1, FY, FFrame->GetTopLine(), left, right, true);
    if (bottom)
        DrawFrameSide(FX, FY1, FX1, FY1, FFrame->GetBottomLine(), left, right, false);
}

void TvezView::DrawFrameSide(int x, int y, int x1, int y1, const TvezFrameLine& line, bool gap1, bool gap2, bool flip)
{
    TPen& pen = Canvas().GetPen();
    const int fw = vezDeviceRound(line.GetWidth() * FScaleX);
    const TvezFrameStyle style = line.GetStyle();
    pen.SetColor(line.GetColor());
    const bool wide = style == TvezFrameStyle::fsSolid || style == TvezFrameStyle::fsDouble;
    // The cast relies on the remaining frame styles having the same numbers as the pen styles.
    pen.SetStyle(wide ? psSolid : static_cast<TPenStyle>(style));
    // A broken line keeps a thin pen, because DrawLine builds the width itself from fw.
    pen.SetWidth(wide ? fw : 1);
    const bool vertical = x == x1;
    // The pen's round ends leave a corner pixel out at these widths.
    if (vertical && flip && pen.GetWidth() == 2)
        --y;
    if (!vertical && !flip && pen.GetWidth() == 1)
        ++x1;
    if (style == TvezFrameStyle::fsSolid) {
        Canvas().MoveTo(x, y);
        Canvas().LineTo(x1, y1);
        return;
    }
    if (style != TvezFrameStyle::fsDouble) {
        DrawLine(x, y, x1, y1, fw);
        return;
    }
    // Two lines fw apart on either side of the side's own: the one outside
    // runs fw past both ends where a neighbouring side is drawn, the one
    // inside stops fw short, so that the outer lines meet at the corners.
    int g1 = gap1 ? fw : 0;
    int g2 = gap2 ? fw : 0;
    int g3 = -g1;
    int g4 = -g2;
    // With fw 2 and both neighbours drawn, a left side gets its first line at x - 2 from y - 2 to
    // y1 + 2 and its second at x + 2 from y + 2 to y1 - 2. Without the flip, as on the right, the
    // first line is the short one and the second the long one.
    if (flip) {
        g1 = -g1;
        g2 = -g2;
        g3 = -g3;
        g4 = -g4;
    }
    if (vertical) {
        Canvas().MoveTo(x - fw, y + g1);
        Canvas().LineTo(x1 - fw, y1 - g2);
    } else {
        Canvas().MoveTo(x + g1, y - fw);
        Canvas().LineTo(x1 - g2, y1 - fw);
    }
    // The strip between the two lines takes the view's fill colour; a transparent view leaves
    // whatever is beneath.
    if (FColor != clTransparent) {
        pen.SetColor(FColor);
        Canvas().MoveTo(x, y);
        Canvas().LineTo(x1, y1);
    }
    // Needed again because the middle strip may have changed the pen's colour.
    pen.SetColor(line.GetColor());
    if (vertical) {
        Canvas().MoveTo(x + fw, y + g3);
        Canvas().LineTo(x1 + fw, y1 - g4);
    } else {
        Canvas().MoveTo(x + g3, y + fw);
        Canvas().LineTo(x1 - g4, y1 + fw);
    }
}

TvezStretcheable::TvezStretcheable(TComponent* AOwner)
    : TvezView(AOwner)
{
}

TvezStretcheable::~TvezStretcheable() = default;
