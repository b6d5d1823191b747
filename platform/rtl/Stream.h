#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A byte stream: read and write move the position; Read may return fewer bytes than asked.
class TStream {
public:
    virtual ~TStream() = default;

    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    virtual std::int64_t Size();

    // Like Read and Write, but fail with EReadError / EWriteError unless all bytes move.
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);
    void WriteBuffer(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }

    // Copies count bytes from source (0: all of source from its start) and returns how many.
    std::int64_t CopyFrom(TStream& source, std::int64_t count = 0);
};

// A stream held in one growable block of memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string_view bytes);

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }

    void SetSize(std::size_t size);
    // Room for this many bytes without moving the block again.
    void SetCapacity(std::size_t capacity) { FData.reserve(capacity); }
    void Clear();
    std::span<const std::byte> Memory() const { return FData; }
    std::string_view Bytes() const { return { reinterpret_cast<const char*>(FData.data()), FData.size() }; }
    // Hands the whole buffer over, leaving the stream empty.
    std::vector<std::byte> Release();

private:
    std::vector<std::byte> FData;
    std::size_t FPosition { 0 };
};

// A memory stream whose bytes are an 8-bit string.
class TStringStream : public TMemoryStream {
public:
    TStringStream() = default;
    explicit TStringStream(std::string_view bytes)
        : TMemoryStream(bytes)
    { }
    std::string DataString() const { return std::string(Bytes()); }
};

} // namespace rtl
