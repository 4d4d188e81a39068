/*
 * Holds a printer list that a test fills through Add, and hands back what was submitted through
 * Jobs. Listing reads Names while lookup reads Printers, so Add writes both. Overlapping instances
 * must be destroyed in reverse order of creation, since each puts back the system it replaced.
 */
#pragma once

#include "platform/print/print_system.h"

#include <map>
#include <string>
#include <vector>

// A print system of made-up printers that keeps every job handed to it
// instead of printing; installed for its lifetime.
class TFakePrintSystem final : public IPrintSystem {
public:
    struct TJob {
        std::string Printer;
        std::string Title;
        std::string Format;
        std::string Document;
        TPrintJobOptions Options;
    };

    TFakePrintSystem()
        : FPrevious(SetPrintSystem(this))
    {
    }
    ~TFakePrintSystem() override { SetPrintSystem(FPrevious); }

    // Adding a name twice lists it twice but keeps only the later details; Default is left alone.
    void Add(const std::string& name, const TPrinterDetails& details)
    {
        Names.push_back(name);
        Printers[name] = details;
    }

    std::vector<std::string> PrinterNames() override { return Names; }
    std::string DefaultPrinter() override { return Default; }
    TPrinterDetails Details(const std::string& printer) override
    {
        auto found = Printers.find(printer);
        if (found == Printers.end())
            throw EPrintError("Принтер \"" + printer + "\" больше не установлен");
        return found->second;
    }
    int Submit(const std::string& printer, const std::string& title, const std::string& format,
        std::string_view document, const TPrintJobOptions& options) override
    {
        // Checked before recording, so a refused job leaves Jobs and the numbering unchanged.
        if (!Refusal.empty())
            throw EPrintError("Задание отклонено принтером \"" + printer + "\": " + Refusal);
        // The view is copied because the job may outlive the caller's buffer.
        Jobs.push_back({ printer, title, format, std::string(document), options });
        // Numbers start at 1: job 1 is Jobs[0].
        return static_cast<int>(Jobs.size());
    }

    std::vector<std::string> Names;
    std::map<std::string, TPrinterDetails> Printers;
    std::string Default;
    // When set, every job is refused with this reason.
    std::string Refusal;
    std::vector<TJob> Jobs;

private:
    IPrintSystem* FPrevious;
};
