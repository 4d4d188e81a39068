#include "report/output/pdf/vez_pdf_file.h"

#include "platform/core/date_time.h"
#include "platform/core/file_stream.h"
#include "platform/core/format.h"
#include "platform/core/scope_exit.h"
#include "platform/core/services.h"
#include "platform/core/stream.h"
#include "platform/gdi/font_substitutes.h"
#include "platform/gdi/graphics_objects.h"
#include "report/core/model/vez_page.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/output/pdf/vez_pdf_font.h"
#include "report/output/pdf/vez_pdf_outline.h"
#include "report/output/pdf/vez_pdf_page.h"
#include "report/output/pdf/vez_pdf_toolkit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Screen pixels (96 per inch) to points (72 per inch).
constexpr double PointsPerPixel = 0.75;
// Millimetres of a margin to the offset in points the pages shift by.
constexpr double MarginScale = 0.05;

// The second line of the file: binary bytes that tell transfer programs
// that the file is not text.
constexpr const char* BinaryComment = "%\xE2\xE3\xCF\xD3";

std::string Digits10(int64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%010lld", static_cast<long long>(value));
    return text;
}

// yyyymmddhhnnss of the local clock.
std::string DateStamp()
{
    const TDateTimeParts now = DecodeDateTime(Now());
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", now.Year, now.Month, now.Day, now.Hour, now.Minute,
                  now.Second);
    return text;
}

// The scratch file, written in large pieces: content comes an object at a
// time, and a write to the file for each would cost a system call per
// object. Whatever is pending goes to the file before anything reads,
// seeks or sizes it. The piece's buffer is kept from one piece to the
// next.
class TScratchFile final : public TStream {
public:
    explicit TScratchFile(const std::string& path)
        : FFile(path, fmOpenReadWrite)
    {
        FPending.reserve(Piece);
    }

    int64_t Read(void* buffer, int64_t count) override
    {
        Drain();
        return FFile.Read(buffer, count);
    }
    int64_t Write(const void* buffer, int64_t count) override
    {
        if (count <= 0)
            return 0;
        if (FPending.size() + static_cast<size_t>(count) > Piece)
            Drain();
        if (static_cast<size_t>(count) >= Piece)
            FFile.WriteBuffer(buffer, count);
        else
            FPending.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        if (origin == TSeekOrigin::soCurrent && offset == 0)
            return FFile.Seek(0, TSeekOrigin::soCurrent) + static_cast<int64_t>(FPending.size());
        Drain();
        return FFile.Seek(offset, origin);
    }
    int64_t GetSize() override
    {
        Drain();
        return FFile.GetSize();
    }
    void SetSize(int64_t size) override
    {
        Drain();
        FFile.SetSize(size);
    }

private:
    static constexpr size_t Piece = 256 * 1024;

    void Drain()
    {
        if (FPending.empty())
            return;
        // What a failed write leaves pending is not written again later.
        TScopeExit forget([&] { FPending.clear(); });
        FFile.WriteBuffer(FPending.data(), static_cast<int64_t>(FPending.size()));
    }

    TFileStream FFile;
    std::string FPending;
};

// The content in memory, in blocks that stay where they are. One block
// growing by doubling copied a long report's content again at each step
// into memory the system had to hand out afresh, page by page, and let the
// old go; blocks of this size come from the heap and are written once.
class TContentBlocks final : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override
    {
        if (count <= 0 || FPosition >= FSize)
            return 0;
        const int64_t n = std::min(count, FSize - FPosition);
        auto* bytes = static_cast<char*>(buffer);
        Walk(FPosition, n, [&](char* block, int64_t done, int64_t length) {
            std::memcpy(bytes + done, block, static_cast<size_t>(length));
        });
        FPosition += n;
        return n;
    }
    int64_t Write(const void* buffer, int64_t count) override
    {
        if (count <= 0)
            return 0;
        const int64_t end = SeekTarget(FPosition, count);
        if (FPosition > FSize)
            SetSize(FPosition);
        Grow(end);
        const auto* bytes = static_cast<const char*>(buffer);
        Walk(FPosition, count, [&](char* block, int64_t done, int64_t length) {
            std::memcpy(block, bytes + done, static_cast<size_t>(length));
        });
        FPosition = end;
        FSize = std::max(FSize, end);
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0
            : origin == TSeekOrigin::soCurrent                 ? FPosition
                                                               : FSize;
        FPosition = SeekTarget(base, offset);
        return FPosition;
    }
    int64_t GetSize() override { return FSize; }
    // Bytes a larger size brings in are zeros and a smaller one takes the
    // position back with it, as in any memory stream.
    void SetSize(int64_t size) override
    {
        if (size < 0)
            throw EWriteError("Cannot make a stream of " + std::to_string(size) + " bytes");
        if (size > FSize) {
            Grow(size);
            Walk(FSize, size - FSize,
                [](char* block, int64_t, int64_t length) { std::memset(block, 0, static_cast<size_t>(length)); });
        } else {
            FBlocks.resize(static_cast<size_t>((size + Block - 1) / Block));
        }
        FSize = size;
        FPosition = std::min(FPosition, size);
    }

