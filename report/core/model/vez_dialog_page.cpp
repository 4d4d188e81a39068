#include "report/core/model/vez_dialog_page.h"

#include "platform/core/critical_section.h"
#include "platform/core/scope_exit.h"
#include "platform/gui/control_hooks.h"
#include "platform/loop/loop_call.h"
#include "platform/variant/variant_object.h"
#include "report/core/model/vez_dialog_control.h"
#include "report/core/model/vez_dialog_forms.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"

#include <vector>

namespace {

// The window system here places a window at the screen's or its owner's
// centre or where it was designed; the default places leave it where it is.
TPosition FormPosition(TvezDialogPosition position)
{
    switch (position) {
    case TvezDialogPosition::poScreenCenter:
        return poScreenCenter;
    case TvezDialogPosition::poDesktopCenter:
        return poDesktopCenter;
    case TvezDialogPosition::poMainFormCenter:
        return poMainFormCenter;
    case TvezDialogPosition::poOwnerFormCenter:
        return poOwnerFormCenter;
    default:
        return poDesigned;
    }
}

}

TvezDialogPage::TvezDialogPage(TComponent* AOwner)
    : TvezPage(AOwner)
{
    // A report read with ThreadSafeLoading gets a bare form, which no
    // window of another thread's making has to serve.
    const int tag = GetTag();
    TvezReportLink* report = GetReport();
    if (report && report->GetThreadSafeLoading())
        SetTag(vezBareDialogFormTag);
    try {
        FForm = std::make_unique<TvezDialogForm>(this);
    } catch (...) {
        SetTag(tag);
        throw;
    }
    SetTag(tag);
    FForm->SetKeyPreview(true);
    FForm->SetShowHint(true);
    FForm->SetBorderStyle(bsSizeable);
    FForm->SetPosition(poScreenCenter);
    FForm->SetWindowState(wsNormal);
    FForm->SetColor(FColor);
    GetFont().SetName("Tahoma");
    GetFont().SetSize(8);
}

TvezDialogPage::~TvezDialogPage()
{
    // Serialised with template reads, which may be placing controls on the
    // form from another thread.
    TCriticalSectionLock lock(vezCS());
    if (FFocusPoster)
        FFocusPoster->Shutdown();
    FFocusPoster.reset();
    FHook.reset();
    FForm.reset();
}

TForm* TvezDialogPage::GetDialogForm() const { return FForm.get(); }

std::string TvezDialogPage::GetDescription() const { return vezResources().Get("obDlgPage"); }

void TvezDialogPage::SetLeft(Extended value)
{
    TvezPage::SetLeft(value);
    FForm->SetLeft(vezRound(GetLeft()));
}

void TvezDialogPage::SetTop(Extended value)
{
    TvezPage::SetTop(value);
    FForm->SetTop(vezRound(GetTop()));
}

void TvezDialogPage::SetWidth(Extended value)
{
    TvezPage::SetWidth(value);
    FForm->SetWidth(vezRound(GetWidth()));
}

void TvezDialogPage::SetHeight(Extended value)
{
    TvezPage::SetHeight(value);
    FForm->SetHeight(vezRound(GetHeight()));
}

void TvezDialogPage::SetCaption(std::string value)
{
    FCaption = std::move(value);
    FForm->SetCaption(FCaption);
}

void TvezDialogPage::SetColor(TColor value)
{
    FColor = value;
    FForm->SetColor(value);
}

TModalResult TvezDialogPage::GetModalResult() const { return FForm->GetModalResult(); }

void TvezDialogPage::SetModalResult(TModalResult value) { FForm->SetModalResult(value); }

void TvezDialogPage::FontChanged()
{
    TvezPage::FontChanged();
    // The page's constructor sets its font before the form may exist.
    if (FForm)
        FForm->SetFont(GetFont());
}

void TvezDialogPage::Initialize()
{
    if (FForm->GetVisible())
        FForm->Hide();
    FForm->SetPosition(FormPosition(FPosition));
    FForm->SetWindowState(FWindowState);
    FForm->OnClick = [this](TObject*) { Notify(OnClick); };
    FForm->OnResize = [this](TObject*) { Notify(OnResize); };
    FForm->OnHide = [this](TObject*) { Notify(OnHide); };
    FForm->OnShow = [this](TObject*) { DoShow(); };
    FForm->OnCloseQuery = [this](TObject*, bool& canClose) { DoCloseQuery(canClose); };
    FForm->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        vezScriptKeyEvent(*this, OnKeyDown, key, shift);
    };
    FForm->OnKeyPress = [this](TObject*, char32_t& key) { vezScriptKeyPressEvent(*this, OnKeyPress, key); };
    FHook = std::make_unique<TControlInputHook>(*FForm);
    FHook->OnKeyUp = [this](TObject*, WORD& key, TShiftState shift) { vezScriptKeyEvent(*this, OnKeyUp, key, shift); };
    FHook->OnActivate = [this](TObject*) { DoActivate(); };
    FHook->OnDeactivate = [this](TObject*) { DoDeactivate(); };
}

TModalResult TvezDialogPage::ShowModal()
{
    Initialize();
    FForm->SetBorderStyle(FBorderStyle);
    FForm->SetFormStyle(fsNormal);
    // Once asked, the dialog stays above the preview and the other windows
    // the build opens, whether the user answered it or showing it failed.
    TScopeExit stayOnTop([form = FForm.get()] { form->SetFormStyle(fsStayOnTop); });
    FForm->OnModify = [this](TvezDialogForm*) { DoModify(); };
    return FForm->ShowModal();
}

void TvezDialogPage::DoModify()
{
    SetBoundsDirect(FForm->GetLeft(), FForm->GetTop(), FForm->GetWidth(), FForm->GetHeight());
}

void TvezDialogPage::Notify(const std::string& procedure)
{
    if (TvezReportLink* report = GetReport(); report && !procedure.empty())
        report->DoNotifyEvent(this, procedure, true);
}

void TvezDialogPage::DoActivate()
{
    DoModify();
    Notify(OnActivate);
}

void TvezDialogPage::DoDeactivate() { Notify(OnDeactivate); }

void TvezDialogPage::DoCloseQuery(bool& canClose)
{
    TvezReportLink* report = GetReport();
    if (!report || OnCloseQuery.empty())
        return;
    std::vector<TVariant> arguments { VarFromObject(this), TVariant(canClose) };
    report->DoParamEvent(OnCloseQuery, arguments, true);
    canClose = arguments[1].AsBoolean();
}

void TvezDialogPage::DoShow()
{
    // The control that is to have the focus gets it once the form is up,
    // from the event loop: while the form is being shown the window system
    // still moves the focus itself.
    if (!FFocusPoster)
        FFocusPoster = std::make_unique<TLoopCallPoster>();
    FFocusPoster->Post([form = FForm.get()] {
        if (TWinControl* control = form->GetActiveControl(); control && control->CanFocus())
            control->SetFocus();
    });
    Notify(OnShow);
}
