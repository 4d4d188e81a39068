#include "report/output/export/vez_text_export.h"

#include "platform/core/format.h"
#include "platform/core/stream.h"
#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"
#include "platform/gdi/graphics_objects.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/published.h"
#include "platform/shell/shell.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_view.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_export_dialogs.h"
#include "report/output/export/vez_export_matrix.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

constexpr Extended NoCharSize = 65535.0;

// A page of characters, all blanks at first. Whatever falls outside it, or
// beyond the end of its own row, is dropped: a long line or a frame left of
// the first column never spills into the neighbouring row.
class TTextGrid {
public:
    TTextGrid(int64_t cols, int64_t rows)
        : FCols(cols)
        , FRows(rows)
        , FChars(static_cast<size_t>(cols * rows), ' ')
    {
    }

    int64_t Cols() const { return FCols; }
    int64_t Rows() const { return FRows; }

    void Put(int64_t x, int64_t y, char ch)
    {
        if (x >= 0 && x < FCols && y >= 0 && y < FRows)
            FChars[static_cast<size_t>(y * FCols + x)] = ch;
    }

    // Columns that hold nothing but blanks are deleted where a run of them
    // is longer than two; the last column is never looked at. Then every
    // row without its trailing blanks, a row of blanks only when asked.
    std::string Lines(bool emptyLines) const
    {
        std::vector<char> used(static_cast<size_t>(FCols), 0);
        for (int64_t y = 0; y < FRows; ++y)
            for (int64_t x = 0; x < FCols; ++x)
                if (FChars[static_cast<size_t>(y * FCols + x)] != ' ')
                    used[static_cast<size_t>(x)] = 1;
        std::vector<int64_t> kept;
        int budget = 2;
        for (int64_t x = 0; x < FCols; ++x) {
            if (x == FCols - 1 || used[static_cast<size_t>(x)]) {
                budget = 2;
            } else if (budget > 0) {
                --budget;
            } else {
                continue;
            }
            kept.push_back(x);
        }
        std::string out;
        std::string line;
        for (int64_t y = 0; y < FRows; ++y) {
            line.clear();
            const char* row = FChars.data() + y * FCols;
            for (int64_t x : kept)
                line += row[x];
            line.erase(line.find_last_not_of(' ') + 1);
            if (!line.empty() || emptyLines) {
                out += line;
                out += "\r\n";
            }
        }
        return out;
    }

private:
    int64_t FCols;
    int64_t FRows;
    std::vector<char> FChars;
};

// The number of characters a size in pixels takes, never below 0.
int64_t CharCount(Extended pixels, Extended charSize) { return std::max(0, vezRound(pixels / charSize)); }

// How the texts are put on the grid.
struct TTextLook {
    Extended CharWidth;
    Extended CharHeight;
    bool OEMCodepage;
    bool Frames;
};

// Puts the object's lines at its place, then its frame sides.
void DrawObject(TTextGrid& grid, const TvezIEMObject& obj, const TTextLook& look)
{
    const int64_t x = vezRound(obj.Left / look.CharWidth);
    const int64_t y = vezRound(obj.Top / look.CharHeight);
    const int64_t w = vezRound(obj.Width / look.CharWidth);
    const int64_t h = vezRound(obj.Height / look.CharHeight);
    const int64_t room = w - 2;
    const TvezHAlign align = obj.Style ? obj.Style->HAlign : haLeft;
    for (int i = 0; i < obj.Memo.Count(); ++i) {
        const std::string utf8 = Utf16ToUtf8(obj.Memo.Get(i));
        const std::string line = look.OEMCodepage ? Utf8ToOem866(utf8) : Utf8ToCp1251(utf8);
        // Padded to the block's width less two: a shorter line gets blanks
        // before or after it as its alignment says, blanks that cover what
        // lies there; a longer one runs on.
        const auto length = static_cast<int64_t>(line.size());
        int64_t front = 0;
        if (length < room && align == haRight)
            front = room - length;
        else if (length < room && align == haCenter)
            front = room / 2 - length / 2;
        const int64_t from = std::max<int64_t>(0, -x);
        const int64_t to = std::min(std::max(length, room), grid.Cols() - x);
        for (int64_t k = from; k < to; ++k)
            grid.Put(x + k, y + i, k >= front && k < front + length ? line[static_cast<size_t>(k - front)] : ' ');
    }
    if (!look.Frames || !obj.Style)
        return;
    // Only the part of a side that lies on the grid is walked.
    const TvezFrameTypes sides = obj.Style->CellFrameSides;
    const int64_t top = std::max<int64_t>(y, 0), bottom = std::min(y + h, grid.Rows());
    const int64_t left = std::max<int64_t>(x - 1, 0), right = std::min(x + w - 1, grid.Cols());
    if (sides & ftLeft)
        for (int64_t k = top; k < bottom; ++k)
            grid.Put(x - 1, k, '|');
    if (sides & ftRight)
        for (int64_t k = top; k < bottom; ++k)
            grid.Put(x + w - 2, k, '|');
    if (sides & ftTop)
        for (int64_t k = left; k < right; ++k)
            grid.Put(k, y - 1, '-');
    if (sides & ftBottom)
        for (int64_t k = left; k < right; ++k)
            grid.Put(k, y + h - 1, '-');
}

}

void vezRegisterSimpleTextExport()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using T = TvezSimpleTextExport;
        auto flag = [](const char* name, bool (T::*get)() const, void (T::*set)(bool), int byDefault) {
            TPropInfo info = MakeProperty(name, BooleanTypeInfo(), get, set);
            if (byDefault >= 0)
                info.Default = byDefault;
            PublishProperty(std::move(info));
        };
        flag("PageBreaks", &T::GetPageBreaks, &T::SetPageBreaks, 1);
        flag("Frames", &T::GetFrames, &T::SetFrames, -1);
        flag("EmptyLines", &T::GetEmptyLines, &T::SetEmptyLines, -1);
        flag("OEMCodepage", &T::GetOEMCodepage, &T::SetOEMCodepage, -1);
        flag("OpenAfterExport", &T::GetOpenAfterExport, &T::SetOpenAfterExport, 0);
        RegisterClass(TClassRef::Of<TvezSimpleTextExport>());
    });
}

