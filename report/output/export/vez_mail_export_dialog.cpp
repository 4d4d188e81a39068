/*
 * Builds a two-page modal dialog that collects a message, its attachment format, the sender and a
 * mail account, and refuses OK while a required field fails its check. The constructor creates and
 * places the controls, connects the handlers and then calls FinishCreate; FormCreate fills in the
 * captions. After that the code runs from events: a button composes a signature from the sender
 * fields, key handlers filter the port and open help, and OkBClick decides whether the modal
 * result stands. The entered values stay in the public controls, where the code that shows the
 * dialog can read them.
 */
#include "report/output/export/vez_mail_export_dialog.h"

#include "platform/core/string_list.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/memo.h"
#include "platform/gui/page_control.h"
#include "platform/gui/std_controls.h"
#include "platform/ini/ini_document.h"
#include "report/core/text/engine_resources.h"

namespace {

// The layout, in pixels of the form's client area.
constexpr int MailFormWidth = 420;
constexpr int MailMargin = 8;
constexpr int PagesHeight = 352;
// The page control is 420 - 16 = 404 wide; a margin on both sides of the group and 4 spare pixels
// leave 384.
constexpr int MailGroupWidth = MailFormWidth - 4 * MailMargin - 4;
constexpr int MailIndent = 12;
constexpr int MailLabelWidth = 84;
constexpr int FieldLeft = MailIndent + MailLabelWidth;
// With a group of 384 the field starts at 96 and is 384 - 96 - 12 = 276 wide, so it ends one
// indent before the group's right edge.
constexpr int FieldWidth = MailGroupWidth - FieldLeft - MailIndent;
constexpr int MailRowHeight = 28;
constexpr int MailFirstRow = 20;
constexpr int MailButtonWidth = 75;
constexpr int MailButtonHeight = 25;

// The highest port a TCP connection can name.
constexpr int MaxPort = 65535;

// Digits alone may still make no port: too many of them, or zero.
bool ValidPort(const std::string& text)
{
    int port = 0;
    // The range is looked at only after the text was read as a number: "65535" passes, "0" and
    // "65536" do not.
    return TryReadIntText(text, port) && port > 0 && port <= MaxPort;
}

// The label sits 4 pixels below the top of the row's field, so that its text lines up with the
// text in the field: row 1 puts the field at 20 + 28 = 48 and the label at 52.
TLabel* RowLabel(TForm* form, TWinControl* group, const std::string& name, int row, int left = MailIndent)
{
    auto* label = MakeControl<TLabel>(form, group, name, left, MailFirstRow + row * MailRowHeight + 4, MailLabelWidth - 4, 13);
    // The captions arrive later, in FormCreate; a label that sized itself to them could run into
    // its field.
    label->SetAutoSize(false);
    return label;
}

// T is the control class to create. Fields are 21 high in rows of 28, which leaves 7 pixels
// between them.
template<typename T>
T* RowField(TForm* form, TWinControl* group, const std::string& name, int row, int left = FieldLeft,
    int width = FieldWidth)
{
    return MakeControl<T>(form, group, name, left, MailFirstRow + row * MailRowHeight, width, 21);
}

}

