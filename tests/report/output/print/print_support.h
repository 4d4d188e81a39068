#pragma once

#include "report/core/model/vez_options.h"
#include "report/core/model/vez_report.h"
#include "report/core/print/printers.h"
#include "tests/report/output/pages/pages_support.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_print_system.h"
#include "tests/support/recording_printer.h"

#include <gtest/gtest.h>

#include <memory>

// The engine started, two recording printers listed ("Recorder", the
// default, and "Second") sharing one log, the message boxes scripted, and a
// report that prints without its dialog and shows its errors in boxes.
class TPrintFixture : public testing::Test {
protected:
    TPrintFixture()
    {
        System.Add("Recorder", {});
        System.Add("Second", {});
        System.Default = "Recorder";
        vezSetPrinterClass([this](const std::string& name) {
            auto printer = std::make_unique<TRecordingPrinter>(name, Log);
            (name == "Recorder" ? Recorder : Second) = printer.get();
            return printer;
        });
        vezFreePrinters();
        vezPrinters();
        Report = std::make_unique<TvezReport>(nullptr);
        Report->GetPrintOptions().SetShowDialog(false);
        Report->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simMessageBoxes);
    }
    ~TPrintFixture() override
    {
        Report.reset();
        vezFreePrinters();
        vezSetPrinterClass(nullptr);
    }

    TvezPrintOptions& Options() { return Report->GetPrintOptions(); }

    TStartedEngine Engine;
    TScriptedDialogs Dialogs;
    TFakePrintSystem System;
    TPrintLog Log;
    TRecordingPrinter* Recorder { nullptr };
    TRecordingPrinter* Second { nullptr };
    std::unique_ptr<TvezReport> Report;
};
