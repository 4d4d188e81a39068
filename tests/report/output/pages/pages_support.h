#pragma once

#include "platform/core/stream.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_serializer.h"
#include "report/core/model/vez_startup.h"
#include "report/core/text/unicode.h"
#include "report/output/pages/output_startup.h"
#include "report/output/pages/vez_preview_pages.h"

#include <string>

// The report engine and its output layer started for one test.
class TStartedEngine final {
public:
    TStartedEngine()
    {
        InitApplication();
        vezInitialize();
        vezOutputInitialize();
    }
    ~TStartedEngine()
    {
        vezOutputFinalize();
        vezFinalize();
    }
    TStartedEngine(const TStartedEngine&) = delete;
    TStartedEngine& operator=(const TStartedEngine&) = delete;
};

// A report whose build is driven by the test the way the band engine
// drives the prepared pages: source pages first, then pages and the bands
// shown on them, each band moved to its place and its objects given their
// values before it goes to the pages.
class TPagesRun final {
public:
    explicit TPagesRun(TvezReport& report)
        : Report(report)
        , Pages(dynamic_cast<TvezPreviewPages&>(*report.GetPreviewPages()))
        , Engine(report.GetEngine())
    {
    }

    void Start(bool finalPass = true)
    {
        Pages.Clear();
        Pages.Initialize();
        for (int i = 0; i < Report.GetPagesCount(); ++i)
            if (auto* page = dynamic_cast<TvezReportPage*>(Report.GetPages(i)))
                Pages.AddSourcePage(page);
        Engine.SetFinalPass(finalPass);
        Engine.SetRunning(true);
        Pages.BeginPass();
    }
    void NewPage(TvezReportPage* page)
    {
        Pages.AddPage(page);
        Engine.SetCurY(0);
    }
    void Show(TvezBand* band, Extended top)
    {
        band->SetTop(top);
        Pages.AddObject(band);
        Engine.SetCurY(top + band->GetHeight());
    }
    void End()
    {
        Pages.ResetLogicalPageNumber();
        Engine.SetRunning(false);
        Pages.Finish();
    }

    TvezReport& Report;
    TvezPreviewPages& Pages;
    TvezCustomEngine& Engine;
};

inline void SetMemo(TvezCustomMemoView* memo, const std::string& utf8) { memo->SetText(UTF8Decode(utf8)); }

inline std::string MemoText(const TvezComponent* object)
{
    auto* memo = dynamic_cast<const TvezCustomMemoView*>(object);
    std::string text = memo ? Utf8Encode(memo->GetText()) : std::string();
    // The lines of a text object end in a line break.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    return text;
}

// A built page as template text, to compare two builds of it.
inline std::string PageText(TvezReportPage* page)
{
    if (!page)
        return "(none)";
    TMemoryStream stream;
    TvezXMLSerializer serializer(&stream);
    serializer.WriteRootComponent(page, true);
    return stream.Bytes();
}
