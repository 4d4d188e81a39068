#pragma once

#include "config/base.h"

#include <string>

constexpr uint32_t CardCount = 10000;

// Access of a card at one reader: any time, never, or a time-zone id 0..15.
constexpr int8_t tzAlways = -2;
constexpr int8_t tzNever = -1;

// One card cell of the controller; the holder's name lives only in the
// configuration and its file.
class TCardsCacheItem final : public TCacheItem {
public:
    TCardsCacheItem();
    explicit TCardsCacheItem(uint32_t id);

    bool GetUsed() const { return GetBit(FFlags, 0); }
    void SetUsed(bool value) { SetBit(FFlags, 0, value); }
    bool GetActive() const { return GetBit(FFlags, 1); }
    void SetActive(bool value) { SetBit(FFlags, 1, value); }
    bool GetAPB() const { return GetBit(FFlags, 2); }
    void SetAPB(bool value) { SetBit(FFlags, 2, value); }
    bool GetStolen() const { return GetBit(FFlags, 3); }
    void SetStolen(bool value) { SetBit(FFlags, 3, value); }

    // As a new configuration has the card of its id: nothing set, no name,
    // not modified.
    bool IsNew() const;

    void GetCellData(TVeskCellData& cell) const;
    TVeskCellData GetCellData() const;
    // Takes the cell's fields; the id, the name and the modified flag stay.
    void SetFromController(const TVeskCellData& cell);

    std::unique_ptr<TVeskRequest> MakeSetRequest(uint8_t addr) const override;
    std::unique_ptr<TVeskRequest> MakeGetRequest(uint8_t addr) const override;
    void Write(TVskWriter& stream) const override;
    void Read(uint8_t version, TVskReader& stream) override;
    uint32_t Size(uint8_t version) const override;
    // Size of the newest layout at most, without encoding the name: its
    // stored bytes are never more than its UTF-8 ones.
    uint32_t SizeBound() const;

    uint8_t FFlags { 0 };        // bit 0 used, 1 active, 2 anti-passback, 3 stolen (else lost); 4-7 carried
    uint32_t FNumber { 0 };
    TDateTime FActivation { 0 };   // first valid day, 0 none
    TDateTime FDeactivation { 0 }; // last valid day, 0 none
    uint16_t FPIN { 0 };
    int8_t FTZRdr[4] { tzNever, tzNever, tzNever, tzNever };
    uint8_t FLimit { 255 };      // passes left, 255 unlimited
    std::string FName;
};
