#pragma once

#include "platform/rtl/Stream.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace rtl {

// A tokenizer over 8-bit text that copies what it skips to an output stream.
//
// The input is read in blocks into a buffer of BufferSize bytes, so memory stays the same whatever
// the input's size. A full buffer is cut just after its last line feed, so that no token of a line
// shorter than the buffer is ever split; a full buffer with no line feed is an EParserError. Bytes
// 0x01..0x20 are blanks; a word is an ASCII letter or underscore followed by letters, digits and
// underscores; every other byte is a token of its own. A zero byte ends the input.
//
// What the parser copies (and what is given to WriteOutput) goes to the output stream in blocks, in
// order; all of it has arrived once the end of the input is reached or after FlushOutput.
class TCopyParser {
public:
    static constexpr std::size_t BufferSize = 4096;

    // Token kinds besides the byte of a one-byte token.
    static constexpr unsigned char toEOF = 0;
    static constexpr unsigned char toSymbol = 1;

    // Copies the leading blanks and makes the first token current.
    TCopyParser(TStream& input, TStream& output);
    TCopyParser(const TCopyParser&) = delete;
    TCopyParser& operator=(const TCopyParser&) = delete;

    unsigned char Token() const { return FToken; }
    int SourceLine() const { return FSourceLine; }
    // The bytes of the current token; valid until the parser moves on.
    std::string_view TokenString() const
    {
        return { FTokenStart, static_cast<std::size_t>(FPosition - FTokenStart) };
    }

    // Every byte of the buffer that the current token lies in, for readers that load fixed runs of
    // bytes around a token; what lies outside the token is some other text's.
    std::string_view Buffer() const { return { FBuffer.get(), BufferSize }; }

    // Skips the blanks after the current token, copying them when asked, and makes the next token
    // current without copying it.
    void SkipToken(bool copyBlanks)
    {
        if (FToken != toEOF)
            NextToken(copyBlanks);
    }
    void CopyTokenToOutput() { WriteOutput(TokenString()); }
    // Copies everything from the start of the current token to the end of the input.
    void CopyToEOF();

    void WriteOutput(std::string_view bytes)
    {
        if (bytes.size() > OutputBlockSize - FOutputLength) {
            WriteOutputBlock(bytes);
            return;
        }
        // Most runs are a byte or a short word: a plain loop beats a call of memcpy for them.
        char* out = FOutputBlock.get() + FOutputLength;
        FOutputLength += bytes.size();
        if (bytes.size() > 32) {
            std::memcpy(out, bytes.data(), bytes.size());
            return;
        }
        for (const char c : bytes)
            *out++ = c;
    }
    // Makes room for count bytes (at most OutputBlockSize) at the end of the output and returns
    // where to write them; they must be written before the parser is used again.
    char* AppendOutput(std::size_t count)
    {
        if (count > OutputBlockSize - FOutputLength)
            MakeOutputRoom(count);
        char* out = FOutputBlock.get() + FOutputLength;
        FOutputLength += count;
        return out;
    }
    // Takes back the last count bytes that AppendOutput made room for, before the parser is used
    // again.
    void RetractOutput(std::size_t count) { FOutputLength -= count; }
    void FlushOutput();

    static constexpr std::size_t OutputBlockSize = 16 * 1024;

private:
    enum : std::uint8_t { BlankClass = 1, WordStartClass = 2, WordPartClass = 4 };
    static constexpr std::array<std::uint8_t, 256> CharClass = [] {
        std::array<std::uint8_t, 256> table {};
        for (int c = 0x01; c <= 0x20; ++c)
            table[c] = BlankClass;
        for (int c = 0; c < 26; ++c) {
            table['A' + c] = table['a' + c] = WordStartClass | WordPartClass;
        }
        table['_'] = WordStartClass | WordPartClass;
        for (int c = '0'; c <= '9'; ++c)
            table[c] = WordPartClass;
        return table;
    }();
    static bool Is(unsigned char c, std::uint8_t kind) { return (CharClass[c] & kind) != 0; }

