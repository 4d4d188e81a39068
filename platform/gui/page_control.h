#pragma once

#include "platform/gui/controls.h"

#include <vector>

class QTabBar;
class QFrame;
class TPageControl;

// One page of a page control. Only the active page is visible.
class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;

    TPageControl* GetPageControl() const { return FPageControl; }
    // Puts the sheet last among the pages of control (null takes it out).
    void SetPageControl(TPageControl* control);
    // The place among the pages, -1 outside a page control.
    int GetPageIndex() const;
    // A page whose tab is hidden can still be made active in code.
    bool GetTabVisible() const { return FTabVisible; }
    void SetTabVisible(bool visible);

protected:
    void CaptionChanged() override;

private:
    friend class TPageControl;
    TPageControl* FPageControl { nullptr };
    bool FTabVisible { true };
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// Pages with a row of tabs above them; the tab bar goes when no tab is
// visible (a wizard walks its pages from its own buttons). A user's choice
// of a tab asks OnChanging, which may refuse it, and then runs OnChange;
// choosing a page in code runs neither. The first page added becomes the
// active one.
class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;

    int GetPageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet* GetPage(int index) const { return FPages.at(static_cast<size_t>(index)); }
    TTabSheet* GetActivePage() const { return FActivePage; }
    void SetActivePage(TTabSheet* page);
    int GetActivePageIndex() const;
    // An index outside the pages leaves no page active.
    void SetActivePageIndex(int index);

    TRect GetAlignRect() const override;
    void AlignControls() override;

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

    QTabBar* TabBar() const { return FTabBar; }
    // Called by the tab bar: the user chose tab.
    void WidgetTabChosen(int tab);

private:
    friend class TTabSheet;
    void AddPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void UpdateTabs();
    // The pages whose tabs show, in order.
    std::vector<TTabSheet*> VisibleTabs() const;

    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage { nullptr };
    QTabBar* FTabBar { nullptr };
    QFrame* FFrame { nullptr };
};
