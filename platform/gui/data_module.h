#pragma once

#include "platform/core/component.h"

// A container of non-visual components (data sets, storages) that is no
// window: made like a form, with the application as its owner
// (TApplication::CreateForm), and listed by the screen beside the forms so
// that stored references "Module.Component" find it by name.
class TDataModule : public TComponent {
public:
    explicit TDataModule(TComponent* AOwner);
    ~TDataModule() override;
};
