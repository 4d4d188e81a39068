#pragma once

#include "platform/gdi/graphics.h"
#include "platform/gui/forms.h"
#include "report/core/model/vez_page.h"

#include <memory>
#include <string>

class TLoopCall;
class TLoopCallPoster;
class TControlInputHook;
class TvezDialogForm;

// Where the page's window appears; the window system here knows fewer
// places, and the "default" ones leave the window where it is.
enum class TvezDialogPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};

// A window shown before the report is built to ask the user for values. The
// page hosts a dialog form that lives as long as the page: the page's bounds,
// caption, colour and font are the form's, and the form's events run the
// report's script procedures named below, with the page as their sender.
class TvezDialogPage final : public TvezPage {
public:
    explicit TvezDialogPage(TComponent* AOwner);
    ~TvezDialogPage() override;

    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkDialogPage; }
    TForm* GetDialogForm() const override;
    TvezDialogForm& GetForm() const { return *FForm; }
    std::string GetDescription() const override;

    void SetLeft(Extended value) override;
    void SetTop(Extended value) override;
    void SetWidth(Extended value) override;
    void SetHeight(Extended value) override;

    TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
    // Applied when the page is shown.
    void SetBorderStyle(TFormBorderStyle value) { FBorderStyle = value; }
    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(std::string value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value);
    TvezDialogPosition GetPosition() const { return FPosition; }
    void SetPosition(TvezDialogPosition value) { FPosition = value; }
    TWindowState GetWindowState() const { return FWindowState; }
    void SetWindowState(TWindowState value) { FWindowState = value; }
    TModalResult GetModalResult() const;
    void SetModalResult(TModalResult value);

    // Hides the form, applies Position and WindowState and connects the
    // form's events to the page.
    void Initialize();
    // Initialize, then the form shown modally as a normal window: its modal
    // result. Afterwards, also when showing failed, the form stays on top.
    TModalResult ShowModal();
    // The form's bounds become the page's (after the user moved it).
    void DoModify();

    // Script procedure names.
    std::string OnActivate;
    std::string OnClick;
    std::string OnDeactivate;
    std::string OnHide;
    std::string OnKeyDown;
    std::string OnKeyPress;
    std::string OnKeyUp;
    std::string OnResize;
    std::string OnShow;
    std::string OnCloseQuery;

    // The page's handlers of the form's events; the window system calls
    // the ones it has events for.
    void DoActivate();
    void DoDeactivate();
    void DoCloseQuery(bool& canClose);
    void DoShow();

protected:
    void FontChanged() override;

private:
    void Notify(const std::string& procedure);

    TFormBorderStyle FBorderStyle { bsSizeable };
    std::string FCaption;
    TColor FColor { clBtnFace };
    std::unique_ptr<TvezDialogForm> FForm;
    TvezDialogPosition FPosition { TvezDialogPosition::poScreenCenter };
    TWindowState FWindowState { wsNormal };
    std::unique_ptr<TControlInputHook> FHook;
    // The focus handed to the form's active control once the form shows.
    std::unique_ptr<TLoopCallPoster> FFocusPoster;
};
