#pragma once

#include "config/base.h"

constexpr uint32_t HolidayCount = 32;

// One holiday of the controller's calendar.
class THolidaysCacheItem final : public TCacheItem {
public:
    // Both constructors date the holiday at the moment of construction.
    THolidaysCacheItem();
    explicit THolidaysCacheItem(uint32_t id);

    bool GetActive() const { return GetBit(FFlags, 0); }
    void SetActive(bool value) { SetBit(FFlags, 0, value); }
    bool GetOnce() const { return GetBit(FFlags, 1); }
    void SetOnce(bool value) { SetBit(FFlags, 1, value); }
    bool GetHolidayType() const { return GetBit(FFlags, 2); }
    void SetHolidayType(bool value) { SetBit(FFlags, 2, value); }

    // Takes the flags and the date; the id and the modified flag stay.
    void SetFromController(uint8_t flags, TDateTime date);

    std::unique_ptr<TVeskRequest> MakeSetRequest(uint8_t addr) const override;
    std::unique_ptr<TVeskRequest> MakeGetRequest(uint8_t addr) const override;
    void Write(TVskWriter& stream) const override;
    void Read(uint8_t version, TVskReader& stream) override;
    uint32_t Size(uint8_t version) const override;

    uint8_t FFlags { 0 }; // bit 0 enabled, bit 1 once only (else yearly), bit 2 type 2 (else type 1)
    TDateTime FDate { 0 };
};
