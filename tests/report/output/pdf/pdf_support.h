#pragma once

#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "platform/gdi/graphics_objects.h"
#include "report/core/model/vez_plugins.h"
#include "report/output/pdf/vez_pdf_file.h"
#include "report/output/pdf/vez_pdf_page.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

// A4 in screen pixels at 96 per inch.
constexpr double A4Width = 793.7;
constexpr double A4Height = 1122.5;

// An outline held in memory: each entry's children by index.
class TMemoryOutline final : public TvezCustomOutline {
public:
    struct TEntry {
        std::string Text;
        int Page { 0 };
        int Top { 0 };
        std::vector<int> Children;
    };

    TMemoryOutline()
        : TvezCustomOutline(nullptr)
    {
        FEntries.push_back({});
    }

    // A new entry under parent (0 is the root); its index.
    int Add(int parent, const std::string& text, int page, int top)
    {
        FEntries.push_back({ text, page, top, {} });
        const int index = static_cast<int>(FEntries.size()) - 1;
        FEntries[static_cast<size_t>(parent)].Children.push_back(index);
        return index;
    }

    int GetCount() override { return static_cast<int>(Current().Children.size()); }
    void LevelDown(int index) override { FPath.push_back(Current().Children.at(static_cast<size_t>(index))); }
    void LevelRoot() override { FPath.clear(); }
    void LevelUp() override
    {
        if (!FPath.empty())
            FPath.pop_back();
    }
    void GetItem(int index, std::string& text, int& page, int& top) override
    {
        const TEntry& entry = FEntries[static_cast<size_t>(Current().Children.at(static_cast<size_t>(index)))];
        text = entry.Text;
        page = entry.Page;
        top = entry.Top;
    }
    // Depth of the current entry: the reader must end where it began.
    size_t Depth() const { return FPath.size(); }

private:
    const TEntry& Current() const { return FEntries[static_cast<size_t>(FPath.empty() ? 0 : FPath.back())]; }

    std::vector<TEntry> FEntries;
    std::vector<int> FPath;
};

inline TFont MakeFont(const std::string& name, int size, TFontStyles style = 0, int charset = 1)
{
    TFont font;
    font.SetName(name);
    font.SetSize(size);
    font.SetStyle(style);
    font.SetCharset(charset);
    return font;
}

// Content of a page: each line ends with CR LF as the writer's own.
inline void AddContent(TvezPDFPage& page, const std::string& lines)
{
    page.Write(lines);
    page.Flush(page.GetStream());
}

// A line of text at x, y (points) in font n, its bytes as given.
inline std::string TextLine(int font, double x, double y, const std::string& bytes)
{
    char place[64];
    std::snprintf(place, sizeof place, "%g %g Td\r\n", x, y);
    return "BT\r\n/F" + std::to_string(font) + " 14 Tf\r\n" + place + "(" + bytes + ") Tj\r\nET\r\n";
}

inline std::string Saved(TvezPDFFile& file)
{
    TMemoryStream stream;
    file.SaveToStream(stream);
    return stream.Bytes();
}

// Text without blanks, line ends and page breaks: the text tool lays words
// out its own way.
inline std::string Squeezed(const std::string& text)
{
    std::string squeezed;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\f')
            squeezed += c;
    return squeezed;
}

inline int RunShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// What a command prints.
inline std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// The object numbers in the order their headers stand in the file.
inline std::vector<int> ObjectOrder(const std::string& pdf)
{
    std::vector<int> numbers;
    static const std::regex header(R"(\r\n(\d+) 0 obj\r\n)");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), header); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1]));
    return numbers;
}

// The text of object number's body, between its header and "endobj".
inline std::string ObjectText(const std::string& pdf, int number)
{
    const std::string header = "\r\n" + std::to_string(number) + " 0 obj\r\n";
    const size_t start = pdf.find(header);
    if (start == std::string::npos)
        return {};
    const size_t end = pdf.find("endobj", start);
    return pdf.substr(start + header.size(), end - start - header.size());
}
