/*
 * Keeps the output of a band engine build in memory as plain copies that a test can compare. The
 * engine starts pages with AddPage() and hands over bands through AddObject(), which copies each
 * onto the current page. CutObjects() and PasteObjects() carry bands to a later page, while
 * ShiftAnchors() and ShiftItems() take anchors and outline entries along. The current page index
 * in the base class decides where these calls act: it counts from 0 and is -1 before the first
 * page. Logical numbers live in FLogical, apart from Pages, so they outlast the pages of a first
 * pass.
 */
#pragma once

#include "platform/core/extended.h"
#include "platform/rtti/class_ref.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/model/vez_report.h"
#include "report/core/xml/xml_item.h"
#include "report/core/xml/xml_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// Prepared pages for tests of the band engine: every band the engine hands
// over is recorded with its position, size and its objects' texts, on the
// page the engine writes to. Cutting, pasting, logical page numbers,
// anchors and the outline behave as the real prepared pages do, so that a
// test can assert where each band of a build ended up.
struct TRecordedObject {
    std::string Name;
    Extended Left { 0 };
    Extended Top { 0 };
    Extended Width { 0 };
    Extended Height { 0 };
    std::string Text;
};

// A copy by value of a band as it was when handed over, so later changes to the engine's object do
// not reach it. TRecordingPages changes only Left and Top afterwards, when the band is pasted.
struct TRecordedBand {
    std::string Name;
    std::string ClassName;
    Extended Left { 0 };
    Extended Top { 0 };
    Extended Width { 0 };
    Extended Height { 0 };
    std::vector<TRecordedObject> Objects;
    // The text of the object of that name, empty when there is none.
    std::string TextOf(const std::string& object) const
    {
        // The first object wins when several share the name. An empty result can also mean an
        // object without text.
        for (const TRecordedObject& o : Objects)
            if (o.Name == object)
                return o.Text;
        return {};
    }
};

struct TRecordedPage {
    TvezReportPage* Source { nullptr };
    std::vector<TRecordedBand> Bands;
    Extended Width { 0 };
    Extended Height { 0 };
    // The logical page number and the run's total ("n" and "t").
    int LogicalNo { 0 };
    int LogicalTotal { 0 };
};

// The outline as a tree of XML items below FRoot, each with its text, page and top as string
// properties. The place in the tree is the base class's current item; Current() puts FRoot there
// when it is null.
class TRecordingOutline final : public TvezCustomOutline {
public:
    explicit TRecordingOutline(TvezCustomPreviewPages* pages)
        : TvezCustomOutline(pages)
    {
        FRoot.SetName("outline");
    }
    int GetCount() override { return Current()->GetCount(); }
    void AddItem(const std::string& text, int top) override
    {
        // The new item becomes the current one, so a second AddItem() nests below the first.
        // Adding A, calling LevelUp() and adding B makes them siblings.
        TvezXMLItem* item = Current()->Add();
        item->SetName("item");
        item->SetProp("text", text, TvezXMLCodePage::Utf8);
        item->SetProp("page", std::to_string(GetPreviewPages()->GetCurrentPage()), TvezXMLCodePage::Utf8);
        item->SetProp("top", std::to_string(top), TvezXMLCodePage::Utf8);
        SetCurItem(item);
    }
    void LevelDown(int index) override
    {
        if (index >= 0 && index < Current()->GetCount())
            SetCurItem(Current()->GetItems(index));
    }
    void LevelRoot() override { SetCurItem(&FRoot); }
    void LevelUp() override
    {
        if (Current() != &FRoot && Current()->GetParent())
            SetCurItem(Current()->GetParent());
    }
    void GetItem(int index, std::string& text, int& page, int& top) override
    {
        TvezXMLItem* item = Current()->GetItems(index);
        text = item->GetProp("text", TvezXMLCodePage::Utf8);
        page = std::stoi(item->GetProp("page", TvezXMLCodePage::Utf8));
        top = std::stoi(item->GetProp("top", TvezXMLCodePage::Utf8));
    }
    void ShiftItems(const TvezOutlinePosition& from, int offset) override
    {
        if (!from.Parent)
            return;
        // The position comes from GetCurPosition(), whose Count is the index of the first item
        // added later. With Count 2 and five items now, items 2, 3 and 4 move. They take the page
        // current at this call, so the engine has to be on the new page already.
        for (int i = std::max(from.Count, 0); i < from.Parent->GetCount(); ++i)
            Shift(from.Parent->GetItems(i), GetPreviewPages()->GetCurrentPage(), offset);
    }
    TvezOutlinePosition GetCurPosition() override { return { Current(), Current()->GetCount() }; }

