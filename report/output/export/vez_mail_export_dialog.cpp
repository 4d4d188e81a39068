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
constexpr int FormWidth = 420;
constexpr int Margin = 8;
constexpr int PagesHeight = 352;
constexpr int GroupWidth = FormWidth - 4 * Margin - 4;
constexpr int Indent = 12;
constexpr int LabelWidth = 84;
constexpr int FieldLeft = Indent + LabelWidth;
constexpr int FieldWidth = GroupWidth - FieldLeft - Indent;
constexpr int RowHeight = 28;
constexpr int FirstRow = 20;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;

// The highest port a TCP connection can name.
constexpr int MaxPort = 65535;

std::string Text(const char* key) { return vezResources().Get(key); }

// Digits alone may still make no port: too many of them, or zero.
bool ValidPort(const std::string& text)
{
    int port = 0;
    return TryReadIntText(text, port) && port > 0 && port <= MaxPort;
}

TLabel* RowLabel(TForm* form, TWinControl* group, const std::string& name, int row, int left = Indent)
{
    auto* label = MakeControl<TLabel>(form, group, name, left, FirstRow + row * RowHeight + 4, LabelWidth - 4, 13);
    label->SetAutoSize(false);
    return label;
}

template<typename T>
T* RowField(TForm* form, TWinControl* group, const std::string& name, int row, int left = FieldLeft,
    int width = FieldWidth)
{
    return MakeControl<T>(form, group, name, left, FirstRow + row * RowHeight, width, 21);
}

}

TvezMailExportDialog::TvezMailExportDialog()
    : TForm(nullptr)
{
    SetName("vezMailExportDialog");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetKeyPreview(true);
    GetFont().SetName("Tahoma");
    GetFont().SetHeight(-11);

    PageControl1 = MakeControl<TPageControl>(this, this, "PageControl1", Margin, Margin, FormWidth - 2 * Margin,
        PagesHeight);
    ExportSheet = new TTabSheet(this);
    ExportSheet->SetName("ExportSheet");
    ExportSheet->SetPageControl(PageControl1);
    AccountSheet = new TTabSheet(this);
    AccountSheet->SetName("AccountSheet");
    AccountSheet->SetPageControl(PageControl1);

    // The message and the attachment.
    MessageGroup = MakeControl<TGroupBox>(this, ExportSheet, "MessageGroup", Margin, Margin, GroupWidth, 212);
    AddressLB = RowLabel(this, MessageGroup, "AddressLB", 0);
    AddressE = RowField<TComboBox>(this, MessageGroup, "AddressE", 0);
    SubjectLB = RowLabel(this, MessageGroup, "SubjectLB", 1);
    SubjectE = RowField<TComboBox>(this, MessageGroup, "SubjectE", 1);
    MessageLB = RowLabel(this, MessageGroup, "MessageLB", 2);
    MessageM = MakeControl<TMemo>(this, MessageGroup, "MessageM", FieldLeft, FirstRow + 2 * RowHeight, FieldWidth,
        212 - FirstRow - 2 * RowHeight - Indent);
    AttachGroup = MakeControl<TGroupBox>(this, ExportSheet, "AttachGroup", Margin, 228, GroupWidth, 84);
    FormatLB = RowLabel(this, AttachGroup, "FormatLB", 0);
    ExportsCombo = RowField<TComboBox>(this, AttachGroup, "ExportsCombo", 0);
    ExportsCombo->SetStyle(csDropDownList);
    SettingCB = MakeControl<TCheckBox>(this, AttachGroup, "SettingCB", Indent, FirstRow + RowHeight + 2,
        GroupWidth - 2 * Indent, 17);

    // The sender and the account.
    MailGroup = MakeControl<TGroupBox>(this, AccountSheet, "MailGroup", Margin, Margin, GroupWidth, 196);
    FromNameLB = RowLabel(this, MailGroup, "FromNameLB", 0);
    FromNameE = RowField<TEdit>(this, MailGroup, "FromNameE", 0);
    FromAddrLB = RowLabel(this, MailGroup, "FromAddrLB", 1);
    FromAddrE = RowField<TEdit>(this, MailGroup, "FromAddrE", 1);
    OrgLB = RowLabel(this, MailGroup, "OrgLB", 2);
    OrgE = RowField<TEdit>(this, MailGroup, "OrgE", 2);
    SignatureLB = RowLabel(this, MailGroup, "SignatureLB", 3);
    SignatureM = MakeControl<TMemo>(this, MailGroup, "SignatureM", FieldLeft, FirstRow + 3 * RowHeight,
        FieldWidth - ButtonWidth - 6, 196 - FirstRow - 3 * RowHeight - Indent);
    SignBuildBtn = MakeControl<TButton>(this, MailGroup, "SignBuildBtn", GroupWidth - Indent - ButtonWidth,
        FirstRow + 3 * RowHeight, ButtonWidth, ButtonHeight);
    AccountGroup = MakeControl<TGroupBox>(this, AccountSheet, "AccountGroup", Margin, 212, GroupWidth, 84);
    HostLB = RowLabel(this, AccountGroup, "HostLB", 0);
    HostE = RowField<TEdit>(this, AccountGroup, "HostE", 0, FieldLeft, FieldWidth - 120);
    PortLB = RowLabel(this, AccountGroup, "PortLB", 0, GroupWidth - Indent - 112);
    PortLB->SetWidth(50);
    PortE = RowField<TEdit>(this, AccountGroup, "PortE", 0, GroupWidth - Indent - 56, 56);
    LoginLB = RowLabel(this, AccountGroup, "LoginLB", 1);
    LoginE = RowField<TEdit>(this, AccountGroup, "LoginE", 1, FieldLeft, FieldWidth / 2 - 40);
    PasswordLB = RowLabel(this, AccountGroup, "PasswordLB", 1, FieldLeft + FieldWidth / 2 - 32);
    PasswordLB->SetWidth(70);
    PasswordE = RowField<TEdit>(this, AccountGroup, "PasswordE", 1, FieldLeft + FieldWidth / 2 + 40,
        FieldWidth / 2 - 40);
    PasswordE->SetPasswordChar(U'*');
    RememberCB = MakeControl<TCheckBox>(this, AccountSheet, "RememberCB", Margin + Indent, 304,
        GroupWidth - 2 * Indent, 17);

    int top = Margin + PagesHeight + 10;
    ReqLB = MakeControl<TLabel>(this, this, "ReqLB", Margin, top + 6, FormWidth - 2 * ButtonWidth - 4 * Margin, 13);
    ReqLB->SetAutoSize(false);
    ReqLB->GetFont().SetColor(clRed);
    ReqLB->SetVisible(false);
    OkB = MakeControl<TButton>(this, this, "OkB", FormWidth - Margin - 2 * ButtonWidth - 8, top, ButtonWidth,
        ButtonHeight);
    OkB->SetDefault(true);
    OkB->SetModalResult(mrOk);
    CancelB = MakeControl<TButton>(this, this, "CancelB", FormWidth - Margin - ButtonWidth, top, ButtonWidth,
        ButtonHeight);
    CancelB->SetCancel(true);
    CancelB->SetModalResult(mrCancel);
    SetBounds(0, 0, FormWidth, top + ButtonHeight + Margin);

    SignBuildBtn->OnClick = [this](TObject* sender) { SignBuildBtnClick(sender); };
    OkB->OnClick = [this](TObject* sender) { OkBClick(sender); };
    PortE->OnKeyPress = [this](TObject* sender, char32_t& key) { PortEKeyPress(sender, key); };
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
    FinishCreate();
}