TvezMailExportDialog::TvezMailExportDialog()
    : TForm(nullptr)
{
    SetName("vezMailExportDialog");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    // The form sees keys before the focused control does, so FormKeyDown gets F1 whichever field
    // is being edited.
    SetKeyPreview(true);
    GetFont().SetName("Tahoma");
    GetFont().SetHeight(-11);

    PageControl1 = MakeControl<TPageControl>(this, this, "PageControl1", MailMargin, MailMargin, MailFormWidth - 2 * MailMargin,
        PagesHeight);
    ExportSheet = new TTabSheet(this);
    ExportSheet->SetName("ExportSheet");
    ExportSheet->SetPageControl(PageControl1);
    AccountSheet = new TTabSheet(this);
    AccountSheet->SetName("AccountSheet");
    AccountSheet->SetPageControl(PageControl1);

    // The message and the attachment.
    MessageGroup = MakeControl<TGroupBox>(this, ExportSheet, "MessageGroup", MailMargin, MailMargin, MailGroupWidth, 212);
    AddressLB = RowLabel(this, MessageGroup, "AddressLB", 0);
    AddressE = RowField<TComboBox>(this, MessageGroup, "AddressE", 0);
    SubjectLB = RowLabel(this, MessageGroup, "SubjectLB", 1);
    SubjectE = RowField<TComboBox>(this, MessageGroup, "SubjectE", 1);
    MessageLB = RowLabel(this, MessageGroup, "MessageLB", 2);
    // The memo takes the rest of the group: 212 - 20 - 56 - 12 = 124 pixels. The 212 here must
    // match the group's height above.
    MessageM = MakeControl<TMemo>(this, MessageGroup, "MessageM", FieldLeft, MailFirstRow + 2 * MailRowHeight, FieldWidth,
        212 - MailFirstRow - 2 * MailRowHeight - MailIndent);
    // The top is the message group's end plus a margin, 8 + 212 + 8 = 228; a change of that
    // group's height has to move this one too.
    AttachGroup = MakeControl<TGroupBox>(this, ExportSheet, "AttachGroup", MailMargin, 228, MailGroupWidth, 84);
    FormatLB = RowLabel(this, AttachGroup, "FormatLB", 0);
    ExportsCombo = RowField<TComboBox>(this, AttachGroup, "ExportsCombo", 0);
    // The format can only be picked from the list, whereas the recipient and subject combo boxes
    // also take typed text.
    ExportsCombo->SetStyle(csDropDownList);
    SettingCB = MakeControl<TCheckBox>(this, AttachGroup, "SettingCB", MailIndent, MailFirstRow + MailRowHeight + 2,
        MailGroupWidth - 2 * MailIndent, 17);

    // The sender and the account.
    MailGroup = MakeControl<TGroupBox>(this, AccountSheet, "MailGroup", MailMargin, MailMargin, MailGroupWidth, 196);
    FromNameLB = RowLabel(this, MailGroup, "FromNameLB", 0);
    FromNameE = RowField<TEdit>(this, MailGroup, "FromNameE", 0);
    FromAddrLB = RowLabel(this, MailGroup, "FromAddrLB", 1);
    FromAddrE = RowField<TEdit>(this, MailGroup, "FromAddrE", 1);
    OrgLB = RowLabel(this, MailGroup, "OrgLB", 2);
    OrgE = RowField<TEdit>(this, MailGroup, "OrgE", 2);
    SignatureLB = RowLabel(this, MailGroup, "SignatureLB", 3);
    // The memo is narrowed for the button beside it: 276 - 75 - 6 = 195, so it ends at 291 and the
    // button starts at 297.
    SignatureM = MakeControl<TMemo>(this, MailGroup, "SignatureM", FieldLeft, MailFirstRow + 3 * MailRowHeight,
        FieldWidth - MailButtonWidth - 6, 196 - MailFirstRow - 3 * MailRowHeight - MailIndent);
    SignBuildBtn = MakeControl<TButton>(this, MailGroup, "SignBuildBtn", MailGroupWidth - MailIndent - MailButtonWidth,
        MailFirstRow + 3 * MailRowHeight, MailButtonWidth, MailButtonHeight);
    AccountGroup = MakeControl<TGroupBox>(this, AccountSheet, "AccountGroup", MailMargin, 212, MailGroupWidth, 84);
    HostLB = RowLabel(this, AccountGroup, "HostLB", 0);
    // Server and port share row 0: the server field ends at 96 + 156 = 252, the port label covers
    // 260 to 310, and the port field runs from 316 to the common right edge at 372.
    HostE = RowField<TEdit>(this, AccountGroup, "HostE", 0, FieldLeft, FieldWidth - 120);
    PortLB = RowLabel(this, AccountGroup, "PortLB", 0, MailGroupWidth - MailIndent - 112);
    PortLB->SetWidth(50);
    PortE = RowField<TEdit>(this, AccountGroup, "PortE", 0, MailGroupWidth - MailIndent - 56, 56);
    LoginLB = RowLabel(this, AccountGroup, "LoginLB", 1);
    // Login and password share row 1: the login field covers 96 to 194, the password label 202 to
    // 272 and the password field 274 to 372.
    LoginE = RowField<TEdit>(this, AccountGroup, "LoginE", 1, FieldLeft, FieldWidth / 2 - 40);
    PasswordLB = RowLabel(this, AccountGroup, "PasswordLB", 1, FieldLeft + FieldWidth / 2 - 32);
    PasswordLB->SetWidth(70);
    PasswordE = RowField<TEdit>(this, AccountGroup, "PasswordE", 1, FieldLeft + FieldWidth / 2 + 40,
        FieldWidth / 2 - 40);
    PasswordE->SetPasswordChar(U'*');
    RememberCB = MakeControl<TCheckBox>(this, AccountSheet, "RememberCB", MailMargin + MailIndent, 304,
        MailGroupWidth - 2 * MailIndent, 17);

    // The button row starts at 8 + 352 + 10 = 370, which makes the form 370 + 25 + 8 = 403 high.
    int top = MailMargin + PagesHeight + 10;
    ReqLB = MakeControl<TLabel>(this, this, "ReqLB", MailMargin, top + 6, MailFormWidth - 2 * MailButtonWidth - 4 * MailMargin, 13);
    ReqLB->SetAutoSize(false);
    ReqLB->GetFont().SetColor(clRed);
    // Hidden until OkBClick finds a required field that fails.
    ReqLB->SetVisible(false);
    OkB = MakeControl<TButton>(this, this, "OkB", MailFormWidth - MailMargin - 2 * MailButtonWidth - 8, top, MailButtonWidth,
        MailButtonHeight);
    OkB->SetDefault(true);
    // OK asks for mrOk by itself; OkBClick withdraws that result when the input is incomplete.
    OkB->SetModalResult(mrOk);
    CancelB = MakeControl<TButton>(this, this, "CancelB", MailFormWidth - MailMargin - MailButtonWidth, top, MailButtonWidth,
        MailButtonHeight);
    CancelB->SetCancel(true);
    CancelB->SetModalResult(mrCancel);
    SetBounds(0, 0, MailFormWidth, top + MailButtonHeight + MailMargin);

    SignBuildBtn->OnClick = [this](TObject* sender) { SignBuildBtnClick(sender); };
    OkB->OnClick = [this](TObject* sender) { OkBClick(sender); };
    PortE->OnKeyPress = [this](TObject* sender, char32_t& key) { PortEKeyPress(sender, key); };
    // The captions are set nowhere but in FormCreate, which is connected through OnCreate, so this
    // assignment has to come before FinishCreate.
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
    FinishCreate();
}