    struct TEntry {
        std::string Text;
        int Page;
        int Top;
        int Level;
    };
    // Every entry, depth first.
    std::vector<TEntry> Entries() const
    {
        std::vector<TEntry> result;
        Collect(&FRoot, 0, result);
        return result;
    }
    void Clear()
    {
        FRoot.Clear();
        // The current item may be among those just cleared, so the pointer is dropped too and
        // Current() starts again at the root.
        SetCurItem(nullptr);
    }

private:
    TvezXMLItem* Current()
    {
        if (!GetCurItem())
            SetCurItem(&FRoot);
        return GetCurItem();
    }
    static void Shift(TvezXMLItem* item, int page, long long d)
    {
        item->SetProp("page", std::to_string(page), TvezXMLCodePage::Utf8);
        // Added in long long and clamped to the range of int, because std::stoi raises beyond it
        // when the entry is read back. A top of 700 shifted by -650 becomes 50.
        const long long top = std::clamp<long long>(std::stoll(item->GetProp("top", TvezXMLCodePage::Utf8)) + d,
                                                    std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        item->SetProp("top", std::to_string(top), TvezXMLCodePage::Utf8);
        for (int i = 0; i < item->GetCount(); ++i)
            Shift(item->GetItems(i), page, d);
    }
    static void Collect(const TvezXMLItem* item, int level, std::vector<TEntry>& result)
    {
        for (int i = 0; i < item->GetCount(); ++i) {
            const TvezXMLItem* child = item->GetItems(i);
            result.push_back({ child->GetProp("text", TvezXMLCodePage::Utf8),
                               std::stoi(child->GetProp("page", TvezXMLCodePage::Utf8)),
                               std::stoi(child->GetProp("top", TvezXMLCodePage::Utf8)), level });
            Collect(child, level + 1, result);
        }
    }

    TvezXMLItem FRoot;
};

class TRecordingPages final : public TvezCustomPreviewPages {
public:
    explicit TRecordingPages(TvezReportLink* report)
        : TvezCustomPreviewPages(report)
    {
        SetOutline(std::make_unique<TRecordingOutline>(this));
        // AddPage() adds 1 before it looks at the index, so -1 makes the first page number 0.
        SetCurrentPage(-1);
    }

    std::vector<TRecordedPage> Pages;
    // Pages of every pass in the order they were started, first-pass ones
    // included.
    int PagesStarted { 0 };
    int Passes { 0 };
    bool Finished { false };
    // After this many pages, or bands, a build is stopped as a user would
    // stop it.
    int PageCap { 0 };
    int BandCap { 0 };
    // Counted only while BandCap is above 0, and set back by Initialize(). PagesStarted is not set
    // back, so PageCap covers every build made with this object.
    int BandsAdded { 0 };

    // The cast is unchecked, so the outline set in the constructor must not be replaced by one of
    // another class.
    TRecordingOutline& Outline() const { return static_cast<TRecordingOutline&>(*GetOutline()); }

