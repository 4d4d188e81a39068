#pragma once

#include "platform/core/file_io.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_shape.h"
#include "report/output/export/vez_html_export.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// One text object of a test page.
struct THTMLCell {
    std::u16string Text;
    Extended Left, Top, Width, Height;
    std::string URL {};
    bool HTMLTags { false };
    TColor Color { clTransparent };
    TvezFrameTypes Frame { 0 };
    // A red ellipse instead of a text: a picture block.
    bool Ellipse { false };
    // The font's name, when not the default one.
    std::string FontName {};
};

// Runs the filter over pages of text objects as the export driver does,
// the page background first (plain white, the size of the page's content).
inline bool DriveHTML(TvezHTMLExport& filter, const std::vector<std::vector<THTMLCell>>& pages)
{
    if (!filter.Start())
        return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        std::vector<std::unique_ptr<TvezView>> views;
        filter.StartPage(nullptr, static_cast<int>(i));
        auto& background = views.emplace_back(std::make_unique<TvezPictureView>(nullptr));
        background->SetName("_pagebackground");
        background->SetColor(clWhite);
        background->SetBounds(0, 0, 400, 200);
        filter.ExportObject(background.get());
        for (const THTMLCell& cell : pages[i]) {
            if (cell.Ellipse) {
                auto shape = std::make_unique<TvezShapeView>(nullptr);
                shape->SetShape(TvezShapeKind::skEllipse);
                shape->SetBounds(cell.Left, cell.Top, cell.Width, cell.Height);
                shape->SetColor(clRed);
                filter.ExportObject(shape.get());
                views.push_back(std::move(shape));
                continue;
            }
            auto memo = std::make_unique<TvezMemoView>(nullptr);
            memo->SetBounds(cell.Left, cell.Top, cell.Width, cell.Height);
            memo->SetText(cell.Text);
            memo->SetURL(cell.URL);
            memo->SetAllowHTMLTags(cell.HTMLTags);
            memo->SetColor(cell.Color);
            memo->GetFrame().SetTyp(cell.Frame);
            if (!cell.FontName.empty())
                memo->GetFont().SetName(cell.FontName);
            filter.ExportObject(memo.get());
            views.push_back(std::move(memo));
        }
        filter.FinishPage(nullptr, static_cast<int>(i));
    }
    filter.Finish();
    return !filter.GetOutputFailed();
}

// Runs a command and gives what it wrote on its standard output and error
// together; status is its exit status.
inline std::string RunCommand(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

// The names of the files below a folder, relative to it, sorted.
inline std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string FileText(const std::string& path)
{
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}
