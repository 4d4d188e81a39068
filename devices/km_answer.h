#pragma once

#include <cstddef>
#include <cstdint>

// What an input module sends back to a query, as read from the bus:
//
//   00 .. 00   AA   2B   LL   HH   .. ..   SS
//   zeros      |    "+"  mask mask noise   check sum: the 8-bit sum of
//   (line      |         low  high         every byte before it
//   settling)  address byte: bits 4-6 the module's number
//
// The fields count from the first non-zero byte; the check sum is the last
// byte read, and whatever stands between the high byte and it is ignored.
enum class TKmAnswerKind {
    Good = 0,
    NoAnswer = 1,      // nothing, or only zero bytes
    BadCheckSum = 2,
    OtherModule = 3,   // the address byte names another module
    Malformed = 4,     // no "+" after the address byte, or too short for the fields
};

struct TKmAnswer {
    TKmAnswerKind Kind { TKmAnswerKind::NoAnswer };
    uint16_t Mask { 0 };  // the channels' states, bit k-1 for channel k (Good only)
};

// The smallest answer past the leading zeros: address, "+", low, high, sum.
constexpr size_t KmAnswerFields = 5;

// Evaluates the count bytes read after a query of module (0 to 7). Reads
// nothing outside them.
TKmAnswer EvaluateKmAnswer(const uint8_t* bytes, size_t count, int module);

// The query of module (0 to 7): 00, module * 16, 13, and the 8-bit sum of
// the two before it. The first byte goes out with the ninth bit set.
struct TCommQuery {
    uint8_t Bytes[8] {};
    int Length { 0 };
};
TCommQuery MakeKmQuery(int module);
