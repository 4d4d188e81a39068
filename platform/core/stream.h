#pragma once

#include "platform/core/file_errors.h"
#include "platform/core/object.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a 64-bit position. Read and Write move as many
// bytes as they can and say how many; ReadBuffer and WriteBuffer move all or
// raise EReadError / EWriteError. Seeking before the start raises
// EInOutError; seeking past the end is allowed, and a write there fills the
// gap with zeros.
class TStream : public TObject {
public:
    ~TStream() override = default;

    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // The new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    virtual int64_t GetSize();
    virtual void SetSize(int64_t size) = 0;

    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source's position; a count of 0 copies the
    // whole source from its start. The number of bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream in memory.
class TMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t size) override;

    void Clear();
    const char* Memory() const { return FData.data(); }
    std::string Bytes() const { return std::string(FData.begin(), FData.end()); }

    // The whole source from its start, or the whole file; the position is
    // then 0.
    void LoadFromStream(TStream& source);
    void LoadFromFile(const std::string& path);
    void SaveToStream(TStream& target) const;
    // Written whole over the file: a failed write leaves the old file.
    void SaveToFile(const std::string& path) const;

private:
    std::vector<char> FData;
    int64_t FPosition { 0 };
};

// Checks a seek's target: the new position, or EInOutError naming it when it
// lies before the start or beyond 64 bits.
int64_t SeekTarget(int64_t base, int64_t offset);
