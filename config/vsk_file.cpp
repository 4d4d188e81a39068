#include "config/file_data.h"

#include "platform/core/file_io.h"

#include <cerrno>
#include <cstring>

// The ".vsk" file (little-endian, packed):
//
//   offset  size  content
//   0       11    "Vostrelian!"
//   11      1     file version: 1 is written; 0 (without the operators
//                 block) and 1 are read
//   12            blocks of cards, readers, time zones, holidays, event
//                 links, controller settings, reader modes, operators
//
// A file is read whole into copies of the objects and the copies replace
// the configuration only when everything was read, so a refused file leaves
// the configuration as it was. The cards, ten thousand of them, have no
// copy: their items' memory carries the file's cards. Over cards that are
// all as a new configuration has them (the first open of a run) the file's
// cards are read straight in, where they stand, and a refused file has
// them made new again: nothing needs keeping and the cards are read once.
// Over any other cards they are only checked with the rest, and once the
// whole file passed their block is read again into the collection.
// Whatever their versions, the blocks must tile the file exactly: each
// block's records, read in the layout of its version, end where the block
// ends, and the file ends where its last block does.

namespace {

constexpr size_t VskHeaderSize = 12;

// The objects read from one file before they replace the configuration.
struct TLoadedConfig {
    std::unique_ptr<TCache<TReadersCacheItem>> Readers { std::make_unique<TCache<TReadersCacheItem>>(btReaders) };
    std::unique_ptr<TCache<TTZCacheItem>> TimeZones { std::make_unique<TCache<TTZCacheItem>>(btTimeZones) };
    std::unique_ptr<TCache<THolidaysCacheItem>> Holidays { std::make_unique<TCache<THolidaysCacheItem>>(btHolidays) };
    std::unique_ptr<TCache<TIVCacheItem>> Links { std::make_unique<TCache<TIVCacheItem>>(btLinks) };
    std::unique_ptr<TControllerItem> Controller;
    std::unique_ptr<TReaderMode> ReaderModes;
    std::unique_ptr<TCache<TOperatorsCacheItem>> Operators;
};

// Reads one block; false when the object stepped back over a block that is
// not its own, so that nothing of the file was read for it.
template <typename T>
bool LoadBlock(T& object, TVskReader& reader, const char* key, const char* name)
{
    size_t start = reader.Position();
    reader.SetContext({ key, name, {} });
    object.Load(&reader);
    return reader.Position() != start;
}

// A collection's block read with every check of its load, keeping nothing.
template <typename T>
struct TCheckOnly {
    const TCache<T>& Collection;
    void Load(TVskReader* reader) const { Collection.Check(reader); }
};

// A new configuration's cards read over where they stand; InPlace false
// when a record's id was not the next card's, so that the block must be
// read the other way.
struct TReadOverNew {
    TCache<TCardsCacheItem>& Collection;
    bool InPlace { true };
    void Load(TVskReader* reader) { InPlace = Collection.LoadOver(reader); }
};

// Makes every card new again when it goes, unless kept: a new
// configuration's cards, some of them read over, after a refused file.
class TRenewCards final {
public:
    explicit TRenewCards(TCache<TCardsCacheItem>* cards)
        : FCards(cards)
    {
    }
    TRenewCards(const TRenewCards&) = delete;
    TRenewCards& operator=(const TRenewCards&) = delete;
    ~TRenewCards()
    {
        if (FCards)
            FCards->ForEach([](TCardsCacheItem& card) { card = TCardsCacheItem(card.FId); });
    }

    void Keep() { FCards = nullptr; }

private:
    TCache<TCardsCacheItem>* FCards;
};

bool CardsAreNew(const TCache<TCardsCacheItem>& cards)
{
    return cards.AllOf([](const TCardsCacheItem& card) { return card.IsNew(); });
}

// A file that could not be read while it was read in pieces: the system's
// error number, for the message.
class EVskReadFailed final : public Exception {
public:
    explicit EVskReadFailed(int error)
        : Exception(std::strerror(error))
        , FError(error)
    {
    }
    int GetError() const { return FError; }

private:
    int FError;
};

// A file read a piece at a time into one small buffer.
class TVskFileSource final : public TVskSource {
public:
    size_t Size() const override { return File.Size(); }
    size_t SizeNow() const override { return File.SizeNow(); }
    // A buffer's worth: need, at most a record's length, always fits.
    std::string_view Fetch(size_t offset, size_t) override
    {
        if (!FBuffer)
            FBuffer = std::make_unique_for_overwrite<char[]>(BufferSize);
        ssize_t n = File.ReadAt(offset, FBuffer.get(), BufferSize);
        if (n < 0)
            throw EVskReadFailed(errno);
        return { FBuffer.get(), static_cast<size_t>(n) };
    }

