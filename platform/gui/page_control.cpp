/*
 * Shows one page at a time under a row of tabs. FPages and FActivePage hold the state, and
 * UpdateTabs rebuilds the tab bar, the pages' visibility and the layout from them after each
 * change. Sheets join and leave through SetPageControl, which keeps both sides in step. A click on
 * a tab arrives in WidgetTabChosen, which asks OnChanging before it switches.
 */
#include "platform/gui/page_control.h"

#include "platform/gui/control_bridge.h"
#include "platform/gui/controls_start.h"

#include <QFrame>
#include <QTabBar>

#include <algorithm>

namespace {

// The page frame's width on each side of a page.
constexpr int PageInset = 2;

}

TTabSheet::TTabSheet(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        StartControls();
        auto* w = new TControlWindow<QWidget>();
        w->ClicksOnRelease = true;
        return w;
    }())
{
    SetParentColor(true);
    // A page fills the frame below the tabs.
    SetAlign(alClient);
}

// Takes the sheet out of its page control, unless the control went first and has already cleared
// the link.
TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* control)
{
    // Setting the same control again keeps the sheet's place among the pages.
    if (control == FPageControl)
        return;
    if (FPageControl)
        FPageControl->RemovePage(this);
    FPageControl = control;
    // The parent is set before AddPage, whose UpdateTabs shows and aligns the sheet as a child of
    // the control.
    SetParent(control);
    if (FPageControl)
        FPageControl->AddPage(this);
}

int TTabSheet::GetPageIndex() const
{
    if (!FPageControl)
        return -1;
    const auto& pages = FPageControl->FPages;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetTabVisible(bool visible)
{
    FTabVisible = visible;
    if (FPageControl)
        FPageControl->UpdateTabs();
}

void TTabSheet::CaptionChanged()
{
    if (FPageControl)
        FPageControl->UpdateTabs();
}

TPageControl::TPageControl(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        StartControls();
        return new TControlWindow<QWidget>();
    }())
{
    FFrame = new QFrame(GetWidget());
    FFrame->setFrameShape(QFrame::StyledPanel);
    // Put below the other children, so that the frame does not cover the pages.
    FFrame->lower();
    FTabBar = new QTabBar(GetWidget());
    FTabBar->setDrawBase(false);
    QObject::connect(FTabBar, &QTabBar::currentChanged, [this](int tab) { CallGuarded([&] { WidgetTabChosen(tab); }); });
    SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl()
{
    // The pages are freed as children after this object's own members are
    // gone: they must not come back to it.
    for (TTabSheet* p : FPages)
        p->FPageControl = nullptr;
    FPages.clear();
    FActivePage = nullptr;
}

std::vector<TTabSheet*> TPageControl::VisibleTabs() const
{
    // The tab bar's indexes count in this list, not in FPages: with A, B, C and B's tab hidden,
    // tab 1 is C.
    std::vector<TTabSheet*> tabs;
    for (TTabSheet* p : FPages)
        if (p->GetTabVisible())
            tabs.push_back(p);
    return tabs;
}

void TPageControl::AddPage(TTabSheet* page)
{
    FPages.push_back(page);
    if (!FActivePage)
        FActivePage = page;
    UpdateTabs();
}

void TPageControl::RemovePage(TTabSheet* page)
{
    FPages.erase(std::remove(FPages.begin(), FPages.end(), page), FPages.end());
    // When the active page leaves, the first one left takes over, without OnChanging or OnChange.
    if (FActivePage == page)
        FActivePage = FPages.empty() ? nullptr : FPages.front();
    UpdateTabs();
}

void TPageControl::UpdateTabs()
{
    // Rebuilding the bar changes its current tab, and each such signal would otherwise reach
    // WidgetTabChosen as a user's choice.
    QSignalBlocker quiet(FTabBar);
    while (FTabBar->count() > 0)
        FTabBar->removeTab(0);
    std::vector<TTabSheet*> tabs = VisibleTabs();
    for (TTabSheet* p : tabs)
        FTabBar->addTab(QString::fromStdString(p->GetCaption()));
    auto active = std::find(tabs.begin(), tabs.end(), FActivePage);
    FTabBar->setCurrentIndex(active == tabs.end() ? -1 : static_cast<int>(active - tabs.begin()));
    FTabBar->setVisible(!tabs.empty());
    for (TTabSheet* p : FPages)
        p->SetVisible(p == FActivePage);
    // Last, because the layout depends on whether the bar is visible.
    AlignControls();
}

TRect TPageControl::GetAlignRect() const
{
    // isVisibleTo also holds before the window is on screen, where isVisible would be false and
    // the pages would be laid over the tabs. With a bar 24 high, a control of 289 by 193 gives the
    // rectangle 2, 26, 287, 191.
    int top = FTabBar->isVisibleTo(GetWidget()) ? FTabBar->sizeHint().height() : 0;
    return Rect(PageInset, top + PageInset, GetWidth() - PageInset, GetHeight() - PageInset);
}

void TPageControl::AlignControls()
{
    // The frame is made before the bar, so once the bar exists both can be placed.
    if (!FTabBar)
        return;
    // Must be the same height as in GetAlignRect, or the pages would not sit inside the frame.
    int top = FTabBar->isVisibleTo(GetWidget()) ? FTabBar->sizeHint().height() : 0;
    FTabBar->setGeometry(0, 0, GetWidth(), top);
    FFrame->setGeometry(0, top, GetWidth(), GetHeight() - top);
    TWinControl::AlignControls();
}

int TPageControl::GetActivePageIndex() const
{
    auto it = std::find(FPages.begin(), FPages.end(), FActivePage);
    return it == FPages.end() ? -1 : static_cast<int>(it - FPages.begin());
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    // A page of another control is ignored; null is accepted and hides all pages.
    if (page && page->GetPageControl() != this)
        return;
    FActivePage = page;
    UpdateTabs();
}

void TPageControl::SetActivePageIndex(int index)
{
    SetActivePage(index >= 0 && index < GetPageCount() ? FPages[static_cast<size_t>(index)] : nullptr);
}

void TPageControl::WidgetTabChosen(int tab)
{
    std::vector<TTabSheet*> tabs = VisibleTabs();
    // The bar reports -1 when it has no current tab.
    if (tab < 0 || tab >= static_cast<int>(tabs.size()) || tabs[static_cast<size_t>(tab)] == FActivePage)
        return;
    // During OnChanging the bar already shows the new tab, while GetActivePage still gives the old
    // page.
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow) {
        // The tab bar goes back to the page that stays.
        UpdateTabs();
        return;
    }
    SetActivePage(tabs[static_cast<size_t>(tab)]);
    // Runs after the switch, so the handler finds the new page active.
    if (OnChange)
        OnChange(this);
}
