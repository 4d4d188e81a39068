#pragma once

#include "config/base.h"

constexpr uint32_t LinkCount = 100;
constexpr uint8_t NoLinkMsg = 255;

// One event link: when the event FMsg comes from FSource, do FAction to
// FGoal with the argument FObj.
class TIVCacheItem final : public TCacheItem {
public:
    TIVCacheItem();
    explicit TIVCacheItem(uint32_t id);

    void GetLinkData(TVeskLinkData& link) const;
    TVeskLinkData GetLinkData() const;
    // Takes the five bytes; the id and the modified flag stay.
    void SetFromController(const TVeskLinkData& link);

    std::unique_ptr<TVeskRequest> MakeSetRequest(uint8_t addr) const override;
    std::unique_ptr<TVeskRequest> MakeGetRequest(uint8_t addr) const override;
    void Write(TVskWriter& stream) const override;
    void Read(uint8_t version, TVskReader& stream) override;
    uint32_t Size(uint8_t version) const override;

    uint8_t FMsg { NoLinkMsg };
    uint8_t FSource { 0 };
    uint8_t FAction { 0 };
    uint8_t FGoal { 0 };
    uint8_t FObj { 0 };
};
