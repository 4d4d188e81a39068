// Arbitrary bytes as an input module's answer to the query of each module:
// the evaluation reads nothing outside them, and an answer it takes as good
// has the address, "+", both mask bytes and the check sum after its
// leading zeros.
#include "devices/km_answer.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int module = 0; module < 8; ++module) {
        TKmAnswer answer = EvaluateKmAnswer(data, size, module);
        if (answer.Kind != TKmAnswerKind::Good)
            continue;
        size_t first = 0;
        while (first < size && data[first] == 0)
            ++first;
        if (size - first < KmAnswerFields || data[first + 1] != 0x2B
            || answer.Mask != (data[first + 2] | data[first + 3] << 8))
            std::abort();
    }
    return 0;
}
