/*
 * Owns the configuration objects and the events table, and hands each record received from the
 * controller to the item it belongs to. DataModuleCreate fills every collection with its full
 * range of ids, so the Store methods only look up and overwrite items and never add one. New
 * discards and rebuilds the objects, whereas AssignConfiguration copies into those that exist.
 */
#include "config/file_data.h"

TFileData* FileData = nullptr;

namespace {

// Both ends are included, so collections numbered from 0 pass their count less one. That count
// must not be 0: unsigned 0 - 1 wraps to the largest id, and id <= last would then hold forever.
template <typename T>
void Fill(TCache<T>& cache, uint32_t first, uint32_t last)
{
    for (uint32_t id = first; id <= last; ++id)
        cache.Add(T(id));
}

// Appliers look items up by the controller's index; a negative index can
// name no item.
template <typename T>
T* FindIndex(TCache<T>* cache, int index)
{
    // The sign is tested before the cast, which would turn -1 into 4294967295. A null cache, as
    // after DataModuleDestroy, also gives null, and the Store methods then do nothing.
    return cache && index >= 0 ? cache->Find(static_cast<uint32_t>(index)) : nullptr;
}

}

TFileData::TFileData(TComponent* AOwner)
    : TComponent(AOwner)
{
    SetName("FileData");
    // Created once here and not in DataModuleCreate, so New keeps the same table object and field
    // definitions. It has to exist before DataModuleCreate runs, which ends by calling
    // ClearEvents.
    cdsEvents = new TDataSet(this);
    cdsEvents->SetName("cdsEvents");
    cdsEvents->AddFieldDef("DateTime", TFieldType::ftDateTime);
    cdsEvents->AddFieldDef("Event", TFieldType::ftInteger);
    cdsEvents->AddFieldDef("EventString", TFieldType::ftString, 255);
    cdsEvents->AddFieldDef("DeviceType", TFieldType::ftInteger);
    cdsEvents->AddFieldDef("Device", TFieldType::ftInteger);
    cdsEvents->AddFieldDef("DeviceString", TFieldType::ftString, 255);
    cdsEvents->AddFieldDef("Card", TFieldType::ftInteger);
    cdsEvents->AddFieldDef("User", TFieldType::ftString, 255);
    cdsEvents->AddFieldDef("Line", TFieldType::ftBoolean, 0, TFieldKind::fkCalculated);
    cdsEvents->OnCalcFields = [this](TDataSet* DataSet) { cdsEventsCalcFields(DataSet); };
    DataModuleCreate();
}

TFileData::~TFileData()
{
    DataModuleDestroy();
}

void TFileData::DataModuleCreate()
{
    FCards = std::make_unique<TCache<TCardsCacheItem>>(btCards);
    FReaders = std::make_unique<TCache<TReadersCacheItem>>(btReaders);
    FTimeZones = std::make_unique<TCache<TTZCacheItem>>(btTimeZones);
    FHolidays = std::make_unique<TCache<THolidaysCacheItem>>(btHolidays);
    FLinks = std::make_unique<TCache<TIVCacheItem>>(btLinks);
    FController = std::make_unique<TControllerItem>(btController);
    FReaderModes = std::make_unique<TReaderMode>(btReaderModes);
    FOperators = std::make_unique<TCache<TOperatorsCacheItem>>(btOperators);
    // Card ids run from 1 to 10000 while the other collections start at 0, so index 0 names a
    // reader but no card.
    Fill(*FCards, 1, CardCount);
    Fill(*FReaders, 0, ReaderCount - 1);
    Fill(*FTimeZones, 0, TimeZoneCount - 1);
    Fill(*FHolidays, 0, HolidayCount - 1);
    Fill(*FLinks, 0, LinkCount - 1);
    Fill(*FOperators, 0, OperatorCount - 1);
    ClearEvents();
}

void TFileData::ClearEvents()
{
    cdsEvents->SetFiltered(false);
    cdsEvents->SetFilter("");
    // Closing and creating the table again drops its rows but keeps its field definitions. The
    // first call comes from the constructor, when the table has not been opened yet.
    cdsEvents->Close();
    cdsEvents->CreateDataSet();
}

void TFileData::DataModuleDestroy()
{
    // Released in reverse order of creation. Each reset leaves its pointer null, which the null
    // checks of the Store methods rely on; the events table is closed but not deleted.
    FOperators.reset();
    FReaderModes.reset();
    FController.reset();
    FLinks.reset();
    FHolidays.reset();
    FTimeZones.reset();
    FReaders.reset();
    FCards.reset();
    cdsEvents->Close();
}

void TFileData::New()
{
    DataModuleDestroy();
    DataModuleCreate();
}

void TFileData::AssignConfiguration(const TFileData& source)
{
    if (&source == this)
        return;
    // Both modules must hold their objects at this point, since these pointers are used without
    // the null checks of the Store methods.
    FCards->Assign(*source.FCards);
    FReaders->Assign(*source.FReaders);
    FTimeZones->Assign(*source.FTimeZones);
    FHolidays->Assign(*source.FHolidays);
    FLinks->Assign(*source.FLinks);
    *FController = *source.FController;
    *FReaderModes = *source.FReaderModes;
    FOperators->Assign(*source.FOperators);
}

void TFileData::StoreCfg(const TVeskCfgData& cfg)
{
    if (FController)
        FController->SetFromController(cfg);
}

void TFileData::StoreCell(int index, const TVeskCellData& cell)
{
    if (TCardsCacheItem* card = FindIndex(FCards.get(), index))
        card->SetFromController(cell);
}

void TFileData::StoreRdrCfg(int index, const TVeskRdrCfgData& cfg)
{
    if (TReadersCacheItem* reader = FindIndex(FReaders.get(), index))
        reader->SetFromController(cfg);
}

void TFileData::StoreRdrModes(const TVeskRdrModes& modes)
{
    if (FReaderModes)
        FReaderModes->SetFromController(modes);
}

void TFileData::StoreTimeZone(int index, const TVeskTzData& tz)
{
    if (TTZCacheItem* zone = FindIndex(FTimeZones.get(), index))
        zone->SetFromController(tz);
}

void TFileData::StoreHoliday(int index, int flags, TDateTime date)
{
    // The flags are narrowed to their low eight bits: 257 would be stored as 1. StoreOperator
    // treats its rights the same way.
    if (THolidaysCacheItem* holiday = FindIndex(FHolidays.get(), index))
        holiday->SetFromController(static_cast<uint8_t>(flags), date);
}

void TFileData::StoreLink(int index, const TVeskLinkData& link)
{
    if (TIVCacheItem* item = FindIndex(FLinks.get(), index))
        item->SetFromController(link);
}

void TFileData::StoreOperator(int index, int rights, const std::string& name, const std::string& password)
{
    if (TOperatorsCacheItem* item = FindIndex(FOperators.get(), index))
        item->SetFromController(static_cast<uint8_t>(rights), name, password);
}

void TFileData::cdsEventsCalcFields(TDataSet* DataSet)
{
    // Record numbers 1 and 3 give true, 2 gives false; 0 or a negative number also gives false, as
    // -1 % 2 is -1 in C++.
    DataSet->FieldByName("Line")->SetAsBoolean(DataSet->GetRecNo() % 2 == 1);
}
