/*
 * Builds the query for an input module and turns the bytes read back into a channel mask or the
 * reason there is none. The checks run in a fixed order, and the first that fails decides the
 * result.
 */
#include "devices/km_answer.h"

namespace {

constexpr uint8_t AnswerPlus = 0x2B;
constexpr uint8_t QueryCommand = 0x13;

uint8_t SumOf(const uint8_t* bytes, size_t count)
{
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<uint8_t>(sum);
}

}

TKmAnswer EvaluateKmAnswer(const uint8_t* bytes, size_t count, int module)
{
    TKmAnswer answer;
    size_t first = 0;
    while (first < count && bytes[first] == 0)
        ++first;
    // Must come before the sum check: with no bytes, count - 1 would wrap, and zeros alone would
    // pass as a correct sum.
    if (first == count) {
        answer.Kind = TKmAnswerKind::NoAnswer;
        return answer;
    }
    if (SumOf(bytes, count - 1) != bytes[count - 1]) {
        answer.Kind = TKmAnswerKind::BadCheckSum;
        return answer;
    }
    if (((bytes[first] >> 4) & 7) != module) {
        answer.Kind = TKmAnswerKind::OtherModule;
        return answer;
    }
    // The check sum must stand after the high byte: a shorter answer would
    // have its fields read from the sum or from past the end.
    if (count - first < KmAnswerFields || bytes[first + 1] != AnswerPlus) {
        answer.Kind = TKmAnswerKind::Malformed;
        return answer;
    }
    answer.Kind = TKmAnswerKind::Good;
    // For module 3, the bytes 00 30 2B 05 01 61 give mask 0x0105, so channels 1, 3 and 9 are set.
    answer.Mask = static_cast<uint16_t>(bytes[first + 2] | (bytes[first + 3] << 8));
    return answer;
}

TCommQuery MakeKmQuery(int module)
{
    TCommQuery query;
    auto address = static_cast<uint8_t>((module & 7) * 16);
    query.Bytes[0] = 0x00;
    query.Bytes[1] = address;
    query.Bytes[2] = QueryCommand;
    query.Bytes[3] = static_cast<uint8_t>(address + QueryCommand);
    query.Length = 4;
    return query;
}
