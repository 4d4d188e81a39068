#pragma once

#include "report/core/model/vez_plugins.h"

class TComponent;
class TStream;

// Stores report templates and prepared reports in the engine's gzip
// container: a template as "1.ru3" at the best compression, a prepared
// report as "1.vp3" at the default one.
class TvezGZipCompressor final : public TvezCustomCompressor {
public:
    explicit TvezGZipCompressor(TComponent* AOwner);

    // Inflates a container standing at source's position into the work
    // stream, rewound; false, and source where it stood, when the data
    // there are not compressed.
    bool Decompress(TStream& source) override;
    // The work stream as a container written at dest's position.
    void Compress(TStream& dest) override;
};
