#pragma once

#include "platform/core/extended.h"
#include "report/core/model/vez_plugins.h"

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TBitmap;
class TStream;
class TStringList;
class TvezAttributePlan;
class TvezCustomCompressor;
class TvezPictureCache;
class TvezPreviewPages;
class TvezReport;
class TvezXMLDocument;
class TvezXMLItem;

// The outline of prepared pages: nested "item" elements under the root
// child "outline" of the pages' document, each with its title, page and
// vertical position.
class TvezOutline final : public TvezCustomOutline {
public:
    explicit TvezOutline(TvezPreviewPages* pages);

    int GetCount() override;
    // With no current item the entry goes under the root.
    void AddItem(const std::string& text, int top) override;
    // Raises EListError for an index of no entry.
    void LevelDown(int index) override;
    void LevelRoot() override;
    // At the root (or with none) the current item stays.
    void LevelUp() override;
    // Page and top are assigned only where the entry has them.
    void GetItem(int index, std::string& text, int& page, int& top) override;
    void ShiftItems(const TvezOutlinePosition& from, int offset) override;
    // Entries from here on come under the current item (the root when
    // there is none).
    TvezOutlinePosition GetCurPosition() override;

    // The "outline" element, made when missing.
    TvezXMLItem* Root();

private:
    TvezPreviewPages* FPages;
};

// Short names of the prepared pages' source objects: each short name
// leads to a source name ("Page" N "." object name) and its object.
class TvezDictionary final {
public:
    void Add(const std::string& shortName, const std::string& sourceName, TvezComponent* object);
    // A new short name from prefix, added; returns it.
    std::string AddUnique(const std::string& prefix, const std::string& sourceName, TvezComponent* object);
    // Prefix and the next free number after the highest taken one that
    // halving from 10000 finds.
    std::string CreateUniqueName(const std::string& prefix) const;
    // Null, or "", for an unknown short name.
    TvezComponent* GetObject(const std::string& shortName) const;
    std::string GetSourceName(const std::string& shortName) const;
    void Clear();

    // The short names in sorted order (letter case aside).
    std::vector<std::string> GetNames() const;
    int GetCount() const { return static_cast<int>(FNames.size()); }

private:
    struct TNoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    // Short name to its index in FSources.
    std::map<std::string, size_t, TNoCaseLess> FNames;
    std::vector<std::pair<std::string, TvezComponent*>> FSources;
};

// The prepared pages of a report: one XML document ("preparedreport")
// holding every page as the attribute deltas of its objects against
// copies of the template pages (the source pages), rebuilt into object
// trees on demand and kept in a small cache of built pages; page elements
// move to a swap file under memory pressure. The same document, with the
// source pages, dictionary and picture store, is the ".vp3" file.
class TvezPreviewPages final : public TvezCustomPreviewPages {
public:
    explicit TvezPreviewPages(TvezReportLink* report);
    ~TvezPreviewPages() override;

    int GetCount() override;
    // Null for an index of no page. A page element naming no source page
    // gives a blank A4 page and an error line.
    std::shared_ptr<TvezReportPage> GetPage(int index) override;
    // (0, 0) for an index of no page.
    TPoint GetPageSize(int index) override;
    void Clear() override;
    void Initialize() override;
    void AddObject(TvezComponent* object) override;
    void AddPage(TvezReportPage* page) override;
    void AddSourcePage(TvezReportPage* page) override;
    void AddToSourcePage(TvezComponent* object) override;
    void BeginPass() override;
    void ClearFirstPassPages() override;
    void CutObjects(int from) override;
    void Finish() override;
    void IncLogicalPageNumber() override;
    void ResetLogicalPageNumber() override;
    Extended PasteObjects(Extended x, Extended y) override;
    void ShiftAnchors(int from, int offset) override;
    void AddPicture(TvezPictureView* picture) override;
    bool BandExists(TvezBand* band) override;
    int GetCurPosition() override;
    int GetAnchorCurPosition() override;
    Extended GetLastY() override;
    int GetLogicalPageNo() override;
    int GetLogicalTotalPages() override;
    void AddEmptyPage(int index) override;
    void DeletePage(int index) override;
    void ModifyPage(int index, TvezReportPage* page) override;
    void AddFrom(TvezReportLink* report) override;
    // Partial loading from a stream the caller keeps reads a copy of the
    // rest of it, which the document owns; a load that fails for any
    // reason leaves the pages empty and tells the caller: false for a
    // stream that cannot be unpacked (its error went to the report's error
    // handler), the error passed on for any other.
    bool LoadFromStream(TStream& stream, bool allowPartialLoading = false) override;
    // Hands the stream over: with partial loading the document keeps it
    // as the backing stream of the pages left in it, and frees it.
    bool LoadFromStream(std::unique_ptr<TStream> stream, bool allowPartialLoading);
    void SaveToStream(TStream& stream) override;
    // Reads the whole file; true when it loaded. A missing file returns
    // false and changes nothing, unless exceptionIfNotFound; a file that
    // cannot be unpacked returns false as LoadFromStream does.
    bool LoadFromFile(const std::string& fileName, bool exceptionIfNotFound = false) override;
    // Written aside and renamed over the file, so that the file a partial
    // load still reads from is never torn.
    void SaveToFile(const std::string& fileName) override;
    void AddAnchor(const std::string& text) override;
    // From 1; 1 when there is no such anchor.
    int GetAnchorPage(const std::string& text) override;
    void UpdatePageDimensions(TvezReportPage* page, Extended width, Extended height) override;
    // Paints page index with the paper's top-left corner at (offsetX,
    // offsetY); on a screen, only what the clip shows (and 20 pixels
    // around it), on a printer only printable objects, on a metafile
    // everything.
    void DrawPage(int index, TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX,
        Extended offsetY) override;
    // The object under the mouse answers with its cursor and, on a click,
    // its link, drill-down or click script.
    void ObjectOver(int index, int x, int y, TMouseButton button, TShiftState shift, Extended scale,
        Extended offsetX, Extended offsetY, bool click, TCursor& cursor) override;
    // Hands the filter the chosen pages object by object. False when the
    // options dialog was cancelled, the filter's Start declined, or an
    // error ended the export (shown once through the common handler).
    bool Export(TvezCustomExportFilter* filter) override;
    // Prints on the current printer as the report's print options say,
    // after the print dialog when they ask for it.
    bool Print() override;

