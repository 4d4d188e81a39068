/*
 * Works out the number a controller stores for a card from the facility code and number printed on
 * it. RunOverprint creates the dialog, sets its language and shows it modally; creation loads the
 * last facility code and format, and showing translates the texts and collapses the format row. OK
 * reads both boxes, passes them with the configured bit window to PrintedCardNumber and leaves the
 * result in FCardNumber, which RunOverprint copies out before the dialog is freed. Closing stores
 * the facility code and format for next time.
 */
#include "forms/overprint_dialog.h"

#include "forms/app_reg_key.h"
#include "forms/form_translate.h"
#include "forms/on_demand.h"
#include "config/controller_item.h"
#include "config/file_data.h"
#include "platform/core/integer_text.h"
#include "platform/gui/make_control.h"
#include "platform/registry/registry.h"

#include <exception>

TfrmOverprint* frmOverprint = nullptr;

namespace {

constexpr char SettingsSection[] = "OverPrint";
constexpr char FacilityValue[] = "FC";
constexpr char FormatValue[] = "Format";

constexpr const char* DefCaption = "Надпечатка";
constexpr const char* DefFormat = "Формат карты:";
constexpr const char* DefMore = "Дополнительно";
constexpr const char* MsgNotNumber = "Должно быть указано числовое значение!";
constexpr const char* MsgNegative = "Неверно указано числовое значение!";

// The line below the edits and buttons: the collapsed dialog ends there.
constexpr int BevelTop = 58;

}

bool PrintedCardNumber(int format, uint32_t facilityCode, uint32_t number, unsigned firstBit, unsigned bitCount,
    uint32_t& cardNumber)
{
    cardNumber = 0;
    // The printed number fills the low 16 bits and the facility code the bits above: 12 and 34567
    // make 12 * 65536 + 34567 = 820999 in either format. Higher bits of an input are cut off, so a
    // facility code of 256 counts as 0 in ofWiegand26 but stays 256 in ofWiegand34.
    uint32_t code = number & 0xFFFFu;
    if (format == ofWiegand26)
        code += (facilityCode & 0xFFu) << 16;
    else if (format == ofWiegand34)
        code += (facilityCode & 0xFFFFu) << 16;
    else
        return false;
    // Shift counts are taken modulo 32, as the controller's settings allow
    // a first bit up to 31 only.
    uint32_t mask = bitCount >= 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1u;
    // With code 820999, a first bit of 8 and 16 bits, the mask 0xFFFF moves to bits 8 to 23 and
    // the result is 820999 / 256 = 3207. A window that runs past bit 31 loses its upper part. A
    // count of 32 has its own case above, since shifting a 32-bit value by 32 is undefined.
    unsigned shift = firstBit & 31u;
    cardNumber = (code & (mask << shift)) >> shift;
    return true;
}

TfrmOverprint::TfrmOverprint(TComponent* AOwner, TFileData* data)
    : TForm(AOwner)
    , FData(data ? data : FileData)
{
    SetName("frmOverprint");
    // Controls and handlers are in place before FinishCreate, because FormCreate writes into
    // edPart1 and cbFormat.
    CreateControls();
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    FinishCreate();
}

void TfrmOverprint::CreateControls()
{
    SetCaption(DefCaption);
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 313, 89);

    auto label = [this](const char* name, const char* caption, int left, int top) {
        auto* l = MakeControl<TLabel>(this, this, name, left, top, 10, 13);
        l->SetCaption(caption);
        return l;
    };
    auto edit = [this](const char* name, int left, int width) {
        auto* e = MakeControl<TEdit>(this, this, name, left, 8, width, 21);
        e->SetText("");
        return e;
    };
    auto button = [this](const char* name, const char* caption, int left, int width) {
        auto* b = MakeControl<TButton>(this, this, name, left, 32, width, 23);
        b->SetCaption(caption);
        return b;
    };
    Label2 = label("Label2", "Надпечатка:", 8, 12);
    edPart1 = edit("edPart1", 88, 65);
    Label1 = label("Label1", ",", 158, 12);
    Label1->GetFont().SetStyle(fsBold);
    edPart2 = edit("edPart2", 168, 137);
    butFormat = button("butFormat", "Дополнительно >", 8, 121);
    butFormat->OnClick = [this](TObject* s) { butFormatClick(s); };
    butOk = button("butOk", "OK", 150, 75);
    butOk->SetDefault(true);
    butOk->OnClick = [this](TObject* s) { butOkClick(s); };
    butCancel = button("butCancel", "Отмена", 230, 75);
    butCancel->SetCancel(true);
    butCancel->SetModalResult(mrCancel);

    Bevel1 = MakeControl<TBevel>(this, this, "Bevel1");
    Bevel1->SetShape(bsTopLine);
    Bevel1->SetBounds(0, BevelTop, 313, 2);
    Label3 = label("Label3", "Формат:", 8, 68);
    cbFormat = MakeControl<TComboBox>(this, this, "cbFormat");
    cbFormat->SetStyle(csDropDownList);
    cbFormat->SetBounds(104, 64, 201, 21);
    // The order of the items must follow TOverprintFormat: the index is stored as the format and
    // passed to PrintedCardNumber as it stands.
    cbFormat->GetItems().Add("Weigand-26 (8:16)");
    cbFormat->GetItems().Add("Weigand-34 (16:16)");

    frmTranslate = new TFormTranslate(this);
    frmTranslate->SetName("frmTranslate");
    // Each caller gives the dialog its language before showing it; Russian
    // is built in, so its file may be missing.
    frmTranslate->SetLangTerm("en");
    frmTranslate->SetDefaultLanguageTerm("ru");
    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
}

