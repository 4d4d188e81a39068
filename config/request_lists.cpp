/*
 * Turns a configuration into the ordered requests of an exchange with one controller. An upload
 * takes either everything or only the items marked as modified, and a download asks for
 * everything. Most items get a request each, while links and cards are gathered into runs that are
 * closed when the ids break off or the run is full. Both builders append to the caller's list
 * without clearing it, and neither changes the modified flags.
 */
#include "config/file_data.h"

#include "platform/core/exception.h"

// The request lists of an exchange. Packing keeps a full upload short: a
// free card cell costs one byte of a frame and a used one 18, so runs of
// consecutive cells share frames, as runs of consecutive event links do.

namespace {

// A run of consecutive cards costs at most this many units: a used cell 32,
// a free one 1, so at most 7 used cells or 249 free ones.
constexpr int CardRunLimit = 250;
// Used and free cells share one budget: 7 used cells cost 224, and 25 free ones still fit beside
// them, since 224 + 25 is 249.
constexpr int UsedCardCost = 32;
constexpr int FreeCardCost = 1;

bool Selected(bool all, uint8_t modified) { return all || modified != 0; }

// The cache itself holds the position of the walk, so nothing called inside the loop may walk the
// same cache.
template <typename T>
void AddSetRequests(TCache<T>& cache, uint8_t addr, bool all, TVeskRequestList& list)
{
    for (T* item = cache.First(); !cache.Eof(); item = cache.Next())
        if (Selected(all, item->FModified))
            list.push_back(item->MakeSetRequest(addr));
}

template <typename T>
void AddGetRequests(TCache<T>& cache, uint8_t addr, TVeskRequestList& list)
{
    for (T* item = cache.First(); !cache.Eof(); item = cache.Next())
        list.push_back(item->MakeGetRequest(addr));
}

// First is the id of Links[0] and means nothing while Links is empty.
struct TLinkRun {
    uint32_t First { 0 };
    std::vector<TVeskLinkData> Links;
};

void CloseLinkRun(TLinkRun& run, uint8_t addr, TVeskRequestList& list)
{
    auto request = std::make_unique<TVeskRequest>();
    request->SetLinkSeq(addr, static_cast<int>(run.First), run.Links.data(), static_cast<int>(run.Links.size()));
    list.push_back(std::move(request));
    // An empty vector is the sign that no run is open, so the next link sets First anew.
    run.Links.clear();
}

// Cost is the sum of the costs of the cells gathered so far; First is the id of Cells[0].
struct TCardRun {
    uint32_t First { 0 };
    int Cost { 0 };
    std::vector<TVeskCellData> Cells;
};

// A run goes out in as many requests as its cells need frames.
void CloseCardRun(TCardRun& run, uint8_t addr, TVeskRequestList& list)
{
    size_t done = 0;
    while (done < run.Cells.size()) {
        auto request = std::make_unique<TVeskRequest>();
        // SetCellSeq tells how many cells it took, and the rest go into the next request. With 7
        // cells from id 10, if the first request takes 4, the second starts at id 14 with 3 left.
        int written = request->SetCellSeq(addr, static_cast<int>(run.First + done), run.Cells.data() + done,
            static_cast<int>(run.Cells.size() - done));
        // Without progress the loop would never end. Requests already added stay in the list.
        if (written <= 0)
            throw EInvalidOperation("A card cell does not fit a request frame");
        list.push_back(std::move(request));
        done += static_cast<size_t>(written);
    }
    run.Cells.clear();
    run.Cost = 0;
}

// Get requests for consecutive ids in runs of at most runLength.
template <typename T, typename TBuild>
void AddRunsOfGets(TCache<T>& cache, int runLength, TVeskRequestList& list, TBuild build)
{
    // Only the first id and a count are kept, so the cache must hold its ids in order and without
    // gaps.
    int first = -1;
    int length = 0;
    for (T* item = cache.First(); !cache.Eof(); item = cache.Next()) {
        if (length == 0)
            first = static_cast<int>(item->FId);
        // With a runLength of 4, ids 0 to 9 give the runs 0 to 3 and 4 to 7 here, and 8 to 9 after
        // the loop.
        if (++length == runLength) {
            list.push_back(build(first, length));
            length = 0;
        }
    }
    if (length > 0)
        list.push_back(build(first, length));
}

}

void TFileData::BuildUploadList(uint8_t Addr, bool All, TVeskRequestList& List) const
{
    AddSetRequests(*FReaders, Addr, All, List);
    AddSetRequests(*FTimeZones, Addr, All, List);
    AddSetRequests(*FHolidays, Addr, All, List);

    TLinkRun links;
    for (TIVCacheItem* link = FLinks->First(); !FLinks->Eof(); link = FLinks->Next()) {
        if (!Selected(All, link->FModified))
            continue;
        // A request carries one first id and a count, so a skipped link must end the run: modified
        // links 5, 6 and 9 go out as 5 to 6 and 9 alone. The check comes before the link is added,
        // so the link that breaks the run opens the next one.
        if (!links.Links.empty()
            && (links.Links.size() >= VeskMaxLinksPerRun || link->FId != links.First + links.Links.size()))
            CloseLinkRun(links, Addr, List);
        if (links.Links.empty())
            links.First = link->FId;
        links.Links.push_back(link->GetLinkData());
    }
    // The last run has no following link to close it.
    if (!links.Links.empty())
        CloseLinkRun(links, Addr, List);

    if (Selected(All, FController->FModified))
        List.push_back(FController->MakeSetRequest(Addr));
    if (Selected(All, FReaderModes->FModified))
        List.push_back(FReaderModes->MakeSetRequest(Addr));
    AddSetRequests(*FOperators, Addr, All, List);

    TCardRun cards;
    for (TCardsCacheItem* card = FCards->First(); !FCards->Eof(); card = FCards->Next()) {
        if (!Selected(All, card->FModified))
            continue;
        int cost = card->GetUsed() ? UsedCardCost : FreeCardCost;
        // The cost is tested with the new card included, so a run stays below the limit: after 7
        // used cells an eighth would make 256 and starts a new run.
        if (!cards.Cells.empty()
            && (cards.Cost + cost >= CardRunLimit || card->FId != cards.First + cards.Cells.size()))
            CloseCardRun(cards, Addr, List);
        if (cards.Cells.empty())
            cards.First = card->FId;
        cards.Cells.push_back(card->GetCellData());
        cards.Cost += cost;
    }
    if (!cards.Cells.empty())
        CloseCardRun(cards, Addr, List);
}

// Unlike the upload, this looks at no modified flag. The items held now decide which ids are asked
// for, so an empty collection asks for nothing.
void TFileData::BuildDownloadList(uint8_t Addr, TVeskRequestList& List) const
{
    List.push_back(FController->MakeGetRequest(Addr));
    List.push_back(FReaderModes->MakeGetRequest(Addr));
    AddGetRequests(*FReaders, Addr, List);
    AddGetRequests(*FTimeZones, Addr, List);
    AddGetRequests(*FHolidays, Addr, List);
    AddRunsOfGets(*FLinks, VeskMaxLinksPerRun, List, [Addr](int first, int count) {
        auto request = std::make_unique<TVeskRequest>();
        request->GetLink(Addr, first, count);
        return request;
    });
    AddGetRequests(*FOperators, Addr, List);
    AddRunsOfGets(*FCards, VeskMaxCellsPerGet, List, [Addr](int first, int count) {
        auto request = std::make_unique<TVeskRequest>();
        request->GetCell(Addr, first, count);
        return request;
    });
}
