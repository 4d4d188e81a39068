#include "app/cfg_dialog.h"

#include "forms/app_reg_key.h"
#include "forms/form_translate.h"
#include "forms/on_demand.h"
#include "exchange/exchange_dialog.h"
#include "exchange/link_settings.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/make_control.h"
#include "platform/loop/timer.h"
#include "platform/registry/registry.h"
#include "widgets/kit_spin_edit.h"

#include <exception>
#include <memory>

TfrmCfg* frmCfg = nullptr;

namespace {

constexpr const char* CfgDefCaption = "Конфигурация параметров соединения";
constexpr const char* DefPort = "Номер коммуникационного порта:";
constexpr const char* DefAddressIp = "Адрес VESK.41 (IP):";
constexpr const char* DefAddressBus = "Адрес VESK.41 (0-255):";
constexpr const char* DefTest = "Тест";
constexpr const char* DefUser = "Имя и пароль пользователя:";
constexpr const char* DefPoll = "Интервал опроса (мс, 10 – 100):";
constexpr const char* DefNotStored = "Параметры соединения не сохранены.";

// The connection types, the item indexes of cbConType.
constexpr int ConNone = 0;
constexpr int ConSerial = 1;
constexpr int ConUdp = 2;
constexpr int ConHttp = 3;

// The HTTP login is at most this long, as the controller keeps it.
constexpr int MaxLoginLength = 8;

// What each connection type allows for the last octet (the bus address on
// a serial line) and the poll interval. The controller answers HTTP
// requests no faster than every 55 ms.
struct TTypeRanges {
    int AddrMin, AddrMax, PollMin, PollMax;
};
constexpr TTypeRanges SerialRanges { 0, 255, 10, 110 };
constexpr TTypeRanges UdpRanges { 1, 255, 10, 110 };
constexpr TTypeRanges HttpRanges { 1, 255, 55, 220 };

// The defaults the dialog loads where nothing is stored.
constexpr int DefaultPortIndex = 1;
constexpr int DefaultConType = ConNone;

// An index of the list as stored; one outside it (a damaged setting) is the
// default, so that the dialog never shows a list without a choice.
int ListIndex(int stored, TComboBox& list, int def)
{
    return stored >= 0 && stored < list.GetItems().GetCount() ? stored : def;
}

// The main window's loading of the dialog. A failing read ends it: the
// values not yet read keep the dialog's own.
void LoadCfgDialog(TfrmCfg& dlg)
{
    try {
        TRegistryStore::TReadBatch reading;
        TRegIniFile reg(AppRegKey);
        dlg.cbPort->SetItemIndex(ListIndex(reg.ReadInteger("", "Port", DefaultPortIndex), *dlg.cbPort, DefaultPortIndex));
        dlg.sAddr1->SetAsInteger(reg.ReadInteger("", "Addr1", 192));
        dlg.sAddr2->SetAsInteger(reg.ReadInteger("", "Addr2", 168));
        dlg.sAddr3->SetAsInteger(reg.ReadInteger("", "Addr3", 0));
        dlg.sAddr4->SetAsInteger(reg.ReadInteger("", "Addr", 0));
        dlg.sPoll->SetAsInteger(reg.ReadInteger("", "Poll", DefaultPollInterval));
        dlg.cbConType->SetItemIndex(
            ListIndex(reg.ReadInteger("", "ConType", DefaultConType), *dlg.cbConType, DefaultConType));
        dlg.eName->SetText(reg.ReadString("", "Name", ""));
        dlg.ePass->SetText(reg.ReadString("", "Pass", ""));
    } catch (const std::exception&) {
    }
}

// Stores the confirmed dialog's values where the exchange windows read them.
// Settings that cannot be written (the HTTP password among them) are not
// dropped without a word: the user is told why, and the dialog stays open
// with the values as typed, to try again or cancel.
bool StoreCfgDialog(TfrmCfg& dlg)
{
    try {
        TRegIniFile reg(AppRegKey);
        reg.WriteInteger("", "Port", dlg.cbPort->GetItemIndex());
        reg.WriteInteger("", "Addr1", dlg.sAddr1->GetAsInteger());
        reg.WriteInteger("", "Addr2", dlg.sAddr2->GetAsInteger());
        reg.WriteInteger("", "Addr3", dlg.sAddr3->GetAsInteger());
        reg.WriteInteger("", "Addr", dlg.sAddr4->GetAsInteger());
        reg.WriteInteger("", "Poll", dlg.sPoll->GetAsInteger());
        reg.WriteInteger("", "ConType", dlg.cbConType->GetItemIndex());
        reg.WriteString("", "Name", dlg.eName->GetText());
        reg.WriteString("", "Pass", dlg.ePass->GetText());
        return true;
    } catch (const std::exception& e) {
        MessageBox(dlg.frmTranslate->GetText(7, DefNotStored) + "\n" + e.what(), dlg.GetCaption(),
            MB_OK | MB_ICONERROR);
        return false;
    }
}

uint8_t Byte(int value) { return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFFu); }

}

