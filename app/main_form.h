#pragma once

#include "forms/base_edit_form.h"
#include "platform/core/local_text.h"
#include "platform/gui/gui.h"

#include <array>
#include <string>

class TFormTranslate;
class TKitSpeedButton;

// The program's only top-level window. It holds the current configuration's
// file name and modified flag, docks one editor page at a time and carries
// every command as an action: the file commands over FileData, the
// exchanges, card enrolment, the settings and language dialogs, the set-up
// wizard and the About box.
class TMainForm final : public TForm {
public:
    explicit TMainForm(TComponent* AOwner);

    // The persistent editor page of kind, entered by the start-up code once
    // it has created it; null before that and for ekNone.
    void SetEditorPage(TEditorKind kind, TBaseEditForm* page);
    TBaseEditForm* GetEditorPage(TEditorKind kind) const;

    const std::string& GetFileName() const { return FFileName; }
    bool GetModified() const { return FModified; }
    TBaseEditForm* GetActiveEditForm() const { return FActiveEditForm; }

    void SetModified(TObject* Sender);
    void HighlightPage(TEditorKind kind);
    bool CanLeaveEditForm();
    bool QuerySave();
    void RefreshEditForms();
    void panDockResize(TObject* Sender);
    // Fits the navigation buttons into the bar's height.
    void panNavResize(TObject* Sender);
    // Docks the page of kind, committing the docked one first.
    void ChoosePage(TEditorKind kind);

    void actFileNewExecute(TObject* Sender);
    void actFileOpenExecute(TObject* Sender);
    void actFileSaveExecute(TObject* Sender);
    void actFileSaveAsExecute(TObject* Sender);
    void actFileExitExecute(TObject* Sender);
    void actFileAddCardsExecute(TObject* Sender);
    // Offers to download the events first, then shows them in the viewer.
    void actFileMessagesExecute(TObject* Sender);
    void actHelpWizardExecute(TObject* Sender);
    void actOptionsConfigExecute(TObject* Sender);
    void actLangConfigExecute(TObject* Sender);
    void actHelpAboutExecute(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void frmTranslateTranslate(TObject* Sender);

    TCoolBar* CoolBar1 {};
    TToolBar* ToolBar1 {};
    TToolButton* ToolButton1 {};
    TToolButton* ToolButton2 {};
    TToolButton* ToolButton3 {};
    TToolButton* ToolButton4 {};
    TPanel* Panel2 {};
    TImage* Image1 {};
    TPanel* panNav {};
    TPanel* panDock {};
    TOpenDialog* OpenDialog1 {};
    TSaveDialog* SaveDialog1 {};
    TFormTranslate* frmTranslate {};
    TActionList* ActionList1 {};
    TPopupMenu* mnuFile {};
    TPopupMenu* mnuEdit {};
    TPopupMenu* mnuOptions {};
    TPopupMenu* mnuHelp {};

    TAction* actFileNew {};
    TAction* actFileOpen {};
    TAction* actFileSave {};
    TAction* actFileSaveAs {};
    TAction* actFileUpload {};
    TAction* actFileUploadChanged {};
    TAction* actFileDownload {};
    TAction* actFileMsg {};
    TAction* actFileMessages {};
    TAction* actFileAddCards {};
    TAction* actFileReset {};
    TAction* actFileResetWithOper {};
    TAction* actFileExit {};
    TAction* actEditCards {};
    TAction* actEditConfig {};
    TAction* actEditReaders {};
    TAction* actEditTimeZones {};
    TAction* actEditHolidays {};
    TAction* actEditLinks {};
    TAction* actEditOperators {};
    TAction* actOptionsConfig {};
    TAction* actLangConfig {};
    TAction* actHelpAbout {};

    TKitSpeedButton* butCards {};
    TKitSpeedButton* butConfig {};
    TKitSpeedButton* butReaders {};
    TKitSpeedButton* butTimeZones {};
    TKitSpeedButton* butHolidays {};
    TKitSpeedButton* butLinks {};
    TKitSpeedButton* butOperators {};

private:
    void CreateActions();
    void CreateMenus();
    void CreateControls();
    TAction* PageAction(TEditorKind kind) const;
    TKitSpeedButton* PageButton(TEditorKind kind) const;
    // Runs the exchange dialog in mode when it exists.
    void RunExchange(int mode);
    // The configuration file's dialogs take their filter from the
    // translation each time.
    std::string FileFilter();
    // Looks a message's texts up in section of the window's language.
    TTextLookup TextLookup(const std::string& section);
    bool SaveTo(const std::string& fileName);
    // Save and Save As: true only when the file was written; a cancelled
    // dialog or a page that cannot be left gives false, a failed write
    // throws.
    bool SaveFile();
    bool SaveFileAs();

    std::string FFileName;
    bool FModified { false };
    TBaseEditForm* FActiveEditForm { nullptr };
    std::array<TBaseEditForm*, EditorKindCount> FPages {};
};

extern TMainForm* MainForm;