TvezMailExportDialog::~TvezMailExportDialog() = default;

// The texts are read once, so a dialog that is already built keeps its captions if the text store
// changes later.
void TvezMailExportDialog::FormCreate(TObject* sender)
{
    (void)sender;
    SetCaption(vezText("8900"));
    ExportSheet->SetCaption(vezText("8901"));
    AccountSheet->SetCaption(vezText("8902"));
    AccountGroup->SetCaption(vezText("8903"));
    AddressLB->SetCaption(vezText("8904"));
    AttachGroup->SetCaption(vezText("8905"));
    FormatLB->SetCaption(vezText("8906"));
    FromAddrLB->SetCaption(vezText("8907"));
    FromNameLB->SetCaption(vezText("8908"));
    HostLB->SetCaption(vezText("8909"));
    LoginLB->SetCaption(vezText("8910"));
    MailGroup->SetCaption(vezText("8911"));
    MessageGroup->SetCaption(vezText("8912"));
    MessageLB->SetCaption(vezText("8913"));
    OrgLB->SetCaption(vezText("8914"));
    PasswordLB->SetCaption(vezText("8915"));
    PortLB->SetCaption(vezText("8916"));
    RememberCB->SetCaption(vezText("8917"));
    ReqLB->SetCaption(vezText("8918"));
    SettingCB->SetCaption(vezText("8919"));
    SignatureLB->SetCaption(vezText("8920"));
    SignBuildBtn->SetCaption(vezText("8921"));
    SubjectLB->SetCaption(vezText("8922"));
    OkB->SetCaption(vezGet(1));
    CancelB->SetCaption(vezGet(2));
}