    TFilePieceReader File;

private:
    // Far longer than any record (a name is at most 255 bytes), and few
    // pages of memory.
    static constexpr size_t BufferSize = 16384;
    std::unique_ptr<char[]> FBuffer;
};

// The fixed start of every message of a file that was not loaded.
constexpr const char* LoadErrorPrefix = "Error load file. ";

TLocalMessage DamagedFile(const std::string& FileName, TLocalMessage detail)
{
    TLocalMessage text { PlainText(LoadErrorPrefix), { "LoadDamaged", "Файл %s повреждён", { FileName } },
        PlainText(": ") };
    text.insert(text.end(), detail.begin(), detail.end());
    return text;
}

}

std::string TFileData::SaveToBytes() const
{
    // The file's bytes are taken at once rather than grown, which would copy
    // them several times, each time into fresh memory: the blocks after the
    // cards are made first (a few kilobytes), and the cards' block is given
    // the room its records can take at most.
    TVskWriter rest;
    FReaders->Save(&rest);
    FTimeZones->Save(&rest);
    FHolidays->Save(&rest);
    FLinks->Save(&rest);
    FController->Save(&rest);
    FReaderModes->Save(&rest);
    FOperators->Save(&rest);
    size_t cards = VskBlockHeaderSize;
    FCards->ForEach([&](const TCardsCacheItem& card) { cards += card.SizeBound(); });
    TVskWriter writer;
    writer.Reserve(VskHeaderSize + cards + rest.Position());
    for (size_t i = 0; i < VskMagicSize; ++i)
        writer.PutByte(static_cast<uint8_t>(VskMagic[i]));
    writer.PutByte(VskFileVersion);
    FCards->Save(&writer);
    writer.PutBytes(rest.Bytes());
    return writer.TakeBytes();
}

void TFileData::SaveToFile(const std::string& FileName)
{
    WriteFileAtomic(FileName, SaveToBytes());
}

void TFileData::SetLoadError(TLocalMessage text)
{
    FLoadMessage = std::move(text);
    FLoadError = RenderMessage(FLoadMessage);
}

bool TFileData::LoadFromFile(const std::string& FileName)
{
    SetLoadError({});
    FLoadFailure = {};
    switch (FileKindOf(FileName)) {
    case TFileKind::Missing:
        FLoadFailure.Kind = TVskLoadFailureKind::NotFound;
        SetLoadError({ PlainText(LoadErrorPrefix), { "LoadNotFound", "Файл %s не найден.", { FileName } } });
        return false;
    case TFileKind::Other:
        // A folder, FIFO or device is never opened: a FIFO would block.
        FLoadFailure.Kind = TVskLoadFailureKind::NotRegular;
        SetLoadError({ PlainText(LoadErrorPrefix),
            { "LoadNotRegular", "%s не является обычным файлом (это папка, канал или устройство).", { FileName } } });
        return false;
    case TFileKind::Regular:
        break;
    }
    // Over a new configuration's cards the file is read where the reading
    // stands, a piece at a time, into no buffer of its own: its cards go
    // straight into the collection. Otherwise, or when its cards cannot be
    // read so, the file is read whole first.
    if (CardsAreNew(*FCards)) {
        const TLoadResult result = LoadInPieces(FileName);
        if (result != TLoadResult::NeedWholeBytes)
            return result == TLoadResult::Loaded;
    }
    std::string bytes;
    if (!ReadWholeFile(FileName, bytes, VskMaxFileSize)) {
        SetFileLoadError(FileName, errno);
        return false;
    }
    return LoadWhole(bytes, FileName, TVskCardReading::CheckThenCommit);
}

