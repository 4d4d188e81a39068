#pragma once

#include "app/events_filter.h"
#include "platform/gdi/graphics.h"
#include "platform/gui/gui.h"

#include <string>
#include <vector>

class TCheckBox;
class TDataSource;
class TvezCSVExport;
class TvezCustomExportFilter;
class TvezDBDataset;
class TvezHTMLExport;
class TvezMailExport;
class TvezPDFExport;
class TvezReport;
class TvezRTFExport;
class TvezSimpleTextExport;
class TvezXLSExport;
class TvezXMLExport;
class TComboEdit;
class TDataSet;
class TDateTimePicker;
class TEdit;
class TField;
class TFileData;
class TFormTranslate;
class TGradPanel;
class TKitCheckListBox;
class TKitDBGrid;
class TKitSpeedButton;
class TPageControl;
class TTabSheet;
class TTextListBox;

// The small modal list a card holder's name is picked from.
class TfrmUserSelect final : public TForm {
public:
    explicit TfrmUserSelect(TComponent* AOwner);

    void lbUsersClick(TObject* Sender);

    TTextListBox* lbUsers {};
    TButton* bOk {};
    TButton* bCancel {};
    TFormTranslate* frmTranslate {};

    // The picked name; empty until one is picked.
    std::string FSelectedUser;
};

// The downloaded event log in a data grid, filtered by date range, event
// kinds, card holder, card number and device type. The filter is the events
// table's own, so no row is copied; the viewer turns it off again when it
// closes, so that the table never stays filtered behind the user's back.
class TfrmEvents final : public TForm {
public:
    // data null: the program's configuration (FileData).
    explicit TfrmEvents(TComponent* AOwner, TFileData* data = nullptr);
    ~TfrmEvents() override;

    void FormShow(TObject* Sender);
    void bExecuteClick(TObject* Sender);
    // Prepares the events report over the rows the filter shows and opens
    // its preview.
    void bPrintClick(TObject* Sender);
    void ceUserButtonClick(TObject* Sender);
    void bClearUserClick(TObject* Sender);
    void cbDateSearchTypeChange(TObject* Sender);
    void cbDateTimeClick(TObject* Sender);
    void KitDBGridGetCellParams(TObject* Sender, TField* Field, TFont& AFont, TColor& Background, bool Highlight);
    void frmTranslateTranslate(TObject* Sender);

    // What the controls say now, as the filter takes it.
    TEventsFilterChoice Choice() const;

    TGradPanel* GradPanel1 {};
    TKitDBGrid* KitDBGrid {};
    TPageControl* pcTabs {};
    TTabSheet* TabSheet1 {};
    TTabSheet* TabSheet2 {};
    TTabSheet* TabSheet3 {};
    TLabel* lSearchType {};
    TComboBox* cbDateSearchType {};
    TCheckBox* cbDateFrom {};
    TCheckBox* cbTimeFrom {};
    TCheckBox* cbDateTo {};
    TCheckBox* cbTimeTo {};
    TDateTimePicker* dtpDateFrom {};
    TDateTimePicker* dtpTimeFrom {};
    TDateTimePicker* dtpDateTo {};
    TDateTimePicker* dtpTimeTo {};
    TKitCheckListBox* cbEvents {};
    TLabel* lUser {};
    TComboEdit* ceUser {};
    TKitSpeedButton* bClearUser {};
    TLabel* lCardNum {};
    TEdit* edCardNum {};
    TLabel* lObjType {};
    TComboBox* cbObjType {};
    TKitSpeedButton* bExecute {};
    TKitSpeedButton* bPrint {};
    TFormTranslate* frmTranslate {};

    // The events report, its data set over the events table and the export
    // filters its preview offers, each listed with the engine while it lives.
    TDataSource* DataSource {};
    TvezDBDataset* vezDBDataset {};
    TvezReport* vezReport {};
    TvezPDFExport* vezPDFExport1 {};
    TvezHTMLExport* vezHTMLExport1 {};
    TvezXLSExport* vezXLSExport1 {};
    TvezXMLExport* vezXMLExport1 {};
    TvezRTFExport* vezRTFExport1 {};
    TvezSimpleTextExport* vezSimpleTextExport1 {};
    TvezCSVExport* vezCSVExport1 {};
    TvezMailExport* vezMailExport1 {};

    // The codes the items of cbEvents stand for, in list order.
    std::vector<int> FEventCodes;

private:
    void CreateControls();
    void CreateReport();
    void TranslateReport();
    void FillUserList();
    void ResetFilter();

    TFileData* FData { nullptr };
    TDataSet* FEvents { nullptr };
};

// The viewer and its picker while they are shown, null otherwise.
// The report engine, which only the viewer's report needs: started by the
// first viewer made, so that a run that never shows events never starts
// it, and ended by EndReportEngine after the last viewer is gone (at the
// program's end). Either may be called again; each does its work once.
void StartReportEngine();
void EndReportEngine();

extern TfrmEvents* frmEvents;
extern TfrmUserSelect* frmUserSelect;
