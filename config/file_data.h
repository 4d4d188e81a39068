#pragma once

#include "config/cache.h"
#include "config/card_item.h"
#include "config/controller_item.h"
#include "config/holiday_item.h"
#include "config/link_item.h"
#include "config/operator_item.h"
#include "config/reader_item.h"
#include "config/reader_mode.h"
#include "config/time_zone_item.h"
#include "platform/core/component.h"
#include "platform/core/local_text.h"
#include "platform/data/data_set.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Requests queued for one controller, in the order they are to be sent.
using TVeskRequestList = std::vector<std::unique_ptr<TVeskRequest>>;

// The ".vsk" file: "Vostrelian!" and the file version, then the blocks.
constexpr char VskMagic[] = "Vostrelian!";
constexpr size_t VskMagicSize = 11;
constexpr uint8_t VskFileVersion = 1;
// The largest file accepted: far above what any configuration needs (about
// 2.8 MB with every card holder's name at its longest), so that a wrong
// file is refused before it is read into memory.
constexpr size_t VskMaxFileSize = 64u << 20;

// Why a file was refused, for tests and callers that act on the kind; the
// offset and block type where the file stops being understood.
enum class TVskLoadFailureKind { None, NotFound, NotRegular, Unreadable, WrongFormat, Damaged, BlockNotRead, TrailingBytes };

struct TVskLoadFailure {
    TVskLoadFailureKind Kind { TVskLoadFailureKind::None };
    // BlockNotRead: the type of the block expected; Damaged: the block that
    // could not be read, 0 when the damage lies outside every block.
    uint8_t BlockType { 0 };
    // BlockNotRead, TrailingBytes: where reading stopped; Damaged within a
    // block: where that block starts.
    size_t Offset { 0 };
};

// How a file's cards reach the configuration, chosen before the file is
// read. The cards, ten thousand of them, have no copy: they are read into
// the configuration's own collection.
enum class TVskCardReading {
    // Over cards that are all as a new configuration has them (the first
    // open of a run): the records go straight into the items where they
    // stand, while their ids follow the items' order, and a refused file has
    // the cards made new again. Nothing needs keeping, and the cards are
    // read once.
    InPlace,
    // Over any other cards: checked with the other blocks, and read into the
    // collection once the whole file passed. The block is read twice, so
    // only from bytes held whole, the same both times.
    CheckThenCommit,
};

// The configuration of one controller and the events table: one instance,
// FileData, lives for the whole run. Editors, frames and dialogs hold
// pointers to items, valid until the next New or successful load.
class TFileData final : public TComponent {
public:
    explicit TFileData(TComponent* AOwner);
    ~TFileData() override;

    void DataModuleCreate();
    void DataModuleDestroy();
    // A new configuration: every object recreated with its defaults (every
    // modified flag 0) and the events table emptied.
    void New();

    // Writes the whole file atomically: on any failure the old file stays
    // as it was and Exception says why.
    void SaveToFile(const std::string& FileName);
    // The configuration as the file holds it. False, with the configuration
    // untouched and GetLoadError saying why, for a missing, unreadable,
    // foreign or damaged file.
    bool LoadFromFile(const std::string& FileName);
    const std::string& GetLoadError() const { return FLoadError; }
    // The same message in pieces a language file may replace (section
    // "FileData" of the language file).
    const TLocalMessage& GetLoadMessage() const { return FLoadMessage; }
    const TVskLoadFailure& GetLoadFailure() const { return FLoadFailure; }
    // The whole file's bytes, as SaveToFile writes them.
    std::string SaveToBytes() const;
    // Loads from bytes already read; FileName only names them in messages.
    bool LoadFromBytes(const std::string& bytes, const std::string& FileName);

    // Requests of a whole upload (All) or of the changed items only, and of
    // a download, for the controller at address Addr.
    void BuildUploadList(uint8_t Addr, bool All, TVeskRequestList& List) const;
    void BuildDownloadList(uint8_t Addr, TVeskRequestList& List) const;

    // Makes the eight configuration objects copies of source's, modified
    // flags included, each item assigned where it stands: the pointers that
    // editors and frames hold stay valid. The events table is not touched.
    // A download works on such a copy and is assigned back when it ends
    // whole.
    void AssignConfiguration(const TFileData& source);

    // Records received from the controller, stored without touching any
    // modified flag; an index without an item is ignored.
    void StoreCfg(const TVeskCfgData& cfg);
    void StoreCell(int index, const TVeskCellData& cell);
    void StoreRdrCfg(int index, const TVeskRdrCfgData& cfg);
    void StoreRdrModes(const TVeskRdrModes& modes);
    void StoreTimeZone(int index, const TVeskTzData& tz);
    void StoreHoliday(int index, int flags, TDateTime date);
    void StoreLink(int index, const TVeskLinkData& link);
    void StoreOperator(int index, int rights, const std::string& name, const std::string& password);

    // Empties the events table for a new download, its filter off and
    // cleared: rows of the new download are never hidden by an old filter.
    void ClearEvents();

    // Shades every other row: Line is true for the odd positions among the
    // rows the current filter shows, the same however often a row is read.
    void cdsEventsCalcFields(TDataSet* DataSet);

    // The events table: DateTime, Event, EventString, DeviceType, Device,
    // DeviceString, Card, User and the calculated Line. Owned by the module.
    TDataSet* cdsEvents { nullptr };

    // The eight configuration objects, in file order (operators last).
    std::unique_ptr<TCache<TCardsCacheItem>> FCards;
    std::unique_ptr<TCache<TReadersCacheItem>> FReaders;
    std::unique_ptr<TCache<TTZCacheItem>> FTimeZones;
    std::unique_ptr<TCache<THolidaysCacheItem>> FHolidays;
    std::unique_ptr<TCache<TIVCacheItem>> FLinks;
    std::unique_ptr<TControllerItem> FController;
    std::unique_ptr<TReaderMode> FReaderModes;
    std::unique_ptr<TCache<TOperatorsCacheItem>> FOperators;

private:
    // What one reading of a file came to. NeedWholeBytes: cards read in
    // place turned out not to follow the items' order; they are new again,
    // and the file is to be read from bytes held whole, its cards checked
    // then committed.
    enum class TLoadResult { Loaded, Refused, NeedWholeBytes };

    void SetLoadError(TLocalMessage text);
    void SetFileLoadError(const std::string& FileName, int error);
    TLoadResult Refuse(TVskLoadFailure failure, TLocalMessage text);
    // The file read a piece at a time, its cards in place.
    TLoadResult LoadInPieces(const std::string& FileName);
    // Bytes held whole, read again checked when cards read in place need it.
    bool LoadWhole(std::string_view bytes, const std::string& FileName, TVskCardReading cards);
    // One reading of the file from the reader.
    TLoadResult Load(TVskReader& reader, const std::string& FileName, TVskCardReading cards);

    std::string FLoadError;
    TLocalMessage FLoadMessage;
    TVskLoadFailure FLoadFailure;
};

// The one configuration of the program, created at start-up.
extern TFileData* FileData;
