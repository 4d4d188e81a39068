#include "config/file_data.h"

#include "platform/core/file_io.h"

#include <cerrno>
#include <cstring>
#include <optional>

// The ".vsk" file (little-endian, packed):
//
//   offset  size  content
//   0       11    "Vostrelian!"
//   11      1     file version: 1 is written; 0 (without the operators
//                 block) and 1 are read
//   12            blocks of cards, readers, time zones, holidays, event
//                 links, controller settings, reader modes, operators
//
// A file is read in three steps: the header, the blocks in the file's order
// (one table, each block read by LoadOne), and the commit. The blocks are
// read into copies of the objects, and the copies replace the configuration
// only when everything was read, so a refused file leaves the configuration
// as it was. The cards, ten thousand of them, have no copy: their items'
// memory carries the file's cards, read the way chosen before the file is
// (TVskCardReading). Whatever their versions, the blocks must tile the file
// exactly: each block's records, read in the layout of its version, end
// where the block ends, and the file ends where its last block does.

namespace {

constexpr size_t VskHeaderSize = 12;
// The operators' block came with file version 1: a version-0 file leaves
// the configuration's operators as they are.
constexpr uint8_t VskOperatorsSince = 1;

// The fixed start of every message of a file that was not loaded.
constexpr const char* LoadErrorPrefix = "Error load file. ";

TLocalMessage DamagedFile(const std::string& FileName, TLocalMessage detail)
{
    TLocalMessage text { PlainText(LoadErrorPrefix), { "LoadDamaged", "Файл %s повреждён", { FileName } },
        PlainText(": ") };
    text.insert(text.end(), detail.begin(), detail.end());
    return text;
}

// Why a file is refused: the failure callers act on, and the message.
struct TVskRefusal {
    TVskLoadFailure Failure;
    TLocalMessage Message;
};

// A file that is no configuration of ours: a fixed English text, never
// translated.
TVskRefusal WrongFormat(const char* what, const std::string& FileName)
{
    return { { TVskLoadFailureKind::WrongFormat }, { PlainText(LoadErrorPrefix + std::string(what) + FileName + "!") } };
}

// What the header step found: the version of a file whose blocks are to be
// read, or why the file is refused before any block is.
struct TVskHeader {
    uint8_t Version { 0 };
    std::optional<TVskRefusal> Refusal;

    // A file of the version this program writes holds every block it
    // writes: a block not read means the file was not understood, and
    // loading it would put defaults in place of what it holds. Older files
    // keep the lenient reading: a block they lack comes back with its
    // defaults.
    bool HoldsEveryBlock() const { return Version == VskFileVersion; }
};

TVskHeader ReadHeader(TVskReader& reader, const std::string& FileName)
{
    // The magic is read as text up to its first zero byte, from a zeroed
    // header when the file is shorter.
    char bytes[VskHeaderSize] {};
    try {
        for (size_t i = 0; i < std::min(reader.Size(), VskHeaderSize); ++i)
            bytes[i] = static_cast<char>(reader.GetByte());
    } catch (const EVskFormatError& e) {
        // A file read in pieces that was cut short under the reading.
        return { 0, TVskRefusal { { TVskLoadFailureKind::Damaged }, DamagedFile(FileName, e.Text()) } };
    }
    if (std::string(bytes, strnlen(bytes, VskMagicSize)) != VskMagic)
        return { 0, WrongFormat("Mistaked file format ", FileName) };
    const uint8_t version = static_cast<uint8_t>(bytes[VskMagicSize]);
    if (version != 0 && version != 1)
        return { 0, WrongFormat("Unknown file format ", FileName) };
    if (reader.Size() < VskHeaderSize)
        return { 0, TVskRefusal { { TVskLoadFailureKind::Damaged },
            DamagedFile(FileName, { { "HeaderCutShort",
                "файл короче своего заголовка: заголовку нужно байт: %d, в файле их %d",
                { VskOffset(VskHeaderSize), VskOffset(reader.Size()) } } }) } };
    return { version, std::nullopt };
}

// The objects one reading of a file fills before they replace the
// configuration, and the configuration's own cards with the reading chosen
// for them.
struct TLoadedConfig {
    TLoadedConfig(TFileData& data, uint8_t version, TVskCardReading reading)
        : Cards(*data.FCards)
        , CardReading(reading)
        , Controller(std::make_unique<TControllerItem>(*data.FController))
        , ReaderModes(std::make_unique<TReaderMode>(*data.FReaderModes))
    {
        if (version >= VskOperatorsSince)
            Operators = std::make_unique<TCache<TOperatorsCacheItem>>(btOperators);
    }