    int GetCount() override { return static_cast<int>(Pages.size()); }
    void Clear() override
    {
        Pages.clear();
        FCut.clear();
        FAnchors.clear();
        Outline().Clear();
        SetCurrentPage(-1);
        FCounter = 0;
    }
    void Initialize() override
    {
        Finished = false;
        BandsAdded = 0;
    }
    void Finish() override { Finished = true; }
    void BeginPass() override { ++Passes; }
    // Every object of the page stands for itself as its source copy, so
    // that copies made during the build are recorded under its name.
    void AddSourcePage(TvezReportPage* page) override
    {
        for (TvezComponent* object : page->GetAllObjects())
            if (!object->GetSourceObject())
                object->SetSourceObject(object);
    }
    void ClearFirstPassPages() override
    {
        // FLogical and FAnchors stay, so numbers and anchor pages found in the first pass can
        // still be asked for in the next. With the current page at -1, ResetLogicalPageNumber()
        // writes no totals here.
        Pages.clear();
        Outline().Clear();
        SetCurrentPage(-1);
        ResetLogicalPageNumber();
        ++Passes;
    }
    void AddPage(TvezReportPage* page) override
    {
        SetCurrentPage(GetCurrentPage() + 1);
        // A page that already exists is reused unless apAdd was asked for. With 3 pages and index
        // 0 current, apWriteOver only makes index 1 current, while apAdd puts a fourth page at the
        // end and makes index 3 current.
        if (GetCurrentPage() < GetCount() && GetPageAddMode() != TvezAddPageAction::apAdd)
            return;
        TRecordedPage recorded;
        recorded.Source = page;
        recorded.Width = page->GetPaperWidth() * vez01cm;
        recorded.Height = page->GetPaperHeight() * vez01cm;
        Pages.push_back(recorded);
        ++PagesStarted;
        SetPageAddMode(TvezAddPageAction::apWriteOver);
        // The new page has to be in place and current before IncLogicalPageNumber(), which numbers
        // the current page and fills the last place of FLogical.
        SetCurrentPage(GetCount() - 1);
        IncLogicalPageNumber();
        if (PageCap > 0 && PagesStarted >= PageCap && GetReport())
            GetReport()->SetTerminated(true);
    }
    void AddObject(TvezComponent* object) override
    {
        if (GetCurrentPage() < 0 || GetCurrentPage() >= GetCount())
            return;
        Current().Bands.push_back(Record(object));
        // The band is recorded before the cap is tested: with BandCap 5 the fifth band is still on
        // the page when the build is stopped.
        if (BandCap > 0 && ++BandsAdded >= BandCap && GetReport())
            GetReport()->SetTerminated(true);
    }
    // The index the next band will get; given to CutObjects() later, it cuts just the bands added
    // since.
    int GetCurPosition() override { return GetCurrentPage() >= 0 && GetCurrentPage() < GetCount() ? static_cast<int>(Current().Bands.size()) : 0; }
    void CutObjects(int from) override
    {
        if (GetCurrentPage() < 0 || GetCurrentPage() >= GetCount())
            return;
        auto& bands = Current().Bands;
        from = std::clamp(from, 0, static_cast<int>(bands.size()));
        // Cut bands are appended, so two cuts before a paste are pasted together, in order. With 5
        // bands and from 3, bands 3 and 4 leave the page.
        FCut.insert(FCut.end(), bands.begin() + from, bands.end());
        bands.erase(bands.begin() + from, bands.end());
    }
    Extended PasteObjects(Extended x, Extended y) override
    {
        if (FCut.empty() || GetCurrentPage() < 0 || GetCurrentPage() >= GetCount())
            return 0;
        // The first cut band lands on x, y and the others keep their distance from it: tops 700
        // and 720 pasted at y 50 become 50 and 70, and -650 is returned. Both values are copied
        // because the loop changes that first band too.
        const Extended l = FCut.front().Left;
        const Extended t = FCut.front().Top;
        for (TRecordedBand& band : FCut) {
            band.Left += x - l;
            band.Top += y - t;
            Current().Bands.push_back(band);
        }
        FCut.clear();
        return y - t;
    }
    bool BandExists(TvezBand* band) override
    {
        if (GetCurrentPage() < 0 || GetCurrentPage() >= GetCount())
            return false;
        for (const TRecordedBand& recorded : Current().Bands)
            if (recorded.Name == band->GetName())
                return true;
        return false;
    }
    Extended GetLastY() override
    {
        Extended y = 0;
        if (GetCurrentPage() < 0 || GetCurrentPage() >= GetCount())
            return 0;
        // With a detail band ending at 400 and a page footer ending at 1000, the answer is 400.
        for (const TRecordedBand& band : Current().Bands)
            if (band.ClassName != "TvezPageFooter" && band.ClassName != "TvezOverlay")
                y = std::max(y, band.Top + band.Height);
        return y;
    }
    void IncLogicalPageNumber() override
    {
        if (Skip())
            return;
        ++FCounter;
        if (GetCurrentPage() >= 0 && GetCurrentPage() < GetCount())
            Current().LogicalNo = FCounter;
        FLogical.resize(static_cast<size_t>(GetCount()));
        FLogical[static_cast<size_t>(GetCount() - 1)] = { FCounter, 0 };
    }
    void ResetLogicalPageNumber() override
    {
        if (Skip())
            return;
        // Walks back from the current page to the one numbered 1, where the run began, and gives
        // each the final counter as its total. For numbers 1 2 1 2 3 with the last page current,
        // the last three get 3 and the first two keep theirs.
        for (int i = std::min(GetCurrentPage(), static_cast<int>(FLogical.size()) - 1); i >= 0; --i) {
            FLogical[static_cast<size_t>(i)].second = FCounter;
            if (FLogical[static_cast<size_t>(i)].first == 1)
                break;
        }
        FCounter = 0;
    }
    int GetLogicalPageNo() override
    {
        const int page = GetCurrentPage();
        if (page >= 0 && page < static_cast<int>(FLogical.size()))
            return FLogical[static_cast<size_t>(page)].first;
        return page - GetFirstPage() + 1;
    }
    int GetLogicalTotalPages() override
    {
        const int page = GetCurrentPage();
        if (page >= 0 && page < static_cast<int>(FLogical.size()))
            return FLogical[static_cast<size_t>(page)].second;
        return (GetEngine() ? GetEngine()->GetTotalPages() : 0) - GetFirstPage();
    }
    void AddAnchor(const std::string& text) override
    {
        const Extended y = GetEngine() ? std::nearbyint(GetEngine()->GetCurY()) : 0;
        // The test keeps the cast within the range of int; a position that is not finite, or
        // reaches 1e9, is stored as 0.
        FAnchors.push_back({ text, GetCurrentPage(), std::isfinite(y) && std::fabs(y) < 1e9 ? static_cast<int>(y) : 0 });
    }
    int GetAnchorPage(const std::string& text) override
    {
        // Searched from the end, so the latest anchor of a repeated text wins, even over one left
        // from the first pass. Pages are stored from 0 but returned from 1, and an unknown text
        // also gives 1.
        for (auto it = FAnchors.rbegin(); it != FAnchors.rend(); ++it)
            if (it->Text == text)
                return it->Page + 1;
        return 1;
    }
    int GetAnchorCurPosition() override { return static_cast<int>(FAnchors.size()) - 1; }
    void ShiftAnchors(int from, int offset) override
    {
        // The index is that of the last anchor at an earlier GetAnchorCurPosition(), so only later
        // ones move: after 3 anchors it is 2, and anchors from index 3 on are shifted. With -1 all
        // of them are.
        for (size_t i = static_cast<size_t>(std::max(from + 1, 0)); i < FAnchors.size(); ++i) {
            FAnchors[i].Page = GetCurrentPage();
            FAnchors[i].Top = static_cast<int>(std::clamp<long long>(static_cast<long long>(FAnchors[i].Top) + offset,
                                                                     std::numeric_limits<int>::min(),
                                                                     std::numeric_limits<int>::max()));
        }
    }
    void UpdatePageDimensions(TvezReportPage*, Extended width, Extended height) override
    {
        if (GetCurrentPage() >= 0 && GetCurrentPage() < GetCount()) {
            Current().Width = width;
            Current().Height = height;
        }
    }
    void AddToSourcePage(TvezComponent*) override { }

