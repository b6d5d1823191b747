/*
 * Checks that copies of a callable share one closure and its state, that the closure lives as long
 * as some copy does, and that arguments and results pass through unchanged.
 */
#include "platform/rtl/Callable.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

TEST(CallableTest, CopiesShareOneClosure)
{
    int calls = 0;
    // The running total lives inside the closure, so a copy with a closure of its own would return
    // 3 below, not 5.
    rtl::TCallable<int(int)> first = [&calls, total = 0](int n) mutable {
        ++calls;
        return total += n;
    };
    const auto second = first;
    EXPECT_EQ(first(2), 2);
    EXPECT_EQ(second(3), 5); // the same running total
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(first.UseCount(), 2);
}

TEST(CallableTest, TheClosureLivesUntilTheLastCopyGoes)
{
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> watch = token;
    // The token is moved in, which leaves the closure as its only owner and lets the weak pointer
    // tell whether the closure still exists.
    auto copy = std::make_unique<rtl::TCallable<int()>>([token = std::move(token)] { return *token; });
    const auto kept = *copy;
    copy.reset();
    EXPECT_EQ(kept(), 7);
    EXPECT_FALSE(watch.expired());
}

TEST(CallableTest, PassesReferencesThrough)
{
    rtl::TCallable<std::string(std::string_view, bool&)> f = [](std::string_view s, bool& stop) {
        stop = s.empty();
        return std::string(s) + "!";
    };
    bool stop = false;
    EXPECT_EQ(f("", stop), "!");
    EXPECT_TRUE(stop);
    EXPECT_FALSE(rtl::TCallable<void()>());
    EXPECT_TRUE(f);
}

} // namespace