private:
    static constexpr int64_t Block = 64 * 1024;

    // Blocks enough for size bytes.
    void Grow(int64_t size)
    {
        while (static_cast<int64_t>(FBlocks.size()) * Block < size)
            FBlocks.push_back(std::make_unique_for_overwrite<char[]>(static_cast<size_t>(Block)));
    }
    // part(where, bytes before it, its length) for each block's share of
    // count bytes from at.
    template <typename TPart> void Walk(int64_t at, int64_t count, TPart part)
    {
        for (int64_t done = 0; done < count;) {
            const int64_t offset = (at + done) % Block;
            const int64_t length = std::min(count - done, Block - offset);
            part(FBlocks[static_cast<size_t>((at + done) / Block)].get() + offset, done, length);
            done += length;
        }
    }

    std::vector<std::unique_ptr<char[]>> FBlocks;
    int64_t FSize { 0 };
    int64_t FPosition { 0 };
};

}

TvezPDFFile::TvezPDFFile(bool useFileCache, const std::string& tempDir)
    : FToolkit(std::make_unique<TvezPDFToolkit>())
{
    if (useFileCache) {
        FTempFileName = vezCreateTempFile(tempDir);
        FContentStream = std::make_unique<TScratchFile>(FTempFileName);
    } else {
        FContentStream = std::make_unique<TContentBlocks>();
    }
}

TvezPDFFile::~TvezPDFFile()
{
    Clear();
    FContentStream.reset();
    if (!FTempFileName.empty()) {
        std::error_code ignored;
        std::filesystem::remove(FTempFileName, ignored);
    }
}

void TvezPDFFile::Clear()
{
    FPages.clear();
    FFontList.clear();
    FXRef.clear();
}

TvezPDFPage* TvezPDFFile::AddPage(Extended width, Extended height, Extended leftMargin, Extended topMargin)
{
    if (!FPages.empty())
        FPages.back()->SetContentLength(FContentStream->GetPosition() - FPages.back()->GetContentStart());
    FPages.push_back(std::make_unique<TvezPDFPage>(*this, width * PointsPerPixel, height * PointsPerPixel,
                                                   leftMargin * MarginScale, topMargin * MarginScale));
    FPages.back()->SetIndex(static_cast<int>(FPages.size()));
    FPageObjectOffset = 2;
    return FPages.back().get();
}

TvezPDFPage* TvezPDFFile::AddPage(const TvezReportPage& page)
{
    return AddPage(page.GetWidth(), page.GetHeight(), page.GetLeftMargin(), page.GetTopMargin());
}

int TvezPDFFile::AddFont(const TFont& font)
{
    // Text of the default character set is encoded in the system's code
    // page: its encoding and its entry are those of that set.
    const int charset = EncodingCharset(font.GetCharset());
    for (size_t i = 0; i < FFontList.size(); ++i) {
        const TFont& known = FFontList[i]->GetFont();
        if (known.GetName() == font.GetName() && known.GetStyle() == font.GetStyle() && known.GetCharset() == charset)
            return static_cast<int>(i);
    }
    TFont copy;
    copy.Assign(font);
    copy.SetCharset(charset);
    FFontList.push_back(std::make_unique<TvezPDFFont>(*this, copy));
    FFontList.back()->SetIndex(static_cast<int>(FFontList.size()));
    return static_cast<int>(FFontList.size()) - 1;
}

void TvezPDFFile::XRefAdd(TStream& stream, int objectNumber)
{
    FXRef.emplace_back(objectNumber, stream.GetPosition() - FOffset);
}

void TvezPDFFile::OpenObject(TvezPDFElement& element, TStream& stream, int number)
{
    element.Flush(stream);
    ++FObjectCount;
    XRefAdd(stream, number);
    element.WriteLn(std::to_string(number) + " 0 obj");
}

