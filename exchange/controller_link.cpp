#include "exchange/controller_link.h"

#include "forms/form_translate.h"
#include "config/file_data.h"
#include "exchange/link_settings.h"
#include "platform/core/format.h"
#include "platform/core/scope_exit.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/make_control.h"
#include "platform/loop/timer.h"
#include "protocol/ivesk_http.h"
#include "protocol/vesk_list.h"

#include <exception>

namespace {

// The link's texts are the exchange dialog's, whichever window shows them.
constexpr char LinkSection[] = "frmExchange";

}

TControllerLinkForm::TControllerLinkForm(TComponent* AOwner, TFileData* data)
    : TForm(AOwner)
    , FData(data ? data : FileData)
{
}

TControllerLinkForm::~TControllerLinkForm() = default;

void TControllerLinkForm::SetDialogFrame(const char* caption, int width, int height)
{
    SetCaption(caption);
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, width, height);
}

TLabel* TControllerLinkForm::AddLabel(const char* name, int top, int width)
{
    auto* l = MakeControl<TLabel>(this, this, name, 8, top, width, 16);
    l->SetCaption("");
    return l;
}

TButton* TControllerLinkForm::AddButton(const char* name, const char* caption, int left, int top, int width)
{
    auto* b = MakeControl<TButton>(this, this, name, left, top, width, 25);
    b->SetCaption(caption);
    return b;
}

void TControllerLinkForm::CreateLinkTimers()
{
    Timer = new TTimer(this);
    Timer->SetName("Timer");
    Timer->SetInterval(DefaultPollInterval);
    Timer->OnTimer = [this](TObject* s) { TimerTimer(s); };
    TimerConnect = new TTimer(this);
    TimerConnect->SetName("TimerConnect");
    TimerConnect->SetEnabled(false);
    TimerConnect->SetInterval(1000);
    TimerConnect->OnTimer = [this](TObject* s) { TimerConnectTimer(s); };
}

