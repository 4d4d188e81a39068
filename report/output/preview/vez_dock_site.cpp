/*
 * Holds docked windows in a panel and resizes it with a splitter that stands beside it in the same
 * parent. Docking takes two steps: DockOver notes the window's size, and DockDrop takes the window
 * in, grows the site to that size if needed and shows the splitter; LoadLayout runs both for each
 * window it finds by name. Mouse input on the splitter goes back to the site through SetSize,
 * followed by PlaceSplitter to bring the splitter along. When the last window leaves, the splitter
 * is hidden again.
 */
#include "report/output/preview/vez_dock_site.h"

#include "platform/gui/application.h"
#include "platform/gui/forms.h"

#include <algorithm>
#include <sstream>

namespace {

// A stored layout naming more windows than any window has is not ours.
constexpr size_t MaxLayoutWindows = 256;

}

TDockSplitter::TDockSplitter(TComponent* AOwner, TvezDockSite& site)
    : TGraphicControl(AOwner)
    , FSite(site)
{
    // It stays hidden until a window is dropped on the site.
    SetVisible(false);
    SetColor(clBtnFace);
}

bool TDockSplitter::Horizontal() const { return GetAlign() == alTop || GetAlign() == alBottom; }

bool TDockSplitter::OverGrip(int x, int y) const
{
    const int along = Horizontal() ? x : y;
    const int middle = (Horizontal() ? GetWidth() : GetHeight()) / 2;
    // Only the position along the splitter counts, and both ends of the reach belong to the grip.
    return along >= middle - GripReach && along <= middle + GripReach;
}

void TDockSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    // A press on the grip folds the site or opens it again: a site of 180 is saved as 180 and set
    // to 0, and the next press brings 180 back. The return below keeps such a press from starting
    // a drag.
    if (OverGrip(x, y)) {
        if (FSite.GetSize() > 0) {
            FSite.SetSavedSize(FSite.GetSize());
            FSite.SetSize(0);
        } else {
            FSite.SetSize(FSite.GetSavedSize());
        }
        FSite.PlaceSplitter();
        return;
    }
    FResizing = true;
    FDownX = x;
    FDownY = y;
}

void TDockSplitter::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!FResizing) {
        SetCursor(OverGrip(x, y) ? crHandPoint : (Horizontal() ? crSizeNS : crSizeWE));
        return;
    }
    // The position is relative to the splitter, which moves with the site, so the press point
    // stays valid during the whole drag. Pressed at 2 and moved to 7, a left site grows by 5, and
    // the splitter's move puts the pointer back at 2.
    const int dx = x - FDownX;
    const int dy = y - FDownY;
    int size = FSite.GetSize();
    switch (FSite.GetAlign()) {
    case alTop:
        size += dy;
        break;
    case alBottom:
        // Bottom and right sites grow towards smaller coordinates, so the sign is turned round.
        size -= dy;
        break;
    case alLeft:
        size += dx;
        break;
    case alRight:
        size -= dx;
        break;
    default:
        return;
    }
    // Dragging past the far edge stops at 0, which is also the folded size.
    FSite.SetSize(std::max(0, size));
    FSite.PlaceSplitter();
}

void TDockSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    FResizing = false;
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TDockSplitter::Paint()
{
    TCanvas& canvas = GetCanvas();
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clBtnFace);
    canvas.FillRect(GetClientRect());
    // The grip: a strip in the middle with seven raised dots.
    const bool horizontal = Horizontal();
    const int length = horizontal ? GetWidth() : GetHeight();
    const int start = (length - GripLength) / 2;
    const TRect grip = horizontal ? Rect(start, 0, start + GripLength, Thickness)
                                  : Rect(0, start, Thickness, start + GripLength);
    canvas.GetBrush().SetColor(GripColor);
    canvas.FillRect(grip);
    // Seven dots of 2 pixels, 3 apart, take 6 × 3 + 2 = 20 pixels, centred in the grip.
    const int first = start + (GripLength - (6 * 3 + 2)) / 2;
    for (int i = 0; i < 7; ++i) {
        const int a = first + i * 3;
        const int b = (Thickness - 2) / 2;
        const int x = horizontal ? a : b;
        const int y = horizontal ? b : a;
        canvas.GetBrush().SetColor(clGray);
        canvas.FillRect(Rect(x, y, x + 2, y + 2));
        // One white pixel over the top left corner of the grey dot makes it look raised.
        canvas.GetBrush().SetColor(clWhite);
        canvas.FillRect(Rect(x, y, x + 1, y + 1));
    }
}

TvezDockSite::TvezDockSite(TComponent* AOwner)
    : TPanel(AOwner)
{
    SetAlign(alLeft);
    SetCaption(" ");
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    TPanel::SetBounds(0, 0, 10, 10);
    // The site owns its splitter, which stands beside it in its parent.
    FSplitter = new TDockSplitter(this, *this);
}

void TvezDockSite::SetParent(TWinControl* parent)
{
    TPanel::SetParent(parent);
    if (!FSplitter)
        return;
    // The splitter has to share the site's parent, as it is aligned next to the site there.
    FSplitter->SetParent(parent);
    PlaceSplitter();
}

