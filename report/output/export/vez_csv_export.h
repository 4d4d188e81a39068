#pragma once

#include "report/core/model/vez_plugins.h"
#include "report/output/export/vez_export_output.h"

#include <memory>
#include <string>

class TvezIEMatrix;

// Writes a prepared report as separated text: each page is laid out on a
// grid, every grid row becomes one line and every object one quoted field
// followed by the separator. A quote inside a field is doubled, so a text
// holding quotes, separators or line breaks reads back as one field.
class TvezCSVExport final : public TvezCustomExportFilter {
public:
    explicit TvezCSVExport(TComponent* AOwner);
    // Never listed among the registered filters.
    TvezCSVExport();
    ~TvezCSVExport() override;

    std::string GetDescription() const override;
    // The options dialog; OK when a stream is set.
    int ShowModal() override;
    // False without a file name or a stream, and when the file cannot be
    // created: that is reported as the report's NewSilentMode says.
    bool Start() override;
    void StartPage(TvezReportPage* page, int index) override;
    void ExportObject(TvezComponent* object) override;
    void FinishPage(TvezReportPage* page, int index) override;
    void Finish() override;

    // Written after every field, whole.
    const std::string& GetSeparator() const { return FSeparator; }
    void SetSeparator(std::string value) { FSeparator = std::move(value); }
    // Fields in the OEM code page (866) instead of Windows-1251.
    bool GetOEMCodepage() const { return FOEMCodepage; }
    void SetOEMCodepage(bool value) { FOEMCodepage = value; }
    bool GetOpenAfterExport() const { return FOpenAfterExport; }
    void SetOpenAfterExport(bool value) { FOpenAfterExport = value; }

private:
    void Init();
    void ExportPage();
    void Write(const std::string& bytes);

    std::string FSeparator { ";" };
    bool FOEMCodepage { false };
    bool FOpenAfterExport { false };
    std::unique_ptr<TvezIEMatrix> FMatrix;
    TvezExportOutput FOutput;
    TvezReportPage* FPage { nullptr };
};