    TCache<TCardsCacheItem>& Cards;
    const TVskCardReading CardReading;
    // In place: false from the first record whose id was not the next
    // card's; the cards must then be read the other way.
    bool CardsInPlace { true };
    // Where the cards' block starts, for the commit of cards only checked.
    size_t CardsAt { 0 };

    std::unique_ptr<TCache<TReadersCacheItem>> Readers { std::make_unique<TCache<TReadersCacheItem>>(btReaders) };
    std::unique_ptr<TCache<TTZCacheItem>> TimeZones { std::make_unique<TCache<TTZCacheItem>>(btTimeZones) };
    std::unique_ptr<TCache<THolidaysCacheItem>> Holidays { std::make_unique<TCache<THolidaysCacheItem>>(btHolidays) };
    std::unique_ptr<TCache<TIVCacheItem>> Links { std::make_unique<TCache<TIVCacheItem>>(btLinks) };
    // Copies of the configuration's: a field their block's version lacks
    // keeps its value.
    std::unique_ptr<TControllerItem> Controller;
    std::unique_ptr<TReaderMode> ReaderModes;
    std::unique_ptr<TCache<TOperatorsCacheItem>> Operators;
};

void ReadCards(TLoadedConfig& loaded, TVskReader& reader)
{
    loaded.CardsAt = reader.Position();
    if (loaded.CardReading == TVskCardReading::InPlace)
        loaded.CardsInPlace = loaded.Cards.LoadOver(&reader);
    else
        loaded.Cards.Check(&reader);
}

template <auto Copy>
void ReadInto(TLoadedConfig& loaded, TVskReader& reader)
{
    (loaded.*Copy)->Load(&reader);
}

// A block of the file: its type, its name in messages (a language file's
// key and the built-in text), the first file version that holds it, and
// what reads it into the object that takes it.
struct TVskBlock {
    uint8_t Type;
    const char* Key;
    const char* Name;
    uint8_t Since;
    void (*Target)(TLoadedConfig& loaded, TVskReader& reader);
};

// The blocks in the order the file holds them.
constexpr TVskBlock VskBlocks[] = {
    { btCards, "BlockCards", "блок карточек", 0, ReadCards },
    { btReaders, "BlockReaders", "блок считывателей", 0, ReadInto<&TLoadedConfig::Readers> },
    { btTimeZones, "BlockTimeZones", "блок временных зон", 0, ReadInto<&TLoadedConfig::TimeZones> },
    { btHolidays, "BlockHolidays", "блок праздников", 0, ReadInto<&TLoadedConfig::Holidays> },
    { btLinks, "BlockLinks", "блок связей событий", 0, ReadInto<&TLoadedConfig::Links> },
    { btController, "BlockController", "блок настроек контроллера", 0, ReadInto<&TLoadedConfig::Controller> },
    { btReaderModes, "BlockReaderModes", "блок режимов считывателей", 0, ReadInto<&TLoadedConfig::ReaderModes> },
    { btOperators, "BlockOperators", "блок операторов", VskOperatorsSince, ReadInto<&TLoadedConfig::Operators> },
};
constexpr const TVskBlock& VskCardsBlock = VskBlocks[0];
static_assert(VskCardsBlock.Type == btCards, "the cards' block comes first");

// Reads one block into its target: nothing when it was read, or stepped
// over in a file that need not hold it; else why the file is refused.
std::optional<TVskRefusal> LoadOne(const TVskBlock& block, TLoadedConfig& loaded, TVskReader& reader,
    const TVskHeader& header, const std::string& FileName)
{
    const size_t at = reader.Position();
    const TLocalText name { block.Key, block.Name, {} };
    reader.SetContext(name);
    try {
        block.Target(loaded, reader);
    } catch (const EVskFormatError& e) {
        return TVskRefusal { { TVskLoadFailureKind::Damaged, block.Type, at }, DamagedFile(FileName, e.Text()) };
    }
    // An object steps back over a block that is not its own.
    if (reader.Position() == at && header.HoldsEveryBlock())
        return TVskRefusal { { TVskLoadFailureKind::BlockNotRead, block.Type, at },
            DamagedFile(FileName,
                { name, PlainText(": "), { "BlockNotFound", "не найден по смещению %d", { VskOffset(at) } } }) };
    return std::nullopt;
}

// No file has bytes after its last block: a version-0 header over a file
// with operators would otherwise drop them at the next save.
std::optional<TVskRefusal> CheckFileEnd(const TVskReader& reader, const std::string& FileName)
{
    // A file read in pieces may have grown since it was opened.
    const size_t end = std::max(reader.Size(), reader.SizeNow());
    if (reader.Position() == end)
        return std::nullopt;
    return TVskRefusal { { TVskLoadFailureKind::TrailingBytes, 0, reader.Position() },
        DamagedFile(FileName, { { "TrailingBytes",
            "после последнего блока остались непрочитанные байты: %d, начиная со смещения %d",
            { VskOffset(end - reader.Position()), VskOffset(reader.Position()) } } }) };
}

// Puts a file that passed whole into the configuration: cards only checked
// are read now, every collection is brought to its ids, and the copies
// replace the configuration's objects.
void Commit(TLoadedConfig& loaded, const TVskReader& reader, TFileData& data)
{
    if (loaded.CardReading == TVskCardReading::CheckThenCommit) {
        // The same bytes and the same reading that passed: this cannot fail.
        TVskReader cards(*reader.Whole());
        cards.SetExactBlocks(true);
        cards.Seek(loaded.CardsAt);
        cards.SetContext({ VskCardsBlock.Key, VskCardsBlock.Name, {} });
        data.FCards->Load(&cards);
    }
    BringToRange(*data.FCards, 1, CardCount);
    BringToRange(*loaded.Readers, 0, ReaderCount - 1);
    BringToRange(*loaded.TimeZones, 0, TimeZoneCount - 1);
    BringToRange(*loaded.Holidays, 0, HolidayCount - 1);
    BringToRange(*loaded.Links, 0, LinkCount - 1);
    data.FReaders = std::move(loaded.Readers);
    data.FTimeZones = std::move(loaded.TimeZones);
    data.FHolidays = std::move(loaded.Holidays);
    data.FLinks = std::move(loaded.Links);
    data.FController = std::move(loaded.Controller);
    data.FReaderModes = std::move(loaded.ReaderModes);
    if (loaded.Operators) {
        BringToRange(*loaded.Operators, 0, OperatorCount - 1);
        data.FOperators = std::move(loaded.Operators);
    }
}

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
    const TVskCardReading cards
        = CardsAreNew(*FCards) ? TVskCardReading::InPlace : TVskCardReading::CheckThenCommit;
    return LoadWhole(bytes, FileName, cards);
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
    TVskHeader header = ReadHeader(reader, FileName);
    if (header.Refusal)
        return Refuse(header.Refusal->Failure, std::move(header.Refusal->Message));
    TLoadedConfig loaded(*this, header.Version, cards);
    TRenewCards renew { cards == TVskCardReading::InPlace ? FCards.get() : nullptr };
    reader.SetExactBlocks(true);
    for (const TVskBlock& block : VskBlocks) {
        if (header.Version < block.Since)
            continue;
        if (std::optional<TVskRefusal> refusal = LoadOne(block, loaded, reader, header, FileName))
            return Refuse(refusal->Failure, std::move(refusal->Message));
        if (!loaded.CardsInPlace)
            return TLoadResult::NeedWholeBytes;
    }
    if (std::optional<TVskRefusal> refusal = CheckFileEnd(reader, FileName))
        return Refuse(refusal->Failure, std::move(refusal->Message));
    renew.Keep();
    Commit(loaded, reader, *this);
    return TLoadResult::Loaded;
}
