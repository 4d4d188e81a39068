#pragma once

#include "config/base.h"

// The controller's own settings, one block of the file.
class TControllerItem final : public TBase {
public:
    explicit TControllerItem(uint8_t typeId = btController);
    TControllerItem(const TControllerItem&) = default;
    TControllerItem& operator=(const TControllerItem&) = default;

    // Reader or input n 0..3; any other n reads false and writes nothing.
    bool GetReaderActive(int n) const;
    void SetReaderActive(int n, bool value);
    bool GetAlarmUsed(int n) const;
    void SetAlarmUsed(int n, bool value);
    // A set bit (7 - n) of FInputs means that reader n has no exit button,
    // so the default 0xF0 means no buttons, as it means no readers and no
    // alarm inputs; these accessors invert the bit.
    bool GetExitButton(int n) const;
    void SetExitButton(int n, bool value);
    bool GetAlarmType(int n) const;
    void SetAlarmType(int n, bool value);
    bool GetPowerFailType() const { return GetBit(FInputTypes, 6); }
    void SetPowerFailType(bool value) { SetBit(FInputTypes, 6, value); }
    bool GetTamperType() const { return GetBit(FInputTypes, 7); }
    void SetTamperType(bool value) { SetBit(FInputTypes, 7, value); }

    TVeskCfgData GetCfgData() const;
    // Takes all eleven fields; the modified flag stays.
    void SetFromController(const TVeskCfgData& cfg);
    std::unique_ptr<TVeskRequest> MakeSetRequest(uint8_t addr) const;
    std::unique_ptr<TVeskRequest> MakeGetRequest(uint8_t addr) const;

    void Save(TVskWriter* stream) const override;
    void Load(TVskReader* stream) override;

    uint16_t FFC { 0 };            // facility code
    uint8_t FPINDigits { 4 };
    uint8_t FDuress { 5 };
    uint8_t FActiveReaders { 0 };  // bit (3 - n): reader n in use
    uint8_t FInputs { 0xF0 };      // bit (3 - n): alarm input n fitted; bit (7 - n): reader n without exit button
    uint8_t FInputTypes { 0 };     // bit (3 - n): input n normally closed; 6 power fail, 7 tamper normally closed
    uint8_t FTryCount { 0 };
    uint8_t FFC1 { 16 };           // first bit and bit count of the facility code in the card data
    uint8_t FFC2 { 8 };
    uint8_t FCN1 { 0 };            // first bit and bit count of the card number
    uint8_t FCN2 { 16 };
};
