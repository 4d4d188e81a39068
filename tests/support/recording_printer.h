#pragma once

#include "platform/print/print_system.h"
#include "report/core/model/vez_page.h"
#include "report/core/print/paper_table.h"
#include "report/core/print/printer.h"
#include "report/output/print/vez_print_run.h"

#include <QImage>

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// What a printing run did, one line a call, in order.
using TPrintLog = std::vector<std::string>;

inline std::string PrintLogNumber(double value)
{
    // With a point whatever the system's locale.
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    std::string s(text, ec == std::errc() ? end : text);
    if (s.empty())
        return "?";
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

// A printer that keeps a line for every call printing makes of it
// (SetPrintParams with the sheet it asked for, BeginDoc, BeginPage, EndPage,
// EndDoc, Abort) and prints nothing. It knows A3, A4 and A5, measures 10
// dots a millimetre (254 dpi) and leaves Margin mm unprintable on every
// side. Between BeginPage and EndPage its canvas draws on a small picture,
// so that real pages can be drawn on it.
class TRecordingPrinter final : public TvezCustomPrinter {
public:
    static constexpr int Dpi = 254;
    static constexpr double Margin = 5;

    TRecordingPrinter(const std::string& name, TPrintLog& log)
        : TvezCustomPrinter(name, "port of " + name)
        , Log(log)
    {
    }

    void Init() override
    {
        if (FInitialized)
            return;
        FDPI = { Dpi, Dpi };
        FPapers.push_back({ "A3", 8 });
        FPapers.push_back({ "A4", 9 });
        FPapers.push_back({ "A5", 11 });
        FBins.push_back({ "Tray 2", 2 });
        SetViewParams(9, 210, 297, poPortrait);
        FInitialized = true;
    }
    void Abort() override
    {
        Log.push_back("Abort");
        Stop();
    }
    void BeginDoc() override
    {
        Log.push_back("BeginDoc");
        FPrinting = true;
        Documents.push_back({});
    }
    void BeginPage() override
    {
        Log.push_back("BeginPage");
        if (Documents.empty())
            Documents.push_back({});
        Documents.back().push_back({ FPaperWidth, FPaperHeight, FOrientation });
        FSheet = QImage(64, 64, QImage::Format_RGB32);
        FCanvas->GetCanvas().BeginPaint(&FSheet);
        FDrawing = true;
    }
    void EndPage() override
    {
        Log.push_back("EndPage");
        if (FDrawing)
            FCanvas->GetCanvas().EndPaint();
        FDrawing = false;
    }
    void EndDoc() override
    {
        Log.push_back("EndDoc");
        Stop();
        if (!Refusal.empty())
            throw EPrintError("Задание отклонено принтером \"" + FName + "\": " + Refusal);
        ++Delivered;
    }
    void BeginRAWDoc() override { Log.push_back("BeginRAWDoc"); }
    void WriteRAWDoc(const std::string&) override { }
    void EndRAWDoc() override { Log.push_back("EndRAWDoc"); }
    void SetViewParams(int paperSize, double paperWidth, double paperHeight,
        TPrinterOrientation orientation) override
    {
        double w = paperWidth;
        double h = paperHeight;
        if (paperSize != vezCustomPaper && vezGetPaperDimensions(paperSize, w, h) && orientation == poLandscape)
            std::swap(w, h);
        FPaper = paperSize;
        FPaperWidth = w;
        FPaperHeight = h;
        FOrientation = orientation;
        FLeftMargin = FTopMargin = FRightMargin = FBottomMargin = Margin;
    }
    void SetPrintParams(int paperSize, double paperWidth, double paperHeight, TPrinterOrientation orientation,
        int bin, int duplex, int copies) override
    {
        SetViewParams(paperSize, paperWidth, paperHeight, orientation);
        Log.push_back("SetPrintParams " + std::to_string(paperSize) + " " + PrintLogNumber(FPaperWidth) + "x"
            + PrintLogNumber(FPaperHeight) + (orientation == poLandscape ? " landscape" : " portrait") + " bin "
            + std::to_string(bin) + " duplex " + std::to_string(duplex) + " copies " + std::to_string(copies));
    }
    bool PropertiesDlg() override
    {
        Log.push_back("PropertiesDlg");
        return true;
    }

    struct TSheet {
        double Width;
        double Height;
        TPrinterOrientation Orientation;
    };
    // The sheets of each document begun, as they lay.
    std::vector<std::vector<TSheet>> Documents;
    int Delivered { 0 };
    // When set, ending a document fails with this reason.
    std::string Refusal;
    TPrintLog& Log;

private:
    void Stop()
    {
        if (FDrawing)
            FCanvas->GetCanvas().EndPaint();
        FDrawing = false;
        FPrinting = false;
        FFileName.clear();
    }

    QImage FSheet;
    bool FDrawing { false };
};

// The paper, bins and duplex of one page of TRecordedPrintPages.
struct TPrintPageSpec {
    int PaperSize { 9 };
    double Width { 210 };
    double Height { 297 };
    TPrinterOrientation Orientation { poPortrait };
    TvezDuplexMode Duplex { dmNone };
    int Bin { 7 };
    int BinOtherPages { 7 };
};

// Prepared pages of the given sizes for printing runs: each DrawPage goes
// to the log with the page's number, the copy, the scales and the offsets
// (and the text scale when it is not 1).
class TRecordedPrintPages final : public IvezPrintedPages {
public:
    TRecordedPrintPages(TPrintLog& log, std::vector<TPrintPageSpec> specs)
        : Log(log)
        , Specs(std::move(specs))
    {
    }
    int GetCount() override { return static_cast<int>(Specs.size()); }
    std::shared_ptr<TvezReportPage> GetPage(int index) override
    {
        if (index < 0 || index >= GetCount() || index == Unbuildable)
            return nullptr;
        ++PagesBuilt;
        const TPrintPageSpec& spec = Specs[static_cast<size_t>(index)];
        auto page = std::make_shared<TvezReportPage>(nullptr);
        page->SetOrientation(spec.Orientation);
        if (spec.PaperSize == vezCustomPaper)
            page->SetSizeAndDimensions(vezCustomPaper, spec.Width, spec.Height);
        else
            page->SetPaperSize(spec.PaperSize);
        page->SetDuplex(spec.Duplex);
        page->SetBin(spec.Bin);
        page->SetBinOtherPages(spec.BinOtherPages);
        return page;
    }
    void DrawPage(int index, TCanvas&, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) override
    {
        std::string line = "DrawPage " + std::to_string(index + 1) + " copy " + std::to_string(CopyNo) + " x"
            + PrintLogNumber(scaleX) + " y" + PrintLogNumber(scaleY) + " at " + PrintLogNumber(offsetX) + ","
            + PrintLogNumber(offsetY);
        if (PrintScale != 1)
            line += " text " + PrintLogNumber(PrintScale);
        Log.push_back(line);
    }
    void ClearPageCache() override { ++CacheCleared; }
    void SetCopyNo(int value) override { CopyNo = value; }
    void SetPrintScale(Extended value) override { PrintScale = value; }
    int GetPreviewPageNo() override { return PreviewPageNo; }

    TPrintLog& Log;
    std::vector<TPrintPageSpec> Specs;
    int CopyNo { 0 };
    Extended PrintScale { 1 };
    int PreviewPageNo { 1 };
    int PagesBuilt { 0 };
    int CacheCleared { 0 };
    // The index of a page the store cannot build (GetPage gives null).
    int Unbuildable { -1 };
};