TfrmCfg::TfrmCfg(TComponent* AOwner)
    : TForm(AOwner)
{
    SetName("frmCfg");
    CreateControls();
    OnShow = [this](TObject* s) { FormShow(s); };
    FinishCreate();
}

TKitSpinEdit* TfrmCfg::AddSpin(const char* name, int left, int top, int width, int min, int max, int value)
{
    auto* s = MakeControl<TKitSpinEdit>(this, this, name);
    s->SetButtonKind(bkStandard);
    s->SetBounds(left, top, width, 21);
    s->SetMinValue(min);
    s->SetMaxValue(max);
    s->SetValue(value);
    s->OnChange = [this](TObject* sender) { eChange(sender); };
    return s;
}

void TfrmCfg::CreateControls()
{
    SetCaption(CfgDefCaption);
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 329, 269);

    auto label = [this](const char* name, const char* caption, int top) {
        auto* l = MakeControl<TLabel>(this, this, name, 8, top, 10, 13);
        l->SetCaption(caption);
        return l;
    };
    auto list = [this](const char* name, int top, std::initializer_list<const char*> items) {
        auto* c = MakeControl<TComboBox>(this, this, name);
        c->SetStyle(csDropDownList);
        c->SetBounds(8, top, 313, 21);
        for (const char* item : items)
            c->GetItems().Add(item);
        c->SetItemIndex(0);
        c->OnChange = [this](TObject* sender) { cbPortChange(sender); };
        return c;
    };
    auto edit = [this](const char* name, int left) {
        auto* e = MakeControl<TEdit>(this, this, name, left, 156, 153, 21);
        e->SetMaxLength(MaxLoginLength);
        e->OnChange = [this](TObject* sender) { eChange(sender); };
        return e;
    };
    auto button = [this](const char* name, const char* caption, int left) {
        auto* b = MakeControl<TButton>(this, this, name, left, 236, 75, 25);
        b->SetCaption(caption);
        return b;
    };

    Label2 = label("Label2", "Тип соединения:", 8);
    cbConType = list("cbConType", 24,
        { "Нет", "Коммуникационный порт", "Сеть Ethernet: протокол UDP", "Сеть Ethernet: протокол HTTP" });
    lPort = label("lPort", DefPort, 52);
    cbPort = list("cbPort", 68, { "COM: 1", "COM: 2", "COM: 3", "COM: 4", "COM: 5", "COM: 6", "COM: 7", "COM: 8" });
    lCaption = label("lCaption", DefAddressIp, 96);
    sAddr1 = AddSpin("sAddr1", 8, 112, 73, 0, 255, 192);
    sAddr2 = AddSpin("sAddr2", 88, 112, 73, 0, 255, 168);
    sAddr3 = AddSpin("sAddr3", 168, 112, 73, 0, 255, 0);
    sAddr4 = AddSpin("sAddr4", 248, 112, 73, 0, 255, 53);
    lUser = label("lUser", DefUser, 140);
    eName = edit("eName", 8);
    ePass = edit("ePass", 168);
    ePass->SetPasswordChar(U'*');
    lPoll = label("lPoll", DefPoll, 184);
    sPoll = AddSpin("sPoll", 8, 200, 73, 10, 220, DefaultPollInterval);
    sPoll->SetIncrement(5);

    bTest = button("bTest", DefTest, 8);
    bTest->SetVisible(false);
    bOk = button("bOk", "Принять", 166);
    bOk->SetDefault(true);
    bOk->SetModalResult(mrOk);
    bOk->OnClick = [this](TObject* s) { bOkClick(s); };
    bCancel = button("bCancel", "Отменить", 246);
    bCancel->SetCancel(true);
    bCancel->SetModalResult(mrCancel);

    frmTranslate = new TFormTranslate(this);
    frmTranslate->SetName("frmTranslate");
    // The main window gives the dialog its language before showing it;
    // Russian is built in, so its file may be missing.
    frmTranslate->SetLangTerm("en");
    frmTranslate->SetDefaultLanguageTerm("ru");
    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
}