TvezSimpleTextExport::TvezSimpleTextExport(TComponent* AOwner)
    : TvezCustomExportFilter(AOwner)
{
    Init();
}

TvezSimpleTextExport::TvezSimpleTextExport() { Init(); }

TvezSimpleTextExport::~TvezSimpleTextExport() = default;

void TvezSimpleTextExport::Init()
{
    vezRegisterSimpleTextExport();
    SetFilterDesc(vezResources().Get("8801"));
    SetDefaultExt(vezResources().Get("8802"));
}

std::string TvezSimpleTextExport::GetDescription() const { return vezResources().Get("SimpleTextExport"); }

int TvezSimpleTextExport::ShowModal()
{
    TvezSimpleTextExportOptions options { FPageBreaks, FFrames, FEmptyLines, FOEMCodepage, FOpenAfterExport };
    const int result = TvezSimpleTextExportDialog::Execute(*this, options);
    FPageBreaks = options.PageBreaks;
    FFrames = options.Frames;
    FEmptyLines = options.EmptyLines;
    FOEMCodepage = options.OEMCodepage;
    FOpenAfterExport = options.OpenAfterExport;
    return result;
}

bool TvezSimpleTextExport::Start()
{
    if (!TvezExportOutput::HasTarget(*this))
        return false;
    TvezIEMatrixOptions options = vezPlainTextMatrixOptions(GetExportNotPrintable());
    options.MergeDistance = 0.5;
    FMatrix = std::make_unique<TvezIEMatrix>(options);
    if (!FOutput.OpenReported(*this)) {
        FMatrix.reset();
        return false;
    }
    return true;
}

void TvezSimpleTextExport::StartPage(TvezReportPage*, int)
{
    if (FMatrix)
        FMatrix->Clear();
    FCharWidth = NoCharSize;
    FCharHeight = NoCharSize;
}

void TvezSimpleTextExport::ExportObject(TvezComponent* object)
{
    if (auto* view = dynamic_cast<TvezView*>(object); view && FMatrix)
        FMatrix->AddObject(view);
}

void TvezSimpleTextExport::FinishPage(TvezReportPage* page, int index)
{
    FPage = page;
    if (FMatrix)
        ExportPage(index);
}

void TvezSimpleTextExport::EstimateCharSize()
{
    // One character cell for the whole page: the narrowest and lowest that
    // any object's text asks for, from its font size. A candidate below one
    // pixel is taken as one, so that neither side can ask for more
    // characters than the page has pixels.
    const TvezIEMatrix& m = *FMatrix;
    for (int id = 0; id < m.GetObjectsCount(); ++id) {
        const TvezIEMObject& obj = *m.GetObjectById(id);
        const Extended size = obj.Style ? static_cast<Extended>(obj.Style->Font->GetSize()) : 0;
        size_t longest = 0;
        for (int i = 0; i < obj.Memo.Count(); ++i)
            longest = std::max(longest, obj.Memo.Get(i).size());
        Extended width = longest > 0 ? obj.Width * 6 / (size * static_cast<Extended>(longest)) : 0;
        if (!(width >= 1))
            width = 1.0;
        if (width < FCharWidth)
            FCharWidth = width;
        if (obj.Memo.Count() > 0) {
            Extended height = obj.Height * 5 / (static_cast<Extended>(obj.Memo.Count()) * size);
            if (!(height >= 1))
                height = 1.0;
            if (height < FCharHeight)
                FCharHeight = height;
        }
    }
}

void TvezSimpleTextExport::ExportPage(int index)
{
    TvezIEMatrix& m = *FMatrix;
    m.Prepare();
    EstimateCharSize();

    const int64_t cols = CharCount(FPage ? FPage->GetWidth() : 0, FCharWidth);
    int64_t rows = CharCount(FPage ? FPage->GetHeight() : 0, FCharHeight);
    if (cols > 0 && cols * rows > vezTextMaxGridCells) {
        rows = vezTextMaxGridCells / cols;
        if (TvezReportLink* report = GetReport())
            report->GetErrors().Add(FormatChecked(vezResources().Get("ExpTextPageTooLarge"),
                "Страница %d слишком велика для текстового экспорта: записаны только ее первые %d строк по %d символов",
                { int64_t { index + 1 }, rows, cols }));
    }
    TTextGrid grid(cols, rows);
    // Each object is drawn for every cell it covers, in cell order, so that
    // where texts overlap the later cell wins.
    const TTextLook look { FCharWidth, FCharHeight, FOEMCodepage, FFrames };
    const TvezIEMObject* last = nullptr;
    for (int r = 0; r < m.GetHeight() - 1; ++r)
        for (int c = 0; c < m.GetWidth(); ++c) {
            const TvezIEMObject* obj = m.GetObject(c, r);
            // Drawing the object just drawn again would change nothing.
            if (!obj || obj == last)
                continue;
            last = obj;
            DrawObject(grid, *obj, look);
        }

    std::string out = grid.Lines(FEmptyLines);
    if (FPageBreaks)
        out += '\f';
    FOutput.Stream().WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

void TvezSimpleTextExport::Finish()
{
    FMatrix.reset();
    FPage = nullptr;
    if (FOutput.Close(GetAbandoned()) && FOpenAfterExport)
        ShellOpen(FOutput.FileName());
}
