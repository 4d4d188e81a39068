/*
 * Moves one card between three forms: the item's fields, the cell structure exchanged with the
 * controller, and the byte record of the configuration file. Requests are built from the fields
 * and a received cell overwrites them, while the name travels only through the file form. Write,
 * Read, Size and SizeBound depend on one field order and have to change together, because the
 * sizes are fixed numbers.
 */
#include "config/card_item.h"

#include <algorithm>

// Card record of the file:
//
//   version 2, 3 and above (25 + name):
//     id u32 | flags | number u32 | activation i32 days | deactivation i32 days |
//     PIN u16 | time zone of readers 0..3 (4 x i8) | limit | name length | name
//   version 1 (23 + name): the number is u16 (its upper half reads as 0)
//   version 0 (22): as version 1 without the name

TCardsCacheItem::TCardsCacheItem() = default;

TCardsCacheItem::TCardsCacheItem(uint32_t id)
    : TCacheItem(id)
{
}

bool TCardsCacheItem::IsNew() const
{
    // The blank gets the same id, so the comparison is against the header's defaults, such as
    // FLimit 255; a default changed there needs no change here.
    const TCardsCacheItem blank(FId);
    return FModified == blank.FModified && FFlags == blank.FFlags && FNumber == blank.FNumber
        && FActivation == blank.FActivation && FDeactivation == blank.FDeactivation && FPIN == blank.FPIN
        && std::equal(std::begin(FTZRdr), std::end(FTZRdr), std::begin(blank.FTZRdr)) && FLimit == blank.FLimit
        && FName.empty();
}

void TCardsCacheItem::GetCellData(TVeskCellData& cell) const
{
    cell.Flags = FFlags;
    cell.Number = FNumber;
    cell.Activate = FActivation;
    cell.Deactivate = FDeactivation;
    cell.PIN = FPIN;
    std::copy(std::begin(FTZRdr), std::end(FTZRdr), cell.TZRdr);
    cell.Limit = FLimit;
}

TVeskCellData TCardsCacheItem::GetCellData() const
{
    TVeskCellData cell;
    GetCellData(cell);
    return cell;
}

void TCardsCacheItem::SetFromController(const TVeskCellData& cell)
{
    FFlags = cell.Flags;
    FNumber = cell.Number;
    FActivation = cell.Activate;
    FDeactivation = cell.Deactivate;
    FPIN = cell.PIN;
    std::copy(std::begin(cell.TZRdr), std::end(cell.TZRdr), FTZRdr);
    FLimit = cell.Limit;
}

std::unique_ptr<TVeskRequest> TCardsCacheItem::MakeSetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->SetCell(addr, static_cast<int>(FId), GetCellData());
    return request;
}

std::unique_ptr<TVeskRequest> TCardsCacheItem::MakeGetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->GetCell(addr, static_cast<int>(FId), 1);
    return request;
}

void TCardsCacheItem::Write(TVskWriter& stream) const
{
    // Newest layout only: 4+1+4+4+4+2+4+1 = 24 bytes, then the name with its length byte, hence
    // the 25 in Size.
    stream.PutLong(FId);
    stream.PutByte(FFlags);
    stream.PutLong(FNumber);
    stream.PutDate(FActivation);
    stream.PutDate(FDeactivation);
    stream.PutWord(FPIN);
    // tzAlways (-2) is written as 254 and tzNever (-1) as 255; the cast in Read restores the sign.
    for (int8_t tz : FTZRdr)
        stream.PutByte(static_cast<uint8_t>(tz));
    stream.PutByte(FLimit);
    stream.PutString(FName);
}

void TCardsCacheItem::Read(uint8_t version, TVskReader& stream)
{
    FId = stream.GetLong();
    FFlags = stream.GetByte();
    // Four bytes taken from an older record would swallow half of the activation date and shift
    // every later field.
    FNumber = version >= 2 ? stream.GetLong() : stream.GetWord();
    FActivation = stream.GetDate();
    FDeactivation = stream.GetDate();
    FPIN = stream.GetWord();
    for (int8_t& tz : FTZRdr)
        tz = static_cast<int8_t>(stream.GetByte());
    FLimit = stream.GetByte();
    FName = version >= 1 ? stream.GetString() : std::string();
}

uint32_t TCardsCacheItem::Size(uint8_t version) const
{
    if (version == 0)
        return 22;
    // Counted in encoded bytes, not in FName's own: a name encoded to 3 bytes gives 28, or 26 in
    // version 1.
    uint32_t name = static_cast<uint32_t>(FName.empty() ? 0 : VskEncodeString(FName).size());
    return (version == 1 ? 23 : 25) + name;
}

uint32_t TCardsCacheItem::SizeBound() const
{
    return 25 + static_cast<uint32_t>(std::min(FName.size(), VskMaxString));
}
