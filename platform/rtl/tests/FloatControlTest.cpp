#include "platform/rtl/FloatControl.h"

#include <gtest/gtest.h>

namespace {

TEST(FloatControl, ControlWordReadsBackAsSetAndKeepsExtendedPrecision)
{
#if defined(__i386__) || defined(__x86_64__)
    std::uint16_t before = rtl::Get8087CW();
    rtl::Set8087CW(rtl::Default8087CW);
    // Masks, precision and rounding read back as set; the reserved bits read as the unit likes.
    EXPECT_EQ(rtl::Get8087CW() & 0x0F3F, 0x033F);
    // 64-bit mantissa: 1 + 2^-60 is still distinguishable from 1.
    volatile long double tiny = 0x1p-60L;
    EXPECT_NE(1.0L + tiny, 1.0L);
    rtl::Set8087CW(before);
#else
    GTEST_SKIP() << "no x87 unit";
#endif
}

} // namespace
