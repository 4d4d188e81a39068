#include "config/controller_item.h"

// Controller settings block (one record):
//
//   version 3 (written, 12): FC u16 | PIN digits | duress | active readers |
//              inputs | input types | try count | FC1 | FC2 | CN1 | CN2
//   version 2 (14):  as 3 with two ignored bytes after the try count
//   version 1 (9):   FC low byte | PIN digits | duress | active readers |
//                    inputs | input types | try count | two ignored bytes
//   version 0 (6):   FC low byte | PIN digits | duress | active readers |
//                    inputs | input types
// A field that a version lacks keeps its value, except the facility code's
// high byte: a one-byte facility code is a code below 256. Other versions
// read nothing (a whole file refuses them).

namespace {

constexpr uint8_t ControllerVersion = 3;

uint32_t RecordSize(uint8_t version)
{
    switch (version) {
    case 0: return 6;
    case 1: return 9;
    case 2: return 14;
    case 3: return 12;
    default: return 0;
    }
}

bool ValidIndex(int n) { return n >= 0 && n <= 3; }

}

TControllerItem::TControllerItem(uint8_t typeId)
    : TBase(typeId)
{
}

bool TControllerItem::GetReaderActive(int n) const { return ValidIndex(n) && GetBit(FActiveReaders, 3 - n); }
void TControllerItem::SetReaderActive(int n, bool value)
{
    if (ValidIndex(n))
        SetBit(FActiveReaders, 3 - n, value);
}

bool TControllerItem::GetAlarmUsed(int n) const { return ValidIndex(n) && GetBit(FInputs, 3 - n); }
void TControllerItem::SetAlarmUsed(int n, bool value)
{
    if (ValidIndex(n))
        SetBit(FInputs, 3 - n, value);
}

bool TControllerItem::GetExitButton(int n) const { return ValidIndex(n) && !GetBit(FInputs, 7 - n); }
void TControllerItem::SetExitButton(int n, bool value)
{
    if (ValidIndex(n))
        SetBit(FInputs, 7 - n, !value);
}

bool TControllerItem::GetAlarmType(int n) const { return ValidIndex(n) && GetBit(FInputTypes, 3 - n); }
void TControllerItem::SetAlarmType(int n, bool value)
{
    if (ValidIndex(n))
        SetBit(FInputTypes, 3 - n, value);
}

TVeskCfgData TControllerItem::GetCfgData() const
{
    return { FFC, FPINDigits, FDuress, FActiveReaders, FInputs, FInputTypes, FTryCount, FFC1, FFC2, FCN1, FCN2 };
}

void TControllerItem::SetFromController(const TVeskCfgData& cfg)
{
    FFC = cfg.FC;
    FPINDigits = cfg.PINDigits;
    FDuress = cfg.Duress;
    FActiveReaders = cfg.ActiveReaders;
    FInputs = cfg.Inputs;
    FInputTypes = cfg.InputTypes;
    FTryCount = cfg.TryCount;
    FFC1 = cfg.FC1;
    FFC2 = cfg.FC2;
    FCN1 = cfg.CN1;
    FCN2 = cfg.CN2;
}

std::unique_ptr<TVeskRequest> TControllerItem::MakeSetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->SetCfg(addr, GetCfgData());
    return request;
}

std::unique_ptr<TVeskRequest> TControllerItem::MakeGetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->GetCfg(addr);
    return request;
}

void TControllerItem::Save(TVskWriter* stream) const
{
    if (!stream)
        return;
    size_t sizeAt = WriteBlockHeader(*stream, GetTypeId(), ControllerVersion, 1);
    stream->PatchLong(sizeAt, RecordSize(ControllerVersion));
    stream->PutWord(FFC);
    for (uint8_t b : { FPINDigits, FDuress, FActiveReaders, FInputs, FInputTypes, FTryCount, FFC1, FFC2, FCN1, FCN2 })
        stream->PutByte(b);
}

void TControllerItem::Load(TVskReader* stream)
{
    if (!stream)
        return;
    TVskBlockHeader header;
    if (!ReadBlockHeader(*stream, GetTypeId(), header))
        return;
    size_t outer = stream->LimitTo(stream->Position() + header.Size);
    uint8_t v = header.Version;
    if (RecordSize(v) > 0) {
        FFC = v >= 2 ? stream->GetWord() : stream->GetByte();
        for (uint8_t* b : { &FPINDigits, &FDuress, &FActiveReaders, &FInputs, &FInputTypes })
            *b = stream->GetByte();
        if (v >= 1)
            FTryCount = stream->GetByte();
        if (v == 1 || v == 2) {
            stream->GetByte();
            stream->GetByte();
        }
        if (v >= 2)
            for (uint8_t* b : { &FFC1, &FFC2, &FCN1, &FCN2 })
                *b = stream->GetByte();
    }
    EndBlock(*stream, header, outer, RecordSize(v) > 0);
}