TFileData::TLoadResult TFileData::LoadInPieces(const std::string& FileName)
{
    TVskFileSource source;
    if (!source.File.Open(FileName, VskMaxFileSize)) {
        SetFileLoadError(FileName, errno);
        return TLoadResult::Refused;
    }
    try {
        TVskReader reader(source);
        return Load(reader, FileName, TVskCardReading::InPlace);
    } catch (const EVskReadFailed& e) {
        SetFileLoadError(FileName, e.GetError());
        return TLoadResult::Refused;
    }
}

void TFileData::SetFileLoadError(const std::string& FileName, int error)
{
    // The program's own words, the system's reason after them.
    FLoadFailure.Kind = TVskLoadFailureKind::Unreadable;
    if (error == EFBIG)
        SetLoadError({ PlainText(LoadErrorPrefix), { "LoadTooLarge",
            "Файл %s больше %d байт: это не файл конфигурации.", { FileName, int64_t { VskMaxFileSize } } } });
    else
        SetLoadError({ PlainText(LoadErrorPrefix),
            { "LoadUnreadable", "Не удалось прочитать файл %s: %s", { FileName, std::string(std::strerror(error)) } } });
}

bool TFileData::LoadFromBytes(const std::string& bytes, const std::string& FileName)
{
    return LoadWhole(bytes, FileName, CardsAreNew(*FCards) ? TVskCardReading::InPlace : TVskCardReading::CheckThenCommit);
}

bool TFileData::LoadWhole(std::string_view bytes, const std::string& FileName, TVskCardReading cards)
{
    TVskReader reader(bytes);
    TLoadResult result = Load(reader, FileName, cards);
    if (result == TLoadResult::NeedWholeBytes) {
        // The bytes are whole already: read again, the cards (new again)
        // checked with the rest.
        TVskReader again(bytes);
        result = Load(again, FileName, TVskCardReading::CheckThenCommit);
    }
    return result == TLoadResult::Loaded;
}

TFileData::TLoadResult TFileData::Refuse(TVskLoadFailure failure, TLocalMessage text)
{
    FLoadFailure = failure;
    SetLoadError(std::move(text));
    return TLoadResult::Refused;
}

