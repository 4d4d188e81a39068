#pragma once

#include "platform/gui/controls.h"

#include <functional>

class QScrollBar;

enum TScrollBarKind { sbHorizontal, sbVertical };

// What the user did to a scroll bar: an arrow (a line), the trough (a
// page), the thumb dragged (track) or let go (position), or the ends.
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };

// The user scrolled: Code says how, ScrollPos is the thumb's position for
// scTrack and scPosition. The bar itself stays where the program puts it.
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode Code, int ScrollPos)>;

// A scroll bar whose range, page and position the program keeps: what the
// user does reaches OnScroll and moves nothing by itself, so the program
// decides where the thumb goes (SetParams).
class TScrollBar final : public TWinControl {
public:
    explicit TScrollBar(TComponent* AOwner);

    TScrollBarKind GetKind() const { return FKind; }
    void SetKind(TScrollBarKind kind);
    int GetMin() const { return FMin; }
    int GetMax() const { return FMax; }
    int GetPageSize() const { return FPageSize; }
    int GetPosition() const { return FPosition; }
    // The thumb covers page of min .. max; the position is held to
    // min .. max - page + 1 as the window system does.
    void SetParams(int min, int max, int page, int position);

    TScrollEvent OnScroll;

    QScrollBar* Bar() const;
    // Called by the window.
    void WidgetScrolled(TScrollCode code, int position);

private:
    // The last position the thumb can take.
    int LastPosition() const;
    void ShowParams();

    TScrollBarKind FKind { sbHorizontal };
    int FMin { 0 };
    int FMax { 100 };
    int FPageSize { 0 };
    int FPosition { 0 };
};