void TControllerLinkForm::CreateLinkComponent()
{
    iVESK = new TIVeskhttp(this);
    iVESK->SetName("iVESK");
    iVESK->SetServerTimeout(3);
    TVeskEvents& e = *iVESK;
    e.OnComm = [this](TObject* s, int id, int state) { iVESKComm(s, id, state); };
    e.OnEvent = [this](TObject* s, int id, int i, const TVeskEvent& ev) { iVESKEvent(s, id, i, ev); };
    e.OnRdrModes = [this](TObject* s, int id, const TVeskRdrModes& m) { iVESKRdrModes(s, id, m); };
    e.OnError = [this](TObject* s, int id, int err, TVeskRequest* r) { iVESKError(s, id, err, r); };
    e.OnStateEx = [this](TObject* s, int id, const TVeskStateEx& st) { iVESKStateEx(s, id, st); };

    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

void TControllerLinkForm::AttachLink()
{
    FList = std::make_unique<TVeskList>();
    iVESK->SetList(FList.get());
    LoadLinkSettings(*iVESK, *Timer, &FLoginName, &FLoginPassword);
}

void TControllerLinkForm::ReleaseLink()
{
    Timer->SetEnabled(false);
    TimerConnect->SetEnabled(false);
    iVESK->SetActive(false);
    iVESK->Clear();
    iVESK->SetList(nullptr);
    FList->Clear();
    FList.reset();
}

int TControllerLinkForm::TickWaitMs() const
{
    int period = Timer ? Timer->GetInterval() : DefaultPollInterval;
    return period > 0 ? period : DefaultPollInterval;
}

TVeskListItem* TControllerLinkForm::Entry() const { return FList ? FList->FindById(LinkEntryId) : nullptr; }

std::string TControllerLinkForm::LinkText(int key, const char* def)
{
    return frmTranslate->GetText(LinkSection, key, def);
}

void TControllerLinkForm::ShowText(TLabel* label, const std::string& text)
{
    label->SetCaption(text);
    label->Repaint();
}

std::string TControllerLinkForm::AppTitle() { return Application ? Application->GetTitle() : ""; }

void TControllerLinkForm::BeginLinkRun()
{
    FRunning = true;
    ForgetLink();
    FAborted = false;
    StartButton()->SetEnabled(false);
}

bool TControllerLinkForm::ConnectLink(TVeskListItem* entry)
{
    ActivateLink(entry);
    LinkActivated();
    ShowText(lCaption, LinkText(12, DefWaiting));
    WaitForLink();
    return LinkUp();
}

std::string TControllerLinkForm::RunEndText(TRunEnd end)
{
    switch (end) {
    case TRunEnd::Done: return LinkText(17, DefDone);
    case TRunEnd::Interrupted: return LinkText(18, DefInterrupted);
    case TRunEnd::NoLink: break;
    }
    return NoLinkText();
}

void TControllerLinkForm::ActivateLink(TVeskListItem* entry)
{
    if (entry && entry->FConType == ctHTTP) {
        entry->FLogin = FLoginName;
        entry->FPassword = FLoginPassword;
    }
    iVESK->SetActive(true);
    Timer->SetEnabled(true);
    TimerTimer(nullptr);
}

void TControllerLinkForm::WaitForLink()
{
    std::string port, reason;
    if (iVESK->GetOpenFailure(port, reason))
        return;
    FConnectCountdown = ConnectSeconds;
    TimerConnect->SetEnabled(true);
    while (!LinkKnown() && !FAborted && TimerConnect->GetEnabled())
        WaitForEvents(TickWaitMs());
    TimerConnect->SetEnabled(false);
}

std::string TControllerLinkForm::NoLinkText()
{
    std::string port, reason;
    if (!iVESK->GetOpenFailure(port, reason))
        return LinkText(19, DefNoLink);
    TVeskListItem* entry = Entry();
    if (entry && entry->FConType == ctDirect)
        return FormatChecked(LinkText(30, DefSerialFailed), DefSerialFailed,
            { int64_t { entry->FPort }, port, reason });
    return FormatChecked(LinkText(29, DefPortFailed), DefPortFailed, { port, reason });
}

void TControllerLinkForm::EndLinkRun()
{
    iVESK->SetActive(false);
    TimerTimer(nullptr);
    lOnline->SetCaption("");
    StartButton()->SetEnabled(true);
}

bool TControllerLinkForm::LinkRefused(int Error)
{
    if (Error != VeskErrorLoginRefused && Error != VeskErrorNoRights)
        return false;
    // Recorded first: the box below runs a message loop of its own.
    FAborted = true;
    MessageBox(Error == VeskErrorLoginRefused ? LinkText(22, DefLoginRefused) : LinkText(24, DefNoRights), "Error",
        MB_ICONERROR);
    // Inside the poller's tick the component switches off once the tick
    // has returned, so nothing it still uses is freed under it.
    iVESK->SetActive(false);
    return true;
}

void TControllerLinkForm::bCloseClick(TObject*)
{
    FAborted = true;
    Close();
}

void TControllerLinkForm::FormCloseQuery(TObject*, bool& CanClose)
{
    if (FRunning)
        FAborted = true;
    iVESK->SetActive(false);
    TimerTimer(nullptr);
    if (TVeskListItem* entry = Entry())
        if (!entry->FCommands->GetEmpty())
            entry->FCommands->Clear();
    lOnline->SetCaption("");
    StartButton()->SetEnabled(true);
    CanClose = true;
}

void TControllerLinkForm::TimerTimer(TObject*)
{
    // A handler inside the tick may run a message loop of its own (a box):
    // the timer fires there too and is not let in. The timer itself keeps
    // running, so the ticks come at the period set, not at the period plus
    // the time a tick takes.
    if (FInTick || !iVESK->GetActive())
        return;
    FInTick = true;
    TScopeExit leave([this] { FInTick = false; });
    // An exception out of a tick is a fault in a handler of the component
    // or in a transport: it is shown like one from any other handler, and
    // the next tick goes on (a request it kept from going out is sent again
    // when its answer is overdue).
    CallGuarded([this] { iVESK->TimerTick(); });
}

void TControllerLinkForm::TimerConnectTimer(TObject*)
{
    if (FConnectCountdown == 0 || LinkKnown()) {
        TimerConnect->SetEnabled(false);
        return;
    }
    ConnectSecondPassed();
    --FConnectCountdown;
}

void TControllerLinkForm::iVESKComm(TObject*, int, int State)
{
    LinkReported(State == 1);
    lOnline->SetCaption(
        LinkText(7, DefLinkState) + " " + (State == 1 ? LinkText(8, DefOnline) : LinkText(9, DefOffline)));
}

void TControllerLinkForm::LinkReported(bool up)
{
    FLinkReport = up ? TLinkReport::Up : TLinkReport::Down;
    // A link lost ends the run.
    if (!up)
        FAborted = true;
}