    // The names of the bands of a page, in output order.
    std::vector<std::string> Names(int page) const
    {
        std::vector<std::string> names;
        for (const TRecordedBand& band : Pages.at(static_cast<size_t>(page)).Bands)
            names.push_back(band.Name);
        return names;
    }

private:
    struct TAnchor {
        std::string Text;
        int Page;
        int Top;
    };
    TRecordedPage& Current() { return Pages[static_cast<size_t>(GetCurrentPage())]; }
    bool Skip() const
    {
        // The final pass of a double-pass build keeps the numbers and totals of the first.
        // LogicalNo of pages recorded in it therefore stays 0, while GetLogicalPageNo() still
        // answers from FLogical.
        TvezCustomEngine* engine = GetEngine();
        return engine && engine->GetFinalPass() && engine->GetDoublePass();
    }
    static TRecordedBand Record(TvezComponent* object)
    {
        TRecordedBand band;
        band.Name = object->GetName();
        band.ClassName = ClassNameOf(object);
        band.Left = object->GetLeft();
        band.Top = object->GetTop();
        band.Width = object->GetWidth();
        band.Height = object->GetHeight();
        for (TvezComponent* child : object->GetObjects()) {
            TRecordedObject recorded;
            recorded.Name = child->GetName();
            // A nameless copy is recorded under its source's name, so TextOf() can find it.
            if (recorded.Name.empty() && child->GetSourceObject())
                recorded.Name = child->GetSourceObject()->GetName();
            recorded.Left = child->GetLeft();
            recorded.Top = child->GetTop();
            recorded.Width = child->GetWidth();
            recorded.Height = child->GetHeight();
            if (auto* component = dynamic_cast<TvezReportComponent*>(child))
                recorded.Text = component->GetComponentText();
            band.Objects.push_back(recorded);
        }
        return band;
    }

    std::vector<TRecordedBand> FCut;
    std::vector<TAnchor> FAnchors;
    // Per page: its logical number and its run's total.
    std::vector<std::pair<int, int>> FLogical;
    int FCounter { 0 };
};
