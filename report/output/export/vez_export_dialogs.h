#pragma once

#include "platform/gui/forms.h"

#include <functional>
#include <string>

class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TRadioButton;
class TSaveDialog;
class TvezCustomExportFilter;

// The option dialogs of the table-style export filters. Each filter's
// ShowModal hands its own options to its dialog's Execute, which shows the
// dialog through the dialog service and, on OK, gives the options, the page
// range and the output file back to the filter. All six share one layout: a
// page-range group, a group of the filter's options, a box that opens the
// result after the export, OK and Cancel, and the save dialog that asks for
// the file.

// How the RTF export writes page header and footer objects: as ordinary
// rows, as the document's header and footer, or not at all.
enum TvezHeaderFooterMode { hfText, hfPrint, hfNone };

// The options each dialog shows and takes back, as the filters hold them
// when made. A filter's own properties travel in these; the properties of
// every filter (page range, file name, page headers and footers only on
// the first and last page) are read and written on the filter itself.
struct TvezCSVExportOptions {
    bool OEMCodepage { false };
    std::string Separator { ";" };
    bool OpenAfterExport { false };
};

struct TvezSimpleTextExportOptions {
    bool PageBreaks { true };
    bool Frames { false };
    bool EmptyLines { false };
    bool OEMCodepage { false };
    bool OpenAfterExport { false };
};

struct TvezRTFExportOptions {
    bool ExportPictures { true };
    bool ExportPageBreaks { true };
    bool Wysiwyg { true };
    bool OpenAfterExport { false };
    TvezHeaderFooterMode HeaderFooterMode { hfText };
};

struct TvezXLSExportOptions {
    bool EmptyLines { true };
    bool ExportPictures { true };
    bool MergeCells { true };
    bool Wysiwyg { true };
    bool OpenExcelAfterExport { false };
    bool AsText { false };
    bool Background { true };
    bool FastExport { true };
    bool PageBreaks { true };
};

struct TvezHTMLExportOptions {
    bool ExportPictures { true };
    bool UseJpeg { true };
    bool UseGif { false };
    bool ExportStyles { true };
    bool PicsInSameFolder { false };
    bool OpenAfterExport { false };
    bool FixedWidth { true };
    bool Navigator { false };
    bool Multipage { false };
    bool Background { false };
};

struct TvezXMLExportOptions {
    bool EmptyLines { true };
    bool ExportPageBreaks { true };
    bool Wysiwyg { true };
    bool Background { true };
    bool OpenExcelAfterExport { false };
};

// What the six dialogs have in common. Texts come from the engine's text
// store, so vezExportInitialize must have run.
class TvezExportDialog : public TForm {
public:
    ~TvezExportDialog() override;

    // Sets the texts of the common controls and then the dialog's own.
    void FormCreate(TObject* sender);
    // Editing the page list chooses it.
    void PageNumbersEChange(TObject* sender);
    // The page list takes digits, "," and "-" (and backspace); any other
    // key is dropped.
    void PageNumbersEKeyPress(TObject* sender, char32_t& key);
    // F1 opens the engine's help at this dialog's topic.
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);

    // The box that opens the result when the export is done (OpenCB,
    // OpenExcelCB or OpenAfterCB, after the dialog); null without one.
    TCheckBox* GetOpenBox() const { return FOpenBox; }

    TButton* OkB { nullptr };
    TButton* CancelB { nullptr };
    TGroupBox* GroupPageRange { nullptr };
    TRadioButton* AllRB { nullptr };
    TRadioButton* CurPageRB { nullptr };
    TRadioButton* PageNumbersRB { nullptr };
    TEdit* PageNumbersE { nullptr };
    TLabel* DescrL { nullptr };
    TGroupBox* GroupQuality { nullptr };
    TSaveDialog* SaveDialog1 { nullptr };

protected:
    explicit TvezExportDialog(const std::string& name);

    // The next row of the options group: a check box; a label with an edit
    // or a drop-down list beside it.
    TCheckBox* AddCheckBox(const std::string& name);
    TLabel* AddLabel(const std::string& name);
    TEdit* AddEditBeside(const std::string& name);
    TComboBox* AddListBeside(const std::string& name);
    // Makes the open box below the options group, the buttons below it and
    // sizes the form around them all; gives the open box. Every dialog's
    // constructor ends with it and FinishCreate, which sets the texts. An
    // empty name makes a dialog without an open box.
    TCheckBox* FinishLayout(const std::string& openBoxName);

    // The caption, the texts of the own controls and the save dialog's
    // filter and default extension, by their keys.
    virtual void SetOwnTexts() = 0;
    // Sets the save dialog's filter and default extension from two keys.
    void SetSaveDialogTexts(const char* filterKey, const char* extensionKey);

    // The run every dialog shares, its own controls set by load and read
    // back by store: the open box hidden and openAfterExport switched off
    // for a filter working for another one; the file name offered; the
    // page range shown; on OK the range, the options and the file chosen
    // in the save dialog taken over, cancelling that dialog cancelling the
    // export with the options already taken. A filter working for another
    // one keeps the file name that one gave it and shows no save dialog.
    int Run(TvezCustomExportFilter& filter, bool& openAfterExport, const std::function<void()>& load,
        const std::function<void()>& store);

