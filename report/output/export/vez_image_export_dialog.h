#pragma once

#include "report/output/export/vez_export_dialogs.h"

class TvezCustomExportFilter;
class TvezCustomImageExport;

// The options dialog of the picture exports: the page range with the choice
// of one file per page, the JPEG quality (for the JPEG export only), the
// resolution, cropping and black and white (not for GIF, whose palette
// holds the colours anyway).
class TvezIMGExportDialog final : public TvezExportDialog {
public:
    TvezIMGExportDialog();

    // The save dialog offers the filter's file type and extension.
    void SetFilter(TvezCustomExportFilter& filter);
    // OK is refused with a message while the quality is not a whole number
    // or the resolution not one from 1 to 1200 dpi.
    void FormCloseQuery(TObject* sender, bool& canClose);

    // mrOk with the options, the range and the file taken over, mrCancel
    // when either dialog was cancelled; mrOk at once for a filter writing
    // into a stream. A filter working for another one keeps its file name
    // and makes one picture, so SeparateCB is hidden for it.
    static int Execute(TvezCustomImageExport& filter);

    // The names the form gives its own controls.
    TButton* OK { nullptr };
    TButton* Cancel { nullptr };
    TCheckBox* SeparateCB { nullptr };
    TGroupBox* GroupBox1 { nullptr };
    TLabel* Label2 { nullptr };
    TEdit* Quality { nullptr };
    TLabel* Label1 { nullptr };
    TEdit* Resolution { nullptr };
    TCheckBox* CropPage { nullptr };
    TCheckBox* Mono { nullptr };

protected:
    void SetOwnTexts() override;

private:
    // The number typed into edit, or a message naming what is wrong.
    bool ReadNumber(TEdit* edit, int lo, int hi, const std::string& what, int& value);
};