TFileData::TLoadResult TFileData::Load(TVskReader& reader, const std::string& FileName, TVskCardReading cards)
{
    SetLoadError({});
    FLoadFailure = {};
    // The magic is read as text up to its first zero byte, from a zeroed
    // header when the file is shorter.
    char header[VskHeaderSize] {};
    try {
        for (size_t i = 0; i < std::min(reader.Size(), VskHeaderSize); ++i)
            header[i] = static_cast<char>(reader.GetByte());
    } catch (const EVskFormatError& e) {
        return Refuse({ TVskLoadFailureKind::Damaged }, DamagedFile(FileName, e.Text()));
    }
    if (std::string(header, strnlen(header, VskMagicSize)) != VskMagic)
        return Refuse({ TVskLoadFailureKind::WrongFormat },
            { PlainText(LoadErrorPrefix + std::string("Mistaked file format ") + FileName + "!") });
    uint8_t version = static_cast<uint8_t>(header[VskMagicSize]);
    if (version != 0 && version != 1)
        return Refuse({ TVskLoadFailureKind::WrongFormat },
            { PlainText(LoadErrorPrefix + std::string("Unknown file format ") + FileName + "!") });
    if (reader.Size() < VskHeaderSize)
        return Refuse({ TVskLoadFailureKind::Damaged },
            DamagedFile(FileName, { { "HeaderCutShort", "файл короче своего заголовка: заголовку нужно байт: %d, в файле их %d",
                { VskOffset(VskHeaderSize), VskOffset(reader.Size()) } } }));

    TLoadedConfig loaded;
    loaded.Controller = std::make_unique<TControllerItem>(*FController);
    loaded.ReaderModes = std::make_unique<TReaderMode>(*FReaderModes);
    if (version == 1)
        loaded.Operators = std::make_unique<TCache<TOperatorsCacheItem>>(btOperators);
    // A file of the version this program writes holds every block it writes:
    // a block not read means the file was not understood, and loading it
    // would put defaults in place of what it holds. Older files keep the
    // lenient reading: a block they lack comes back with its defaults. No
    // file has bytes after its last block: a version-0 header over a file
    // with operators would otherwise drop them at the next save.
    const bool complete = version == VskFileVersion;
    const size_t cardsAt = reader.Position();
    TRenewCards renew { cards == TVskCardReading::InPlace ? FCards.get() : nullptr };
    try {
        reader.SetExactBlocks(true);
        auto load = [&](auto& object, uint8_t type, const char* key, const char* name) {
            size_t at = reader.Position();
            bool read = false;
            try {
                read = LoadBlock(object, reader, key, name);
            } catch (const EVskFormatError&) {
                FLoadFailure = { TVskLoadFailureKind::Damaged, type, at };
                throw;
            }
            if (!read && complete) {
                FLoadFailure = { TVskLoadFailureKind::BlockNotRead, type, at };
                throw EVskFormatError({ { key, name, {} }, PlainText(": "),
                    { "BlockNotFound", "не найден по смещению %d", { VskOffset(at) } } });
            }
        };
        if (cards == TVskCardReading::InPlace) {
            TReadOverNew inPlace { *FCards };
            load(inPlace, btCards, "BlockCards", "блок карточек");
            if (!inPlace.InPlace)
                return TLoadResult::NeedWholeBytes;
        } else {
            TCheckOnly<TCardsCacheItem> checked { *FCards };
            load(checked, btCards, "BlockCards", "блок карточек");
        }
        load(*loaded.Readers, btReaders, "BlockReaders", "блок считывателей");
        load(*loaded.TimeZones, btTimeZones, "BlockTimeZones", "блок временных зон");
        load(*loaded.Holidays, btHolidays, "BlockHolidays", "блок праздников");
        load(*loaded.Links, btLinks, "BlockLinks", "блок связей событий");
        load(*loaded.Controller, btController, "BlockController", "блок настроек контроллера");
        load(*loaded.ReaderModes, btReaderModes, "BlockReaderModes", "блок режимов считывателей");
        if (loaded.Operators)
            load(*loaded.Operators, btOperators, "BlockOperators", "блок операторов");
        // A file read in pieces may have grown since it was opened.
        size_t end = std::max(reader.Size(), reader.SizeNow());
        if (reader.Position() != end) {
            FLoadFailure = { TVskLoadFailureKind::TrailingBytes, 0, reader.Position() };
            throw EVskFormatError({ { "TrailingBytes",
                "после последнего блока остались непрочитанные байты: %d, начиная со смещения %d",
                { VskOffset(end - reader.Position()), VskOffset(reader.Position()) } } });
        }
    } catch (const EVskFormatError& e) {
        if (FLoadFailure.Kind == TVskLoadFailureKind::None)
            FLoadFailure.Kind = TVskLoadFailureKind::Damaged;
        SetLoadError(DamagedFile(FileName, e.Text()));
        return TLoadResult::Refused;
    }

    BringToRange(*loaded.Readers, 0, ReaderCount - 1);
    BringToRange(*loaded.TimeZones, 0, TimeZoneCount - 1);
    BringToRange(*loaded.Holidays, 0, HolidayCount - 1);
    BringToRange(*loaded.Links, 0, LinkCount - 1);
    if (loaded.Operators)
        BringToRange(*loaded.Operators, 0, OperatorCount - 1);

    if (cards == TVskCardReading::CheckThenCommit) {
        // The same bytes and the same reading that passed above: this
        // cannot fail.
        TVskReader whole(*reader.Whole());
        whole.SetExactBlocks(true);
        whole.Seek(cardsAt);
        whole.SetContext({ "BlockCards", "блок карточек", {} });
        FCards->Load(&whole);
    }
    renew.Keep();
    BringToRange(*FCards, 1, CardCount);
    FReaders = std::move(loaded.Readers);
    FTimeZones = std::move(loaded.TimeZones);
    FHolidays = std::move(loaded.Holidays);
    FLinks = std::move(loaded.Links);
    FController = std::move(loaded.Controller);
    FReaderModes = std::move(loaded.ReaderModes);
    if (loaded.Operators)
        FOperators = std::move(loaded.Operators);
    return TLoadResult::Loaded;
}