void TvezPDFFile::SaveToStream(TStream& stream)
{
    if (FPages.empty())
        throw Exception(FPageNumbers.empty()
                ? FormatChecked(vezResources().Get("ExpPdfNoPagesExported"),
                      "В файле PDF нет страниц: ни одна из %d страниц отчета не экспортирована",
                      { int64_t { FTotalPages } })
                : FormatChecked(vezResources().Get("ExpPdfNoPagesInRange"),
                      "В файле PDF нет страниц: диапазон страниц \"%s\" не выбирает ни одной из %d страниц",
                      { FPageNumbers, int64_t { FTotalPages } }));
    TvezPDFElement::SaveToStream(stream);
    FXRef.clear();
    FObjectCount = 0;
    std::unique_ptr<TvezPDFOutline> outline;
    if (FOutline && FOutlineSource) {
        outline = std::make_unique<TvezPDFOutline>(*FOutlineSource, *this);
        if (outline->GetEntryCount() == 0)
            outline.reset();
    }

    WriteLn("%PDF-1.3");
    WriteLn(BinaryComment);
    Flush(stream);
    WriteCatalog(stream, outline.get());
    WriteInformation(stream);
    if (outline)
        outline->SaveToStream(stream);

    FFontBase = FObjectCount;
    ++FObjectCount;
    for (const auto& font : FFontList)
        font->SaveToStream(stream);

    FFirstPageObject = FObjectCount + 1;
    FPages.back()->SetContentLength(FContentStream->GetSize() - FPages.back()->GetContentStart());
    for (const auto& page : FPages)
        page->SaveToStream(stream);
    Flush(stream);
    WritePageTree(stream);
    WriteXRef(stream);
}

void TvezPDFFile::WriteCatalog(TStream& stream, const TvezPDFOutline* outline)
{
    OpenObject(*this, stream, 1);
    WriteLn("<<");
    WriteLn("/Type /Catalog");
    FPagesObject = outline ? outline->GetEntryCount() + 4 : 3;
    WriteLn("/Pages " + std::to_string(FPagesObject) + " 0 R");
    WriteLn(std::string("/PageMode ") + (outline ? "/UseOutlines" : "/UseNone"));
    if (outline)
        WriteLn("/Outlines 3 0 R");
    if (!FTitle.empty())
        WriteLn("/ViewerPreferences << /DisplayDocTitle true >>");
    WriteLn(">>");
    WriteLn("endobj");
    Flush(stream);
}

void TvezPDFFile::WriteInformation(TStream& stream)
{
    const std::string date = DateStamp();
    OpenObject(*this, stream, 2);
    WriteLn("<<");
    WriteLn("/Producer " + vezPDFString(FCreator));
    WriteLn("/Author " + vezPDFString(FAuthor));
    WriteLn("/Subject " + vezPDFString(FSubject));
    // The host program's own name; this program gives none.
    WriteLn("/Creator " + vezPDFString(""));
    WriteLn("/Title " + vezPDFString(FTitle));
    WriteLn("/CreationDate (D:" + date + ")");
    WriteLn("/ModDate (D:" + date + ")");
    WriteLn(">>");
    WriteLn("endobj");
    Flush(stream);
}

void TvezPDFFile::WritePageTree(TStream& stream)
{
    XRefAdd(stream, FPagesObject);
    WriteLn(std::to_string(FPagesObject) + " 0 obj");
    WriteLn("<<");
    WriteLn("/Type /Pages");
    std::string kids = "/Kids [";
    for (size_t i = 0; i < FPages.size(); ++i)
        kids += std::to_string(FFirstPageObject + 2 * static_cast<int>(i)) + " 0 R ";
    WriteLn(kids + "]");
    WriteLn("/Count " + std::to_string(FPages.size()));
    WriteLn(">>");
    WriteLn("endobj");
    Flush(stream);
}

void TvezPDFFile::WriteXRef(TStream& stream)
{
    FStartXRef = stream.GetPosition() - FOffset;
    std::vector<std::pair<int, int64_t>> entries = FXRef;
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const int size = static_cast<int>(FXRef.size()) + 1;
    WriteLn("xref");
    WriteLn("0 " + std::to_string(size));
    WriteLn("0000000000 65535 f");
    for (const auto& [number, offset] : entries)
        if (number >= 1 && number < size)
            WriteLn(Digits10(offset) + " 00000 n");
    WriteLn("trailer");
    WriteLn("<<");
    WriteLn("/Size " + std::to_string(size));
    WriteLn("/Root 1 0 R");
    WriteLn("/Info 2 0 R");
    WriteLn(">>");
    WriteLn("startxref");
    WriteLn(std::to_string(FStartXRef));
    WriteLn("%%EOF");
    Flush(stream);
}
