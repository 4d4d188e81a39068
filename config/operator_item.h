#pragma once

#include "config/base.h"

#include <string>

constexpr uint32_t OperatorCount = 32;

// One operator account of the controller; the controller keeps at most 8
// bytes of the name and of the password.
class TOperatorsCacheItem final : public TCacheItem {
public:
    TOperatorsCacheItem();
    explicit TOperatorsCacheItem(uint32_t id);

    bool GetStatusAndEvents() const { return GetBit(FRights, 0); }
    void SetStatusAndEvents(bool value) { SetBit(FRights, 0, value); }
    bool GetChangeReaders() const { return GetBit(FRights, 1); }
    void SetChangeReaders(bool value) { SetBit(FRights, 1, value); }
    bool GetMaskAlarms() const { return GetBit(FRights, 2); }
    void SetMaskAlarms(bool value) { SetBit(FRights, 2, value); }
    bool GetControlRelay() const { return GetBit(FRights, 3); }
    void SetControlRelay(bool value) { SetBit(FRights, 3, value); }
    bool GetChangeUserLocation() const { return GetBit(FRights, 4); }
    void SetChangeUserLocation(bool value) { SetBit(FRights, 4, value); }
    bool GetChangeConfig() const { return GetBit(FRights, 5); }
    void SetChangeConfig(bool value) { SetBit(FRights, 5, value); }
    bool GetChangeOperators() const { return GetBit(FRights, 6); }
    void SetChangeOperators(bool value) { SetBit(FRights, 6, value); }
    bool GetConnectToWeb() const { return GetBit(FRights, 7); }
    void SetConnectToWeb(bool value) { SetBit(FRights, 7, value); }

    // Takes the rights, the name and the password; the id and the modified
    // flag stay.
    void SetFromController(uint8_t rights, const std::string& name, const std::string& password);

    std::unique_ptr<TVeskRequest> MakeSetRequest(uint8_t addr) const override;
    std::unique_ptr<TVeskRequest> MakeGetRequest(uint8_t addr) const override;
    void Write(TVskWriter& stream) const override;
    void Read(uint8_t version, TVskReader& stream) override;
    uint32_t Size(uint8_t version) const override;

    uint8_t FRights { 0 };
    std::string FName;     // the login
    std::string FPassword; // in plain text, as the controller needs it
};
