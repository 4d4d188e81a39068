#pragma once

#include "config/vsk_stream.h"

#include <cstdint>
#include <functional>
#include <string>

// Hand-made ".vsk" bytes: the file header and blocks of any type, version,
// declared size and count, so that tests can write every older layout and
// every kind of damage.
class TVskFixture {
public:
    explicit TVskFixture(uint8_t fileVersion = 1, const std::string& magic = "Vostrelian!")
    {
        for (char c : magic)
            W.PutByte(static_cast<uint8_t>(c));
        W.PutByte(fileVersion);
    }

    // A block whose size is the payload's own length plus extra (which may
    // be negative, to declare less than is there).
    TVskFixture& Block(uint8_t type, uint8_t version, uint32_t count, const std::function<void(TVskWriter&)>& payload, int extra = 0)
    {
        TVskWriter p;
        payload(p);
        W.PutByte(type);
        W.PutByte(version);
        W.PutLong(static_cast<uint32_t>(static_cast<int64_t>(p.Bytes().size()) + extra));
        W.PutLong(count);
        for (char c : p.Bytes())
            W.PutByte(static_cast<uint8_t>(c));
        if (extra > 0)
            for (int i = 0; i < extra; ++i)
                W.PutByte(0xEE);
        return *this;
    }

    TVskFixture& Empty(uint8_t type, uint8_t version = 3)
    {
        return Block(type, version, 0, [](TVskWriter&) {});
    }

    TVskFixture& Raw(const std::string& bytes)
    {
        for (char c : bytes)
            W.PutByte(static_cast<uint8_t>(c));
        return *this;
    }

    const std::string& Bytes() const { return W.Bytes(); }

    TVskWriter W;
};