void TfrmCfg::PrepareDialog()
{
    cbPortChange(nullptr);
    bOk->SetEnabled(false);
}

void TfrmCfg::FormShow(TObject*) { frmTranslate->Translate(); }

void TfrmCfg::ShowAddressCaption(int conType)
{
    if (conType == ConSerial)
        lCaption->SetCaption(frmTranslate->GetText(32, DefAddressBus));
    else if (conType == ConUdp || conType == ConHttp)
        lCaption->SetCaption(frmTranslate->GetText(31, DefAddressIp));
}

void TfrmCfg::cbPortChange(TObject* Sender)
{
    if (Sender) {
        bOk->SetEnabled(true);
        bCancel->SetEnabled(true);
    }
    int type = cbConType->GetItemIndex();
    bool link = type == ConSerial || type == ConUdp || type == ConHttp;
    bool network = type == ConUdp || type == ConHttp;
    cbPort->SetVisible(type == ConSerial);
    lPort->SetVisible(type == ConSerial);
    lCaption->SetVisible(link);
    sAddr1->SetVisible(network);
    sAddr2->SetVisible(network);
    sAddr3->SetVisible(network);
    sAddr4->SetVisible(link);
    lUser->SetVisible(type == ConHttp);
    eName->SetVisible(type == ConHttp);
    ePass->SetVisible(type == ConHttp);
    if (link) {
        const TTypeRanges& r = type == ConSerial ? SerialRanges : type == ConUdp ? UdpRanges : HttpRanges;
        sAddr4->SetMinValue(r.AddrMin);
        sAddr4->SetMaxValue(r.AddrMax);
        sPoll->SetMinValue(r.PollMin);
        sPoll->SetMaxValue(r.PollMax);
        ShowAddressCaption(type);
    }
    // Each value is brought within its new range.
    sAddr4->SetValue(sAddr4->GetValue());
    sPoll->SetValue(sPoll->GetValue());
}

void TfrmCfg::bOkClick(TObject*)
{
    // Enter accepts while a typed number may still be outside its range
    // (the box clamps it only when it is left): every value is brought
    // within its range now, so that what is stored is what is shown.
    for (TKitSpinEdit* s : { sAddr1, sAddr2, sAddr3, sAddr4, sPoll })
        s->SetValue(s->GetValue());
    if (!StoreCfgDialog(*this))
        SetModalResult(mrNone);
}

void TfrmCfg::eChange(TObject* Sender)
{
    if (!Sender)
        return;
    bOk->SetEnabled(true);
    bCancel->SetEnabled(true);
}

void TfrmCfg::frmTranslateTranslate(TObject*)
{
    SetCaption(frmTranslate->GetText(1, CfgDefCaption));
    lPort->SetCaption(frmTranslate->GetText(2, DefPort));
    ShowAddressCaption(cbConType->GetItemIndex());
    bTest->SetCaption(frmTranslate->GetText(4, DefTest));
    lUser->SetCaption(frmTranslate->GetText(5, DefUser));
    lPoll->SetCaption(frmTranslate->GetText(6, DefPoll));
    bOk->SetCaption(frmTranslate->GetText("Global", "Ok", "Принять"));
    bCancel->SetCaption(frmTranslate->GetText("Global", "Cancel", "Отменить"));
}

bool RunConnectionSettings(const std::string& langTerm)
{
    TOnDemand<TfrmCfg> dlg(frmCfg, nullptr);
    LoadCfgDialog(*dlg);
    dlg->frmTranslate->SetLangTerm(langTerm);
    dlg->PrepareDialog();
    if (dlg->ShowModal() != mrOk)
        return false;
    if (frmExchange) {
        ApplyLinkSettings(*frmExchange->iVESK, *frmExchange->Timer, Byte(dlg->cbPort->GetItemIndex() + 1),
            Byte(dlg->cbConType->GetItemIndex()), Byte(dlg->sPoll->GetAsInteger()), Byte(dlg->sAddr4->GetAsInteger()),
            Byte(dlg->sAddr3->GetAsInteger()), Byte(dlg->sAddr2->GetAsInteger()), Byte(dlg->sAddr1->GetAsInteger()));
        frmExchange->FLoginName = dlg->eName->GetText();
        frmExchange->FLoginPassword = dlg->ePass->GetText();
    }
    return true;
}
