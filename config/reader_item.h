#pragma once

#include "config/base.h"

#include <string>

constexpr uint32_t ReaderCount = 4;

// One reader (door) of the controller.
class TReadersCacheItem final : public TCacheItem {
public:
    // The default constructor leaves every field 0; the id constructor gives
    // a reader's working defaults.
    TReadersCacheItem();
    explicit TReadersCacheItem(uint32_t id);

    bool GetUseLimit() const { return GetBit(FFlags, 0); }
    void SetUseLimit(bool value) { SetBit(FFlags, 0, value); }
    bool GetDoorContact() const { return GetBit(FFlags, 1); }
    void SetDoorContact(bool value) { SetBit(FFlags, 1, value); }
    bool GetAPB() const { return GetBit(FFlags, 2); }
    void SetAPB(bool value) { SetBit(FFlags, 2, value); }
    bool GetLockType() const { return GetBit(FFlags, 3); }
    void SetLockType(bool value) { SetBit(FFlags, 3, value); }
    bool GetMaskHO() const { return GetBit(FFlags, 4); }
    void SetMaskHO(bool value) { SetBit(FFlags, 4, value); }
    bool GetMaskFO() const { return GetBit(FFlags, 5); }
    void SetMaskFO(bool value) { SetBit(FFlags, 5, value); }
    bool GetDoorContactType() const { return GetBit(FFlags, 6); }
    void SetDoorContactType(bool value) { SetBit(FFlags, 6, value); }
    bool GetExitButtonType() const { return GetBit(FFlags, 7); }
    void SetExitButtonType(bool value) { SetBit(FFlags, 7, value); }

    TVeskRdrCfgData GetRdrCfgData() const;
    // Takes the eight bytes; the id, the name and the modified flag stay.
    void SetFromController(const TVeskRdrCfgData& cfg);

    std::unique_ptr<TVeskRequest> MakeSetRequest(uint8_t addr) const override;
    std::unique_ptr<TVeskRequest> MakeGetRequest(uint8_t addr) const override;
    void Write(TVskWriter& stream) const override;
    void Read(uint8_t version, TVskReader& stream) override;
    uint32_t Size(uint8_t version) const override;

    uint8_t FType { 0 };
    uint8_t FProgram { 0 };
    uint8_t FFlags { 0 };
    uint8_t FHOTime { 0 };      // door held open, seconds
    uint8_t FLockerTime { 0 };  // lock released, seconds
    uint8_t FLockerDelay { 0 };
    uint8_t FAreaEnter { 0 };
    uint8_t FAreaExit { 0 };
    // Filled only from files whose readers block has version 1 or 2; never
    // written or sent.
    std::string FName;
};
