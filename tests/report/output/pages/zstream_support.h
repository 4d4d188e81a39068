#pragma once

#include "platform/core/file_errors.h"
#include "platform/core/stream.h"

#include <cstdint>
#include <string>

// A memory stream that takes only so many bytes in all: the write that
// would go past them raises, as a full disk does.
class TBudgetStream final : public TMemoryStream {
public:
    explicit TBudgetStream(int64_t budget)
        : FBudget(budget)
    {
    }

    int64_t Write(const void* buffer, int64_t count) override
    {
        if (GetPosition() + count > FBudget)
            throw EWriteError("No space left for " + std::to_string(count) + " bytes");
        return TMemoryStream::Write(buffer, count);
    }

private:
    int64_t FBudget;
};

// Bytes that compress somewhat, like page contents: a repeating text with
// a counter in it.
inline std::string SampleBytes(size_t size)
{
    std::string bytes;
    bytes.reserve(size + 32);
    for (unsigned i = 0; bytes.size() < size; ++i)
        bytes += "BT /F1 12 Tf " + std::to_string(i * 2654435761u % 100000) + " Td (Отчёт) Tj ET\n";
    bytes.resize(size);
    return bytes;
}

inline void PutBytes(TMemoryStream& stream, const std::string& bytes)
{
    stream.Clear();
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
}
