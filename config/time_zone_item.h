#pragma once

#include "config/base.h"

#include <string>

constexpr uint32_t TimeZoneCount = 16;
constexpr int TimeZoneIntervals = 4;

// One time zone: four intervals of a day, each with the week days and
// holiday types it applies to.
class TTZCacheItem final : public TCacheItem {
public:
    TTZCacheItem();
    explicit TTZCacheItem(uint32_t id);

    // Interval n 0..3, day d 0..7, holiday type t 0..1; an index outside
    // throws Exception and changes nothing.
    uint8_t GetStartH(int n) const;
    void SetStartH(int n, uint8_t value);
    uint8_t GetStartM(int n) const;
    void SetStartM(int n, uint8_t value);
    uint8_t GetFinishH(int n) const;
    void SetFinishH(int n, uint8_t value);
    uint8_t GetFinishM(int n) const;
    void SetFinishM(int n, uint8_t value);
    bool GetWeekDay(int n, int d) const;
    void SetWeekDay(int n, int d, bool value);
    bool GetHolidayDay(int n, int t) const;
    void SetHolidayDay(int n, int t, bool value);

    TVeskTzData GetTzData() const;
    // Takes the 24 bytes, each value bounded: an hour above 23 or a minute
    // above 59 becomes 0, a week mask with bit 7 becomes 0, a holiday mask
    // above 3 becomes 0. The id and the modified flag stay.
    void SetFromController(const TVeskTzData& tz);

    std::unique_ptr<TVeskRequest> MakeSetRequest(uint8_t addr) const override;
    std::unique_ptr<TVeskRequest> MakeGetRequest(uint8_t addr) const override;
    void Write(TVskWriter& stream) const override;
    void Read(uint8_t version, TVskReader& stream) override;
    uint32_t Size(uint8_t version) const override;

    uint8_t FStartH[TimeZoneIntervals] {};
    uint8_t FStartM[TimeZoneIntervals] {};
    uint8_t FFinishH[TimeZoneIntervals] {};
    uint8_t FFinishM[TimeZoneIntervals] {};
    uint8_t FWeekMask[TimeZoneIntervals] {};    // bit 0 Monday .. bit 6 Sunday
    uint8_t FHolidayMask[TimeZoneIntervals] {}; // bit 0 holiday type 1, bit 1 type 2

private:
    static void Check(const char* accessor, int n);
    static void Check(const char* accessor, int n, int second, int secondMax);
};
