#pragma once

#include "config/base.h"

enum TRdrMode : uint8_t {
    rmNoChange = 0,
    rmCard = 1,
    rmFacilityCode = 2,
    rmCardOrPIN = 3,
    rmCardAndPIN = 4,
    rmPIN = 5,
    rmUnlocked = 6,
    rmLocked = 7,
    rmCardRead = 8,
};

// The working mode of each of the four readers, one block of the file.
class TReaderMode final : public TBase {
public:
    explicit TReaderMode(uint8_t typeId = btReaderModes);
    TReaderMode(const TReaderMode&) = default;
    TReaderMode& operator=(const TReaderMode&) = default;

    // Reader n 0..3; any other n throws Exception and changes nothing.
    uint8_t GetReaderMode(int n) const;
    void SetReaderMode(int n, uint8_t mode);

    TVeskRdrModes GetRdrModes() const;
    void SetFromController(const TVeskRdrModes& modes);
    std::unique_ptr<TVeskRequest> MakeSetRequest(uint8_t addr) const;
    std::unique_ptr<TVeskRequest> MakeGetRequest(uint8_t addr) const;

    void Save(TVskWriter* stream) const override;
    void Load(TVskReader* stream) override;

    uint8_t FModes[4] {};
};
