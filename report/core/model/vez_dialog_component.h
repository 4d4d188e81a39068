#pragma once

#include "report/core/model/vez_component.h"

#include <memory>

// The size of a dialog component's icon, in pixels, whatever its Width and
// Height say.
constexpr int vezDialogComponentSize = 28;

// A non-visual object of a dialog or data page (a data source, a database
// connection): never printed, shown while designing as an icon with its
// name. It may wrap a platform component, which it owns.
class TvezDialogComponent : public TvezReportComponent {
public:
    explicit TvezDialogComponent(TComponent* AOwner);
    ~TvezDialogComponent() override;

    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkDialogComponent; }

    // The icon: a raised button-face square at (Left, Top), the class's
    // registered image inside it and the name centred below. Scale and
    // offset do not apply to an icon.
    void Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) override;

    // The icon's place on its page as whole pixels ("pLeft", "pTop"): the
    // descendants publish no bounds, so this is how a template keeps it.
    // Written only for a component that belongs to a report.
    void DefineProperties(TFiler& filer) override;

    TComponent* GetComponent() const { return FComponent.get(); }
    void SetComponent(std::unique_ptr<TComponent> component) { FComponent = std::move(component); }

private:
    std::unique_ptr<TComponent> FComponent;
};
