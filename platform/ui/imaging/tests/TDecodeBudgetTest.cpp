#include "platform/ui/imaging/TDecodeBudget.h"

#include "platform/ui/imaging/JpegDecoding.h"
#include "platform/ui/imaging/tests/JpegFixtures.h"

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using ui::TDecodeBudget;

TEST(DecodeBudget, RefusesAtOnceWhatCanNeverFitAndLetsTheRestWaitTheirTurn)
{
    TDecodeBudget budget(100);
    EXPECT_FALSE(budget.Acquire(101));
    ASSERT_TRUE(budget.Acquire(60));

    std::atomic<bool> second { false };
    std::jthread waiter([&] {
        const TDecodeBudget::TReservation reservation(budget, 50);
        second = reservation.Held();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second) << "60 + 50 does not fit in 100";
    budget.Release(60);
    waiter.join();
    EXPECT_TRUE(second);
    EXPECT_TRUE(budget.Acquire(100)) << "the reservation gave its bytes back";
}

// A progressive frame keeps every coefficient while it decodes, however small it is decoded: with
// a budget that holds its pixels but not its coefficients, it is too large, the baseline one not.
TEST(DecodeBudget, CountsTheCoefficientsOfAProgressiveFrame)
{
    QTemporaryDir dir;
    const QString baseline = dir.filePath("baseline.jpg");
    const QString progressive = dir.filePath("progressive.jpg");
    ui::tests::WriteJpeg(baseline, ui::tests::Photo({ 2000, 2000 }));
    ui::tests::WriteJpeg(progressive, ui::tests::Photo({ 2000, 2000 }, true));
    TDecodeBudget budget(4 << 20);

    const ui::TJpegFrame small = ui::DecodeJpeg(ui::tests::ReadAll(baseline), 8, 1 << 26, budget);
    EXPECT_EQ(small.failure, "");
    EXPECT_EQ(small.image.size(), QSize(250, 250));
    EXPECT_EQ(ui::DecodeJpeg(ui::tests::ReadAll(progressive), 8, 1 << 26, budget).failure,
        "too large: 2000 x 2000");
    EXPECT_TRUE(budget.Acquire(4 << 20)) << "nothing is left held";
}

} // namespace