// The result replaces whatever the signature memo held, including text typed by hand. Empty sender
// fields add no line: a name and an organisation without an address give four lines, the two fixed
// ones and one for each filled field.
void TvezMailExportDialog::SignBuildBtnClick(TObject* sender)
{
    (void)sender;
    TStringList lines;
    lines.Add("--");
    lines.Add(vezText("8923") + ",");
    if (!FromNameE->GetText().empty())
        lines.Add("  " + FromNameE->GetText());
    if (!FromAddrE->GetText().empty())
        lines.Add("  mailto: " + FromAddrE->GetText());
    if (!OrgE->GetText().empty())
        lines.Add("  " + OrgE->GetText());
    SignatureM->SetLines(lines);
}

void TvezMailExportDialog::OkBClick(TObject* sender)
{
    (void)sender;
    // Ties a required field to the label to be marked and to the page that must be shown for the
    // user to see it.
    struct TRequired {
        TControl* Field;
        TLabel* Label;
        TTabSheet* Page;
    };
    // The order matters: each failing entry activates its page, so the last one decides. With the
    // recipient and the server both empty, both labels turn bold and the account page is left in
    // front.
    const TRequired required[] = { { AddressE, AddressLB, ExportSheet }, { SubjectE, SubjectLB, ExportSheet },
        { FromAddrE, FromAddrLB, AccountSheet }, { HostE, HostLB, AccountSheet }, { PortE, PortLB, AccountSheet } };
    // Marks from an earlier press of OK are removed first; otherwise a field filled in since then
    // would keep its bold label.
    for (TLabel* label : { AddressLB, SubjectLB, MessageLB, FormatLB, FromNameLB, FromAddrLB, OrgLB, SignatureLB,
             HostLB, PortLB, LoginLB, PasswordLB })
        label->GetFont().SetStyle(0);
    bool missing = false;
    for (const TRequired& r : required) {
        // A field passes when its text is not empty, so a single space counts as filled. The port
        // must also be a valid number: "70000" is marked just like an empty port.
        if (!r.Field->GetText().empty() && (r.Field != PortE || ValidPort(PortE->GetText())))
            continue;
        PageControl1->SetActivePage(r.Page);
        r.Label->GetFont().SetStyle(fsBold);
        missing = true;
    }
    // This also hides the notice again once the fields pass.
    ReqLB->SetVisible(missing);
    // Without the reset to mrNone the button's mrOk would stand and close the dialog.
    if (missing)
        SetModalResult(mrNone);
}

// Setting key to 0 discards the character; 8 is backspace. This filters keystrokes only, so
// OkBClick still checks the complete text.
void TvezMailExportDialog::PortEKeyPress(TObject* sender, char32_t& key)
{
    (void)sender;
    if (key != 8 && !(key >= U'0' && key <= U'9'))
        key = 0;
}

void TvezMailExportDialog::FormKeyDown(TObject* sender, WORD& key, TShiftState shift)
{
    (void)sender;
    (void)shift;
    // The key is not cleared after the help call, so it stays available to later handling.
    if (key == VK_F1)
        vezResources().Help(this);
}