TvezMailExportDialog::~TvezMailExportDialog() = default;

void TvezMailExportDialog::FormCreate(TObject* sender)
{
    (void)sender;
    SetCaption(Text("8900"));
    ExportSheet->SetCaption(Text("8901"));
    AccountSheet->SetCaption(Text("8902"));
    AccountGroup->SetCaption(Text("8903"));
    AddressLB->SetCaption(Text("8904"));
    AttachGroup->SetCaption(Text("8905"));
    FormatLB->SetCaption(Text("8906"));
    FromAddrLB->SetCaption(Text("8907"));
    FromNameLB->SetCaption(Text("8908"));
    HostLB->SetCaption(Text("8909"));
    LoginLB->SetCaption(Text("8910"));
    MailGroup->SetCaption(Text("8911"));
    MessageGroup->SetCaption(Text("8912"));
    MessageLB->SetCaption(Text("8913"));
    OrgLB->SetCaption(Text("8914"));
    PasswordLB->SetCaption(Text("8915"));
    PortLB->SetCaption(Text("8916"));
    RememberCB->SetCaption(Text("8917"));
    ReqLB->SetCaption(Text("8918"));
    SettingCB->SetCaption(Text("8919"));
    SignatureLB->SetCaption(Text("8920"));
    SignBuildBtn->SetCaption(Text("8921"));
    SubjectLB->SetCaption(Text("8922"));
    OkB->SetCaption(vezGet(1));
    CancelB->SetCaption(vezGet(2));
}

void TvezMailExportDialog::SignBuildBtnClick(TObject* sender)
{
    (void)sender;
    TStringList lines;
    lines.Add("--");
    lines.Add(Text("8923") + ",");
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
    struct TRequired {
        TControl* Field;
        TLabel* Label;
        TTabSheet* Page;
    };
    const TRequired required[] = { { AddressE, AddressLB, ExportSheet }, { SubjectE, SubjectLB, ExportSheet },
        { FromAddrE, FromAddrLB, AccountSheet }, { HostE, HostLB, AccountSheet }, { PortE, PortLB, AccountSheet } };
    for (TLabel* label : { AddressLB, SubjectLB, MessageLB, FormatLB, FromNameLB, FromAddrLB, OrgLB, SignatureLB,
             HostLB, PortLB, LoginLB, PasswordLB })
        label->GetFont().SetStyle(0);
    bool missing = false;
    for (const TRequired& r : required) {
        if (!r.Field->GetText().empty() && (r.Field != PortE || ValidPort(PortE->GetText())))
            continue;
        PageControl1->SetActivePage(r.Page);
        r.Label->GetFont().SetStyle(fsBold);
        missing = true;
    }
    ReqLB->SetVisible(missing);
    if (missing)
        SetModalResult(mrNone);
}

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
    if (key == VK_F1)
        vezResources().Help(this);
}
