#pragma once

#include "platform/core/component.h"

#include <vector>

// A container of non-visual components (data sets, storages) that is no
// window: made like a form, with the application as its owner
// (TApplication::CreateForm), and listed by the screen beside the forms so
// that stored references "Module.Component" find it by name.
class TDataModule : public TComponent {
public:
    explicit TDataModule(TComponent* AOwner);
    ~TDataModule() override;
};

// Every data module that exists, in the order they were made (the screen
// lists them, platform/gui/screen.h).
const std::vector<TDataModule*>& AllDataModules();
