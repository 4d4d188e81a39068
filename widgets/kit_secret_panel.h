#pragma once

#include "platform/core/string_list.h"
#include "platform/gdi/bitmap.h"
#include "platform/gui/custom_list_box.h"
#include "platform/gui/std_controls.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TKitTimer;
class TLoopCallPoster;

enum TGlyphLayout { glGlyphLeft, glGlyphRight, glGlyphTop, glGlyphBottom };
enum TScrollDirection { sdVertical, sdHorizontal };

using TPanelDrawEvent = std::function<void(TObject* Sender, TCanvas& Canvas, const TRect& Rect)>;

// A bevelled panel that, while Active, hides its children and scrolls its
// Lines through its interior (upward, or from right to left) beside an
// optional glyph, like closing credits; when it stops the children come
// back. A pass ends after MaxScroll steps of one pixel, or starts again
// when Cycled.
//
// The steps come from a threaded timer. With AsyncDrawing (the default)
// they run in the timer thread and render into an off-screen image under
// the image lock; the event loop's thread copies that image to the screen.
// Deactivation takes the same lock, so no step paints into an image it
// freed, and it never waits for the timer thread: the last step of a pass
// stops the panel through the timer's call to the loop, which the timer
// serves or cancels before it waits for its thread.
class TSecretPanel : public TPanel {
public:
    explicit TSecretPanel(TComponent* AOwner);
    ~TSecretPanel() override;

    bool GetActive() const { return FActive; }
    // Raises what the preparation or OnStartPlay raised, left inactive.
    void SetActive(bool value);
    void Play() { SetActive(true); }
    void Stop() { SetActive(false); }

    TAlignment GetAlignment() const;
    void SetAlignment(TAlignment value);
    bool GetCycled() const;
    void SetCycled(bool value);
    const TStringList& GetLines() const { return FLines; }
    // A new text starts the pass again.
    void SetLines(const TStrings& lines);
    TBitmap& GetGlyph() { return FGlyph; }
    void SetGlyph(TBitmap& glyph);
    TBevelCut GetTextStyle() const { return FTextStyle; }
    void SetTextStyle(TBevelCut value);
    TScrollDirection GetScrollDirection() const { return FScrollDirection; }
    void SetScrollDirection(TScrollDirection value);
    TGlyphLayout GetGlyphLayout() const { return FGlyphLayout; }
    void SetGlyphLayout(TGlyphLayout value);
    // Read right to left, a horizontal pass runs the other way (the text
    // enters at the left edge and leaves at the right) and the alignment
    // of the lines is mirrored. A change starts the pass anew.
    TBiDiMode GetBiDiMode() const;
    void SetBiDiMode(TBiDiMode value);
    bool GetAsyncDrawing() const;
    void SetAsyncDrawing(bool value);
    // The timer's, 30 ms at first.
    unsigned GetInterval() const;
    void SetInterval(unsigned value);
    TKitTimer& GetTimer() { return *FTimer; }

    // The pass as the last preparation left it.
    int GetScrollCount() const;
    int GetMaxScroll() const;
    int GetLineHeight() const;
    int GetFirstLine() const;
    TRect GetPaintRect() const;
    TRect GetClientArea() const;
    TPoint GetGlyphOrigin() const;
    // The children that activation hid, shown again by deactivation.
    const std::vector<TControl*>& GetHiddenControls() const { return FHiddenControls; }

    void AlignControls() override;

    // Paints the background; with AsyncDrawing also in the timer thread.
    TPanelDrawEvent OnPaintClient;
    TNotifyEvent OnStartPlay;
    TNotifyEvent OnStopPlay;

protected:
    void Paint() override;
    // The background of rect; the brush is in Color.
    virtual void PaintClient(TCanvas& canvas, const TRect& rect);
    // One step of the pass.
    virtual void TimerExpired(TObject* Sender);
    virtual void StartPlay();
    virtual void StopPlay();
    void FontChanged() override;
    void ColorChanged() override;
    void SizeChanged() override;
    void ControlRemoved(TControl* control) override;

private:
    // Below, "Locked" names what runs with FImageLock held.
    void RecalcDrawRectLocked();
    void UpdateMemoryImageLocked();
    void PaintTextLocked();
    // Rebuilds the image while active; restart also starts the pass anew.
    void Rebuild(bool restart);
    void RequestRepaint();
    void Deactivate();

    std::unique_ptr<TKitTimer> FTimer;
    std::unique_ptr<TLoopCallPoster> FPoster;
    std::atomic<bool> FRepaintPending { false };
    bool FActive { false };
    TStringList FLines;
    TBitmap FGlyph;
    TBevelCut FTextStyle { bvNone };
    TScrollDirection FScrollDirection { sdVertical };
    TGlyphLayout FGlyphLayout { glGlyphLeft };
    std::vector<TControl*> FHiddenControls;

    // What the steps read and write, under FImageLock.
    mutable std::mutex FImageLock;
    std::unique_ptr<TBitmap> FMemoryImage;
    std::vector<std::string> FPassLines;
    TAlignment FTextAlignment { taCenter };
    TBiDiMode FBiDiMode { bdLeftToRight };
    TColor FPassColor { clBtnFace };
    bool FCycled { false };
    int FScrollCount { 0 };
    int FMaxScroll { 0 };
    int FLineHeight { 1 };
    int FFirstLine { 0 };
    TRect FPaintRect {};
    TRect FClientArea {};
    TPoint FGlyphOrigin {};
};
