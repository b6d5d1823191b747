/*
 * Checks the memory layout of a touch record and the life of the handles that lead to records. A
 * handle is created from a list of records, hands out copies of them while it is open, and gives
 * nothing more once closed.
 */
#include "touch/TouchInput.h"

#include <cstddef>
#include <gtest/gtest.h>

namespace touch {
namespace {

// The ten fields are four bytes each and leave no gaps, hSource and dwExtraInfo included; a
// pointer-sized field there would shift what follows on a 64-bit platform.
TEST(TouchInputTest, RecordHasTheFortyByteLayout)
{
    EXPECT_EQ(sizeof(TOUCHINPUT), 40u);
    EXPECT_EQ(offsetof(TOUCHINPUT, x), 0u);
    EXPECT_EQ(offsetof(TOUCHINPUT, y), 4u);
    EXPECT_EQ(offsetof(TOUCHINPUT, hSource), 8u);
    EXPECT_EQ(offsetof(TOUCHINPUT, dwID), 12u);
    EXPECT_EQ(offsetof(TOUCHINPUT, dwFlags), 16u);
    EXPECT_EQ(offsetof(TOUCHINPUT, dwMask), 20u);
    EXPECT_EQ(offsetof(TOUCHINPUT, dwTime), 24u);
    EXPECT_EQ(offsetof(TOUCHINPUT, dwExtraInfo), 28u);
    EXPECT_EQ(offsetof(TOUCHINPUT, cxContact), 32u);
    EXPECT_EQ(offsetof(TOUCHINPUT, cyContact), 36u);
    EXPECT_EQ(TOUCHEVENTF_MOVE | TOUCHEVENTF_DOWN | TOUCHEVENTF_UP | TOUCHEVENTF_INRANGE, 0xFu);
}

TEST(TouchInputTest, HandleGivesItsRecordsUntilClosed)
{
    std::vector<TOUCHINPUT> records(3, TOUCHINPUT {});
    for (std::uint32_t i = 0; i < 3; ++i)
        records[i].dwID = 10 + i;
    auto handle = CreateTouchInputHandle(records);
    ASSERT_NE(handle, HTOUCHINPUT::None);

    std::vector<TOUCHINPUT> read(3, TOUCHINPUT {});
    // Reading leaves the handle open, so the shorter read below still finds the records.
    ASSERT_TRUE(GetTouchInputInfo(handle, 3, read.data(), sizeof(TOUCHINPUT)));
    EXPECT_EQ(read[0].dwID, 10u);
    EXPECT_EQ(read[2].dwID, 12u);

    // Fewer than available: only those; a wrong record size: nothing.
    TOUCHINPUT one {};
    ASSERT_TRUE(GetTouchInputInfo(handle, 1, &one, sizeof one));
    EXPECT_EQ(one.dwID, 10u);
    TOUCHINPUT untouched {};
    EXPECT_FALSE(GetTouchInputInfo(handle, 1, &untouched, 48));
    EXPECT_EQ(untouched.dwID, 0u);

    EXPECT_TRUE(CloseTouchInputHandle(handle));
    EXPECT_FALSE(IsTouchInputHandleOpen(handle));
    // A second close fails, which lets a caller tell whether the handle was still open.
    EXPECT_FALSE(CloseTouchInputHandle(handle));
    EXPECT_FALSE(GetTouchInputInfo(handle, 1, &untouched, sizeof untouched));
    EXPECT_FALSE(GetTouchInputInfo(HTOUCHINPUT::None, 1, &untouched, sizeof untouched));
}

TEST(TouchInputTest, EveryMessageGetsItsOwnHandle)
{
    auto a = CreateTouchInputHandle({ TOUCHINPUT {} });
    // Both handles are open at once here, so closing one must leave the other readable.
    auto b = CreateTouchInputHandle({ TOUCHINPUT {} });
    EXPECT_NE(a, b);
    CloseTouchInputHandle(a);
    EXPECT_TRUE(IsTouchInputHandleOpen(b));
    CloseTouchInputHandle(b);
}

} // namespace
} // namespace touch