private:
    TCheckBox* FOpenBox { nullptr };
    // Top of the next row of the options group.
    int FNextRow;
    // The label of the row being filled, whose control goes beside it.
    int FRowTop { 0 };
};

class TvezCSVExportDialog final : public TvezExportDialog {
public:
    TvezCSVExportDialog();
    // The filter's options dialog: mrOk with the options, the range and the
    // file taken over, mrCancel when either dialog was cancelled. A filter
    // writing into a stream shows none and answers mrOk.
    static int Execute(TvezCustomExportFilter& filter, TvezCSVExportOptions& options);

    TCheckBox* OEMCB { nullptr };
    TLabel* SeparatorLB { nullptr };
    TEdit* SeparatorE { nullptr };
    TCheckBox* OpenCB { nullptr };

protected:
    void SetOwnTexts() override;
};

class TvezSimpleTextExportDialog final : public TvezExportDialog {
public:
    TvezSimpleTextExportDialog();
    static int Execute(TvezCustomExportFilter& filter, TvezSimpleTextExportOptions& options);

    TCheckBox* PageBreaksCB { nullptr };
    TCheckBox* FramesCB { nullptr };
    TCheckBox* EmptyLinesCB { nullptr };
    TCheckBox* OEMCB { nullptr };
    TCheckBox* OpenCB { nullptr };

protected:
    void SetOwnTexts() override;
};

class TvezRTFExportDialog final : public TvezExportDialog {
public:
    TvezRTFExportDialog();
    // Choosing the document's own header and footer also puts the page
    // headers and footers on the first and last page only.
    static int Execute(TvezCustomExportFilter& filter, TvezRTFExportOptions& options);

    TCheckBox* ContinuousCB { nullptr };
    TCheckBox* PicturesCB { nullptr };
    TCheckBox* PageBreaksCB { nullptr };
    TCheckBox* WCB { nullptr };
    TLabel* HeadFootL { nullptr };
    TComboBox* PColontitulCB { nullptr };
    TCheckBox* OpenCB { nullptr };

protected:
    void SetOwnTexts() override;
};

class TvezXLSExportDialog final : public TvezExportDialog {
public:
    TvezXLSExportDialog();
    // Shown also for a filter writing into a stream. Continuous means no
    // empty rows and page headers and footers on the first and last page
    // only.
    static int Execute(TvezCustomExportFilter& filter, TvezXLSExportOptions& options);

    TCheckBox* ContinuousCB { nullptr };
    TCheckBox* PicturesCB { nullptr };
    TCheckBox* MergeCB { nullptr };
    TCheckBox* PageBreaksCB { nullptr };
    TCheckBox* FastExpCB { nullptr };
    TCheckBox* WCB { nullptr };
    TCheckBox* AsTextCB { nullptr };
    TCheckBox* BackgrCB { nullptr };
    TCheckBox* OpenExcelCB { nullptr };

protected:
    void SetOwnTexts() override;
};

class TvezHTMLExportDialog final : public TvezExportDialog {
public:
    TvezHTMLExportDialog();
    // For a filter working for another one the result is one file without
    // pictures, navigator or background, and those choices are disabled.
    static int Execute(TvezCustomExportFilter& filter, TvezHTMLExportOptions& options);

    TCheckBox* StylesCB { nullptr };
    TLabel* PicturesL { nullptr };
    TComboBox* PFormatCB { nullptr };
    TCheckBox* PicsSameCB { nullptr };
    TCheckBox* FixWidthCB { nullptr };
    TCheckBox* NavigatorCB { nullptr };
    TCheckBox* MultipageCB { nullptr };
    TCheckBox* BackgrCB { nullptr };
    TCheckBox* OpenAfterCB { nullptr };

protected:
    void SetOwnTexts() override;
};

class TvezXMLExportDialog final : public TvezExportDialog {
public:
    TvezXMLExportDialog();
    // Continuous as in the Excel dialog; page breaks only when not
    // continuous.
    static int Execute(TvezCustomExportFilter& filter, TvezXMLExportOptions& options);

    TCheckBox* WCB { nullptr };
    TCheckBox* ContinuousCB { nullptr };
    TCheckBox* PageBreaksCB { nullptr };
    TCheckBox* BackgrCB { nullptr };
    TCheckBox* OpenExcelCB { nullptr };

protected:
    void SetOwnTexts() override;
};
