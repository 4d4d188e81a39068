#pragma once

#include "platform/gui/forms.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TMemo;
class TPageControl;
class TTabSheet;

// The e-mail export's dialog: the message and the format of the attachment
// on one page, the sender and the mail account on the other. OK keeps the
// dialog open, with the labels of the empty required fields in bold and
// ReqLB shown, until the recipient, subject, sender address, server and
// port are filled. Texts come from the engine's text store, so
// vezExportInitialize must have run.
class TvezMailExportDialog final : public TForm {
public:
    TvezMailExportDialog();
    ~TvezMailExportDialog() override;

    void FormCreate(TObject* sender);
    // The signature built from the sender's name, address and organisation.
    void SignBuildBtnClick(TObject* sender);
    void OkBClick(TObject* sender);
    // The port takes digits (and backspace) only.
    void PortEKeyPress(TObject* sender, char32_t& key);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);

    TPageControl* PageControl1 { nullptr };
    TTabSheet* ExportSheet { nullptr };
    TGroupBox* MessageGroup { nullptr };
    TLabel* AddressLB { nullptr };
    TComboBox* AddressE { nullptr };
    TLabel* SubjectLB { nullptr };
    TComboBox* SubjectE { nullptr };
    TLabel* MessageLB { nullptr };
    TMemo* MessageM { nullptr };
    TGroupBox* AttachGroup { nullptr };
    TLabel* FormatLB { nullptr };
    TComboBox* ExportsCombo { nullptr };
    TCheckBox* SettingCB { nullptr };

    TTabSheet* AccountSheet { nullptr };
    TGroupBox* MailGroup { nullptr };
    TLabel* FromNameLB { nullptr };
    TEdit* FromNameE { nullptr };
    TLabel* FromAddrLB { nullptr };
    TEdit* FromAddrE { nullptr };
    TLabel* OrgLB { nullptr };
    TEdit* OrgE { nullptr };
    TLabel* SignatureLB { nullptr };
    TMemo* SignatureM { nullptr };
    TButton* SignBuildBtn { nullptr };
    TGroupBox* AccountGroup { nullptr };
    TLabel* HostLB { nullptr };
    TEdit* HostE { nullptr };
    TLabel* PortLB { nullptr };
    TEdit* PortE { nullptr };
    TLabel* LoginLB { nullptr };
    TEdit* LoginE { nullptr };
    TLabel* PasswordLB { nullptr };
    TEdit* PasswordE { nullptr };
    TCheckBox* RememberCB { nullptr };

    TLabel* ReqLB { nullptr };
    TButton* OkB { nullptr };
    TButton* CancelB { nullptr };
};
