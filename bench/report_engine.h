#pragma once

// The report engine as the program starts it, offscreen, once per process:
// for the benchmarks that build, show, print or draw report pages.
#include "platform/gui/application.h"
#include "report/core/model/vez_startup.h"
#include "report/output/pages/output_startup.h"
#include "report/script/system/sys_functions.h"

#include <cstdlib>

inline void StartReportEngine()
{
    static const bool started = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        InitApplication();
        vezInitialize();
        vsRegisterSysFunctions();
        vezOutputInitialize();
        return true;
    }();
    (void)started;
}