    // The last anchor of that text (letter case aside), or null.
    TvezXMLItem* FindAnchor(const std::string& text);
    void ClearPageCache();
    void ClearSourcePages();
    // A page's objects are rebuilt through one attribute plan per source
    // object, so that the source's own attributes are read once (on by
    // default); off, every object's text is read whole. Both give the same
    // objects.
    void SetAttributePlans(bool value) { FUseAttributePlans = value; }
    // The element of the page being written, brought into memory; null
    // when there is none.
    TvezXMLItem* CurXMLPage();
    // The source copy of that short name, or null.
    TvezComponent* GetObject(const std::string& shortName) const;

    TvezXMLDocument& GetDocument() const { return *FPagesDocument; }
    TvezDictionary& GetDictionary() const { return *FNameDictionary; }
    TvezPictureCache& GetPictureCache() const { return *FPictureCache; }
    int GetSourcePageCount() const { return static_cast<int>(FSourcePageList.size()); }
    TvezReportPage* GetSourcePage(int index) const { return FSourcePageList.at(static_cast<size_t>(index)).get(); }
    // The built pages in the cache, most recently used first.
    int GetPagesInCache() const { return static_cast<int>(FPageCache.size()); }
    int64_t GetAddedXMLBytes() const { return FAddedXMLBytes; }
    int GetCopyNo() const { return FCopyNo; }
    void SetCopyNo(int value) { FCopyNo = value; }
    Extended GetPrintScale() const { return FPrintScale; }
    void SetPrintScale(Extended value) { FPrintScale = value; }
    // The child of the root of that name, made at the end when missing.
    TvezXMLItem* RootChild(const std::string& name);

    // Estimated memory of one element beyond its name and attributes.
    static constexpr int64_t ElementOverhead = 64;

private:
    bool DoLoadFromStream(TStream& stream, std::unique_ptr<TStream> owned);
    void DoSaveToStream(TStream& stream);
    void AfterLoad();
    void BeforeSave();
    void AddObjectTo(TvezXMLItem* parent, TvezComponent* object);
    void SetSourceNames(TvezComponent* copy, TvezComponent* original, int pageIndex);
    std::shared_ptr<TvezReportPage> BuildPage(int index, TvezXMLItem* item);
    // A page for one walk over all pages: the cached one when there is one,
    // otherwise built for the moment and kept nowhere.
    std::shared_ptr<TvezReportPage> PassingPage(int index);
    void BuildObjects(TvezXMLItem* element, TvezComponent* parent, TvezReportPage* page);
    void CachePage(int index, std::shared_ptr<TvezReportPage> page);
    int SourcePageOfName(const std::string& name) const;
    bool EngineRunning() const;
    bool FinalPass() const;
    bool UseFileCache() const;
    TvezReport* Report() const;
    TStringList* Errors() const;
    void AddError(const std::string& text) const;
    // "The object cannot be copied", naming it and its class.
    static std::string CannotCopy(TvezComponent* object);
    bool ExportPages(TvezCustomExportFilter& filter, const TStringList& pageNumbers, TBitmap& measure);
    void ExportPage(TvezCustomExportFilter& filter, int index, TBitmap& measure);
    void ExportObject(TvezCustomExportFilter& filter, TvezComponent* object, TBitmap& measure);
    void OpenLink(const std::string& url);

    bool FPartialLoad { false };
    int FCopyNo { 0 };
    std::unique_ptr<TvezDictionary> FNameDictionary;
    int FPassStartObjects { 0 };
    int FPassStartPage { -1 };
    int FLogicalPageCounter { 0 };
    // Key = page index; entry 0 is the most recently used.
    std::vector<std::pair<int, std::shared_ptr<TvezReportPage>>> FPageCache;
    TvezXMLItem* FPagesElement { nullptr };
    std::unique_ptr<TvezPictureCache> FPictureCache;
    Extended FPrintScale { 1 };
    std::vector<std::unique_ptr<TvezReportPage>> FSourcePageList;
    TStream* FWorkStream { nullptr };
    std::unique_ptr<TvezXMLDocument> FPagesDocument;
    int64_t FAddedXMLBytes { 0 };
    // Page elements the engine wrote into since the last Clear: only they
    // must be written out again when evicted; any other one still reads
    // back from where it was read.
    std::set<const TvezXMLItem*> FWrittenPages;
    bool FUseAttributePlans { true };
    // By source object; a plan checks the text it was made from itself, so
    // one left by a freed object at the same address is only remade.
    std::unordered_map<const TvezComponent*, std::unique_ptr<TvezAttributePlan>> FAttributePlans;
};