    // The scans run on a local pointer and line count: a store through a char pointer may alias any
    // member, so scanning on the members themselves would write them back at every byte.
    void NextToken(bool copyBlanks)
    {
        const char* position = FPosition;
        // Most tokens are followed by a single blank: skip it without the loop's line counting.
        if (*position == ' ' && static_cast<unsigned char>(position[1]) > 0x20) {
            if (copyBlanks)
                WriteOutputByte(' ');
            StartToken(position + 1);
            return;
        }
        const char* blanks = position;
        int line = FSourceLine;
        auto c = static_cast<unsigned char>(*position);
        while (c <= 0x20) {
            if (c == 0) {
                FPosition = const_cast<char*>(position);
                FSourceLine = line;
                if (copyBlanks)
                    WriteOutput({ blanks, static_cast<std::size_t>(position - blanks) });
                if (!Refill()) {
                    EndOfInput();
                    return;
                }
                position = blanks = FPosition;
            } else {
                line += c == '\n';
                ++position;
            }
            c = static_cast<unsigned char>(*position);
        }
        FSourceLine = line;
        if (copyBlanks)
            WriteOutput({ blanks, static_cast<std::size_t>(position - blanks) });
        StartToken(position);
    }

    // Makes the token that starts at position, a byte that is not a blank, current.
    void StartToken(const char* position)
    {
        const auto c = static_cast<unsigned char>(*position);
        FTokenStart = const_cast<char*>(position++);
        if (Is(c, WordStartClass)) {
            position = SkipWordParts(position);
            FToken = toSymbol;
        } else {
            FToken = c;
        }
        FPosition = const_cast<char*>(position);
    }

    // The first byte at or after position that is not a letter, digit or underscore. Words are
    // classified sixteen bytes at a time where the buffer holds that many, so that the end of a
    // common word costs no mispredicted branch.
    const char* SkipWordParts(const char* position) const
    {
        const char* const bufferEnd = FBuffer.get() + BufferSize;
        while (bufferEnd - position >= 16) {
            const auto parts = LeadingWordParts(position);
            position += parts;
            if (parts < 16)
                return position;
        }
        while (Is(static_cast<unsigned char>(*position), WordPartClass))
            ++position;
        return position;
    }
    // How many of the sixteen bytes at bytes, from the first on, are letters, digits or underscores.
    // Each comparison of the run gives 0xFF in the bytes where it holds, so the count is that of the
    // leading 0xFF bytes: the trailing one bits of the halves read as little-endian numbers.
    static std::size_t LeadingWordParts(const char* bytes)
    {
        static_assert(std::endian::native == std::endian::little);
        using TRun = unsigned char __attribute__((vector_size(16)));
        TRun run;
        std::memcpy(&run, bytes, sizeof run);
        const TRun folded = run | 0x20;
        const auto isPart = (run >= '0' && run <= '9') || (folded >= 'a' && folded <= 'z') || run == '_';
        std::uint64_t halves[2];
        std::memcpy(halves, &isPart, sizeof halves);
        return halves[0] != ~std::uint64_t { 0 } ? std::countr_one(halves[0]) / 8
                                                 : 8 + std::countr_one(halves[1]) / 8;
    }

    void WriteOutputByte(char byte)
    {
        if (FOutputLength == OutputBlockSize)
            FlushOutput();
        FOutputBlock[FOutputLength++] = byte;
    }

    // Moves the unread bytes to the front, reads behind them and marks the end of the new parse
    // area with a zero byte. False when the input has ended.
    bool Refill();
    void EndOfInput();
    void WriteOutputBlock(std::string_view bytes);
    void MakeOutputRoom(std::size_t count);

    TStream& FInput;
    TStream& FOutput;
    std::unique_ptr<char[]> FBuffer;
    char* FPosition;
    char* FTokenStart;
    char* FDataEnd;
    char* FAreaEnd;
    char FSavedByte { 0 };
    unsigned char FToken { toSymbol };
    int FSourceLine { 1 };
    std::unique_ptr<char[]> FOutputBlock;
    std::size_t FOutputLength { 0 };
};

} // namespace rtl
