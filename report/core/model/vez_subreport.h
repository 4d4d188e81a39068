#pragma once

#include "report/core/model/vez_view.h"

class TvezReportPage;

// A box on a band that places another report page there; the band engine
// prints that page's objects, the box itself never reaches the prepared
// pages. The box and its page know each other: whichever goes first, the
// other is told.
class TvezSubreport final : public TvezView {
public:
    explicit TvezSubreport(TComponent* AOwner);
    ~TvezSubreport() override;

    TvezReportPage* GetPage() const { return FPage; }
    // Shows page (none clears it); the page's link back moves to this box.
    void SetPage(TvezReportPage* value);
    bool GetPrintOnParent() const { return FPrintOnParent; }
    void SetPrintOnParent(bool value) { FPrintOnParent = value; }

    // The frame and background, then the box's name in its font.
    void Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) override;
    std::string GetDescription() const override;

    // Called by the page as it goes.
    void PageFreed() { FPage = nullptr; }

private:
    TvezReportPage* FPage { nullptr };
    bool FPrintOnParent { false };
};
