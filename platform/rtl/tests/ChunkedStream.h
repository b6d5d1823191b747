#pragma once

#include "platform/rtl/Stream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace rtl::testing {

// A read-only stream that hands its bytes out in the chunk sizes it is given (then in whole
// requests), the way a pipe or a socket returns less than asked. Counts the reads it served.
class TChunkedStream : public TStream {
public:
    TChunkedStream(std::string bytes, std::vector<std::size_t> chunks)
        : FBytes(std::move(bytes))
        , FChunks(std::move(chunks))
    { }

    std::size_t Read(void* buffer, std::size_t count) override
    {
        ++FReads;
        auto n = std::min(count, FBytes.size() - FPosition);
        if (FNext < FChunks.size())
            n = std::min(n, FChunks[FNext++]);
        std::memcpy(buffer, FBytes.data() + FPosition, n);
        FPosition += n;
        return n;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override
    {
        if (offset != 0 || origin != TSeekOrigin::soCurrent)
            throw EStreamError("Seek not supported");
        return static_cast<std::int64_t>(FPosition);
    }

    int Reads() const { return FReads; }

private:
    std::string FBytes;
    std::vector<std::size_t> FChunks;
    std::size_t FNext { 0 };
    std::size_t FPosition { 0 };
    int FReads { 0 };
};

} // namespace rtl::testing