void TvezDockSite::Notification(TComponent* component, TOperation operation)
{
    TPanel::Notification(component, operation);
    // The pointer is cleared when the splitter goes, and the other methods test it before use.
    if (operation == TOperation::opRemove && component == FSplitter)
        FSplitter = nullptr;
}

void TvezDockSite::SetBounds(int left, int top, int width, int height)
{
    TPanel::SetBounds(left, top, width, height);
    // A plain resize leaves the splitter alone; it is placed anew when the site's alignment no
    // longer matches its own.
    if (FSplitter && FSplitter->GetAlign() != GetAlign())
        PlaceSplitter();
}

void TvezDockSite::SizeChanged()
{
    TPanel::SizeChanged();
    if (FSplitter && FSplitter->GetAlign() != GetAlign())
        PlaceSplitter();
}

int TvezDockSite::GetSize() const
{
    // The size is measured across the docked edge: the height at the top or bottom, otherwise the
    // width.
    return GetAlign() == alTop || GetAlign() == alBottom ? GetHeight() : GetWidth();
}

void TvezDockSite::SetSize(int value)
{
    if (GetAlign() == alTop || GetAlign() == alBottom)
        SetHeight(value);
    else
        SetWidth(value);
}

void TvezDockSite::PlaceSplitter()
{
    if (!FSplitter || !FSplitter->GetParent())
        return;
    // Just beyond the inner edge, so that the aligned splitter lines up
    // next to the site.
    // A site read back from damaged settings may reach the end of the
    // range: the splitter then stands at that end.
    const TRect r = GetBoundsRect();
    const int t = TDockSplitter::Thickness;
    TRect at;
    switch (GetAlign()) {
    case alTop:
        at = Rect(r.Left, ClampedSum(r.Bottom, t), r.Right, ClampedSum(r.Bottom, 2 * t));
        break;
    case alBottom:
        at = Rect(r.Left, ClampedSum(r.Top, -2 * t), r.Right, ClampedSum(r.Top, -t));
        break;
    case alRight:
        at = Rect(ClampedSum(r.Left, -2 * t), r.Top, ClampedSum(r.Left, -t), r.Bottom);
        break;
    default:
        at = Rect(ClampedSum(r.Right, t), r.Top, ClampedSum(r.Right, 2 * t), r.Bottom);
        break;
    }
    // The left and top are widened before the minus sign, because negating the lowest int would
    // overflow.
    FSplitter->SetBounds(at.Left, at.Top, ClampedSum(at.Right, -int64_t(at.Left)), ClampedSum(at.Bottom, -int64_t(at.Top)));
    // A site without alignment is treated as a left one, matching the default case above.
    FSplitter->SetAlign(GetAlign() == alNone ? alLeft : GetAlign());
}

void TvezDockSite::DockOver(TControl& control)
{
    FDragSize = GetAlign() == alTop || GetAlign() == alBottom ? control.GetHeight() : control.GetWidth();
}

void TvezDockSite::DockDrop(TControl& control)
{
    // Forms go through ManualDock; any other control simply becomes a child.
    if (auto* form = dynamic_cast<TForm*>(&control))
        form->ManualDock(this);
    else
        control.SetParent(this);
    // The site only grows: one of 10 taking a window of 200 becomes 200, while one of 300 stays as
    // it is. FDragSize comes from the last DockOver, so that call has to come first.
    if (GetSize() < FDragSize)
        SetSize(FDragSize);
    if (FSplitter)
        FSplitter->Show();
    PlaceSplitter();
}

void TvezDockSite::Undock(TControl& control)
{
    // A control that is not docked here is left where it is.
    if (control.GetParent() != this)
        return;
    if (auto* form = dynamic_cast<TForm*>(&control))
        form->ManualDock(nullptr);
    else
        control.SetParent(nullptr);
}

void TvezDockSite::ControlRemoved(TControl* control)
{
    TPanel::ControlRemoved(control);
    if (FSplitter && GetDockClientCount() == 0)
        FSplitter->Hide();
}

// Each child control counts as a docked window, so a helper control placed on the site would be
// counted and saved too.
int TvezDockSite::GetDockClientCount() const { return GetControlCount(); }

std::string TvezDockSite::SaveLayout() const
{
    std::string layout;
    // One name per line in child order, which is the order LoadLayout docks them in again. A
    // control without a name leaves an empty line, which is skipped on loading.
    for (int i = 0; i < GetControlCount(); ++i)
        layout += GetControl(i)->GetName() + "\n";
    return layout;
}

void TvezDockSite::LoadLayout(const std::string& layout)
{
    std::istringstream lines(layout);
    std::string name;
    size_t count = 0;
    // Empty and unknown names count towards the limit as well, so at most 256 lines are handled.
    while (std::getline(lines, name) && count++ < MaxLayoutWindows) {
        if (name.empty())
            continue;
        // An unknown name, or a component that is no control, ends up as null here and is passed
        // over below.
        auto* control = dynamic_cast<TControl*>(FindGlobalComponent(name));
        // The site itself, or a window the site stands in, cannot dock here.
        auto* windowed = dynamic_cast<TWinControl*>(control);
        if (!control || (windowed && windowed->ContainsControl(this)))
            continue;
        DockOver(*control);
        DockDrop(*control);
    }
}
