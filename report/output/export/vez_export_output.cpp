#include "report/output/export/vez_export_output.h"

#include "platform/core/exception.h"
#include "platform/core/file_stream.h"
#include "platform/core/stream.h"
#include "report/core/model/vez_plugins.h"
#include "report/output/export/vez_export_errors.h"

std::string vezExportFileName(const TvezCustomExportFilter& filter)
{
    const std::string& name = filter.GetFileName();
    std::string path = filter.GetDefaultPath();
    // Either slash marks a folder: names come from the settings of systems
    // that write the other one too.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || path.empty())
        return name;
    if (path.back() != '/' && path.back() != '\\')
        path += '/';
    return path + name;
}

TvezExportOutput::TvezExportOutput() = default;

TvezExportOutput::~TvezExportOutput()
{
    if (FFile)
        FFile->Discard();
}

bool TvezExportOutput::HasTarget(const TvezCustomExportFilter& filter)
{
    return !filter.GetFileName().empty() || filter.GetStream();
}

void TvezExportOutput::Open(const TvezCustomExportFilter& filter)
{
    Close(true);
    FFileName.clear();
    if (TStream* stream = filter.GetStream()) {
        FStream = stream;
        return;
    }
    FFileName = vezExportFileName(filter);
    FFile = std::make_unique<TFileStream>(FFileName, fmCreate);
    FStream = FFile.get();
}

bool TvezExportOutput::OpenReported(const TvezCustomExportFilter& filter)
{
    try {
        Open(filter);
    } catch (const Exception& e) {
        // The export cannot go on: said once, instead of ending as if
        // nothing had gone wrong.
        vezReportExportError(filter.GetReport(), e.Message());
        return false;
    }
    return true;
}

bool TvezExportOutput::Close(bool abandoned)
{
    FStream = nullptr;
    // Taken out first: a failed commit leaves nothing to commit later.
    std::unique_ptr<TFileStream> file = std::move(FFile);
    if (!file)
        return false;
    if (abandoned) {
        file->Discard();
        return false;
    }
    file->Commit();
    return true;
}

TvezExportText::TvezExportText(TStream& output, size_t flushSize)
    : FOutput(output)
    , FFlushSize(flushSize)
{
}

void TvezExportText::Flush()
{
    FOutput.WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
    FBuffer.clear();
}
