#pragma once

#include "platform/gui/forms.h"

#include <memory>

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TImage;
class TImageList;
class TLabel;
class TRadioButton;
class TvezReport;

// The print dialog: the printer with its port and properties, printing to
// a file, the pages, the copies and their collation, odd or even pages,
// the order, duplex and the print mode with the sheet the non-default
// modes print on. It edits the report's print options; Print restores them
// after the run, so what the dialog changes lasts for one run.
class TvezPrintDialog final : public TForm {
public:
    // previewPageNo: the page the preview shows (from 1), which "current
    // page" prints.
    TvezPrintDialog(TvezReport& report, int previewPageNo);
    ~TvezPrintDialog() override;

    // Shows the dialog through the dialog service. On OK (and the file
    // chosen, when printing to a file) the options are written and mrOk
    // returned; otherwise nothing changes and the printer current when the
    // dialog opened is current again.
    int Execute();
    // The duplex mode chosen (a TvezDuplexMode), 0 to keep each page's own.
    int GetDuplex() const { return FDuplex; }

    void FormCreate();
    void FormShow();
    // Takes the dialog's result: the file asked for, the options written or
    // the printer restored. Returns the final result.
    int FormHide(int result);
    void PrintersCBClick(TObject* sender);
    void PropButtonClick(TObject* sender);
    void PageNumbersEEnter(TObject* sender);
    void PageNumbersRBClick(TObject* sender);
    void CollateLClick(TObject* sender);
    void CollateCBClick(TObject* sender);
    void CopiesPBPaint();
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void PrintModeCBClick(TObject* sender);

    TGroupBox* PrinterGB { nullptr };
    TLabel* NameL { nullptr };
    TComboBox* PrintersCB { nullptr };
    TButton* PropButton { nullptr };
    TLabel* WhereL { nullptr };
    TLabel* WhereL1 { nullptr };
    TCheckBox* FileCB { nullptr };
    TGroupBox* PagesGB { nullptr };
    TRadioButton* AllRB { nullptr };
    TRadioButton* CurPageRB { nullptr };
    TRadioButton* PageNumbersRB { nullptr };
    TEdit* PageNumbersE { nullptr };
    TLabel* DescrL { nullptr };
    TGroupBox* CopiesGB { nullptr };
    TLabel* CopiesL { nullptr };
    TEdit* CopiesE { nullptr };
    TImage* CopiesPB { nullptr };
    TCheckBox* CollateCB { nullptr };
    TLabel* CollateL { nullptr };
    TGroupBox* OtherGB { nullptr };
    TLabel* PrintL { nullptr };
    TComboBox* PagesCB { nullptr };
    TLabel* OrderL { nullptr };
    TComboBox* OrderCB { nullptr };
    TLabel* DuplexL { nullptr };
    TComboBox* DuplexCB { nullptr };
    TGroupBox* PrintModeGB { nullptr };
    TComboBox* PrintModeCB { nullptr };
    TLabel* SheetL { nullptr };
    TComboBox* SheetCB { nullptr };
    TButton* OkB { nullptr };
    TButton* CancelB { nullptr };

    // The pictures of the four print modes, 64 x 32 each.
    TImageList& GetModeImages() const { return *FModeImages; }

private:
    void MakeControls();
    // Selects the entry of paper in the sheet list; false when it has none.
    bool SelectSheet(int paper);

    TvezReport& FReport;
    int FPreviewPageNo;
    // The printer current when the dialog opened.
    int FOldIndex { 0 };
    int FDuplex { 0 };
    // The sheet last chosen, kept when another printer is chosen.
    int FSheetPaper { 0 };
    std::unique_ptr<TImageList> FModeImages;
};