void TfrmOverprint::FormCreate(TObject*)
{
    std::string facility;
    int format = ofWiegand26;
    try {
        TRegistryStore::TReadBatch reading;
        TRegistryIniFile settings(AppRegKey);
        facility = settings.ReadString(SettingsSection, FacilityValue, "");
        format = settings.ReadInteger(SettingsSection, FormatValue, ofWiegand26);
    } catch (const std::exception&) {
        // Nothing is lost: the store is read as far as it can be, what fails
        // keeps its default, and the user sees the values before using them.
    }
    edPart1->SetText(facility);
    // A stored format that is none of the list (a damaged setting) is the
    // first one, so that OK still gives a number.
    if (format < 0 || format >= cbFormat->GetItems().GetCount())
        format = ofWiegand26;
    cbFormat->SetItemIndex(format);
}

void TfrmOverprint::FormShow(TObject*)
{
    // The order matters: ShowFormatRow takes its button text from the translator, and the full
    // height must be measured before the row is hidden.
    frmTranslate->Translate();
    FFullHeight = GetClientHeight();
    ShowFormatRow(false);
    edPart1->SetFocus();
}

void TfrmOverprint::ShowFormatRow(bool shown)
{
    std::string more = frmTranslate->GetText(3, DefMore);
    if (shown) {
        SetClientHeight(FFullHeight);
        butFormat->SetCaption("< " + more);
    } else {
        SetClientHeight(Bevel1->GetTop());
        butFormat->SetCaption(more + " >");
    }
    // A disabled list cannot take the focus, so Tab does not lead into the hidden row.
    cbFormat->SetEnabled(shown);
}

// The height itself is the state: a client area lower than FFullHeight is collapsed, and the click
// opens it.
void TfrmOverprint::butFormatClick(TObject*) { ShowFormatRow(GetClientHeight() < FFullHeight); }

bool TfrmOverprint::ReadPart(TEdit& edit, bool emptyIsZero, uint32_t& value)
{
    if (emptyIsZero && edit.GetText().empty()) {
        value = 0;
        return true;
    }
    int64_t number = 0;
    const char* problem = nullptr;
    // The range includes negative numbers so that they get their own message below; after that
    // check the value fits uint32_t unchanged.
    if (ReadIntegerText(edit.GetText(), INT32_MIN, INT32_MAX, number) != TIntegerText::Ok)
        problem = MsgNotNumber;
    else if (number < 0)
        problem = MsgNegative;
    if (problem) {
        MessageBox(problem, GetCaption(), MB_OK | MB_ICONERROR);
        edit.SetFocus();
        return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

void TfrmOverprint::butOkClick(TObject*)
{
    uint32_t facility = 0;
    uint32_t number = 0;
    // The second box is not read when the first fails, so one click shows one message. Returning
    // without a modal result keeps the dialog open.
    if (!ReadPart(*edPart1, true, facility) || !ReadPart(*edPart2, false, number))
        return;
    const TControllerItem* settings = FData ? FData->FController.get() : nullptr;
    // Without controller settings the window is the low 16 bits, so the facility code drops out:
    // 12 and 34567 give 34567.
    unsigned firstBit = settings ? settings->FCN1 : 0;
    unsigned bitCount = settings ? settings->FCN2 : 16;
    if (!PrintedCardNumber(cbFormat->GetItemIndex(), facility, number, firstBit, bitCount, FCardNumber)) {
        SetModalResult(mrCancel);
        return;
    }
    SetModalResult(mrOk);
}

void TfrmOverprint::FormClose(TObject*, TCloseAction&)
{
    try {
        TRegistryIniFile settings(AppRegKey);
        // The text is stored as typed, so an empty box comes back empty. The modal result is not
        // looked at here.
        settings.WriteString(SettingsSection, FacilityValue, edPart1->GetText());
        settings.WriteInteger(SettingsSection, FormatValue, cbFormat->GetItemIndex());
    } catch (const std::exception&) {
        // Nothing is lost: the dialog's result has already been taken; the
        // stored choices only prefill the next one, and a store that cannot
        // be written does not keep the dialog open.
    }
}

// The caption of butFormat is not set here because it depends on whether the row is shown;
// ShowFormatRow sets it, after Translate in FormShow.
void TfrmOverprint::frmTranslateTranslate(TObject*)
{
    std::string caption = frmTranslate->GetText(1, DefCaption);
    SetCaption(caption);
    Label2->SetCaption(caption + ":");
    butOk->SetCaption(frmTranslate->GetText("Global", "Ok", "Принять"));
    butCancel->SetCaption(frmTranslate->GetText("Global", "Cancel", "Отменить"));
    Label3->SetCaption(frmTranslate->GetText(2, DefFormat));
}

bool RunOverprint(const std::string& langTerm, TFileData* data, uint32_t& cardNumber)
{
    TOnDemand<TfrmOverprint> dialog(frmOverprint, nullptr, data);
    // Must come before ShowModal, as FormShow translates with the language set by then.
    dialog->frmTranslate->SetLangTerm(langTerm);
    if (dialog->ShowModal() != mrOk)
        return false;
    cardNumber = dialog->FCardNumber;
    return true;
}
