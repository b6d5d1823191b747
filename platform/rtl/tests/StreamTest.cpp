/*
 * Exercises the streams through reading, writing, seeking, copying and resizing. The position is
 * the shared state: reads and writes move it, seeks set it, and the next call starts from there,
 * so the steps inside a test depend on their order.
 */
#include "platform/rtl/Stream.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/tests/ChunkedStream.h"

#include <gtest/gtest.h>

namespace {

std::string ReadAll(rtl::TStream& stream, std::size_t count)
{
    // Read may deliver fewer bytes than asked for, so the string is cut down to the count it
    // returns.
    std::string bytes(count, '\0');
    bytes.resize(stream.Read(bytes.data(), count));
    return bytes;
}

TEST(StreamTest, MemoryStreamReadsWritesAndSeeks)
{
    rtl::TMemoryStream stream;
    stream.WriteBuffer("hello world");
    EXPECT_EQ(stream.Size(), 11);
    EXPECT_EQ(stream.Position(), 11);

    stream.SetPosition(6);
    EXPECT_EQ(ReadAll(stream, 100), "world");
    EXPECT_EQ(ReadAll(stream, 100), ""); // at the end

    // Five back from the end of 11 is 6, the "w". Writing one byte moves on to 7, two back from
    // there is 5, and three bytes from 5 are " Wo".
    EXPECT_EQ(stream.Seek(-5, rtl::TSeekOrigin::soEnd), 6);
    stream.WriteBuffer("W");
    EXPECT_EQ(stream.Seek(-2, rtl::TSeekOrigin::soCurrent), 5);
    EXPECT_EQ(ReadAll(stream, 3), " Wo");
    EXPECT_EQ(stream.Bytes(), "hello World");
}

TEST(StreamTest, WritingPastTheEndFillsTheGapWithZeros)
{
    rtl::TMemoryStream stream;
    stream.SetPosition(3);
    stream.WriteBuffer("x");
    // The length is given because a plain literal would end at its first zero byte.
    EXPECT_EQ(stream.Bytes(), std::string("\0\0\0x", 4));
}

TEST(StreamTest, SeekBeforeTheStartFails)
{
    rtl::TMemoryStream stream("abc");
    EXPECT_THROW(stream.Seek(-1, rtl::TSeekOrigin::soBeginning), rtl::EStreamError);
    EXPECT_THROW(stream.Seek(-4, rtl::TSeekOrigin::soEnd), rtl::EStreamError);
    // A refused seek must leave the position where it was.
    EXPECT_EQ(stream.Position(), 0);
}

TEST(StreamTest, ReadBufferGathersShortReadsAndFailsAtTheEnd)
{
    // The stream hands out its bytes in small pieces, so ReadBuffer has to keep asking. Five of
    // the six bytes are gone afterwards, and a request for two must fail.
    rtl::testing::TChunkedStream stream("abcdef", { 1, 2, 1 });
    std::string bytes(5, '\0');
    stream.ReadBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, "abcde");
    EXPECT_THROW(stream.ReadBuffer(bytes.data(), 2), rtl::EReadError);
}

TEST(StreamTest, CopyFromCopiesAllOrACount)
{
    rtl::TStringStream source("abcdef");
    source.SetPosition(4);
    rtl::TMemoryStream all;
    EXPECT_EQ(all.CopyFrom(source), 6); // 0 means all of it, from the start
    EXPECT_EQ(all.Bytes(), "abcdef");

    // With a count, copying starts at the source's position: three bytes from 1 are "bcd". That
    // leaves the source at 4 with two bytes, too few for the ten asked for next.
    source.SetPosition(1);
    rtl::TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(source, 3), 3);
    EXPECT_EQ(part.Bytes(), "bcd");
    EXPECT_THROW(part.CopyFrom(source, 10), rtl::EReadError);
}

TEST(StreamTest, SetSizeClearAndRelease)
{
    rtl::TStringStream stream("abcdef");
    stream.SetPosition(5);
    // Shrinking below the position pulls it back to the new end, here from 5 to 2.
    stream.SetSize(2);
    EXPECT_EQ(stream.Position(), 2);
    EXPECT_EQ(stream.DataString(), "ab");
    const auto bytes = stream.Release();
    EXPECT_EQ(bytes.size(), 2u);
    EXPECT_EQ(stream.Size(), 0);
    stream.WriteBuffer("z");
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
}

} // namespace
