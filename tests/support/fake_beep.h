#pragma once

#include "platform/gui/desktop.h"

// Counts the beeps given while it lives instead of ringing the bell.
class TRecordedBeeps final : public IBeepService {
public:
    TRecordedBeeps()
        : FPrevious(SetBeepService(this))
    {
    }
    ~TRecordedBeeps() override { SetBeepService(FPrevious); }
    TRecordedBeeps(const TRecordedBeeps&) = delete;
    TRecordedBeeps& operator=(const TRecordedBeeps&) = delete;

    void Beep() override { ++FCount; }
    int Count() const { return FCount; }
    // The beeps since the last call.
    int Take()
    {
        int count = FCount;
        FCount = 0;
        return count;
    }

private:
    int FCount { 0 };
    IBeepService* FPrevious;
};
