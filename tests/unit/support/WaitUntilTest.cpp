#include "WaitUntil.h"

#include <QTimer>
#include <gtest/gtest.h>

TEST(WaitUntil, RunsTheEventLoopUntilTheConditionHolds)
{
    bool fired = false;
    QTimer::singleShot(20, [&fired] { fired = true; });
    EXPECT_TRUE(WaitUntil([&fired] { return fired; }, 10000));
}

TEST(WaitUntil, GivesUpAfterItsBound)
{
    int asked = 0;
    EXPECT_FALSE(WaitUntil([&asked] { return ++asked < 0; }, 50));
    EXPECT_GT(asked, 1); // asked again while waiting, not only once
}

TEST(WaitUntil, NeverAsksAgainOnceTheConditionHeld)
{
    // A condition with an effect of its own, true on the third asking.
    for (int holdsAt : {1, 3}) {
        int asked = 0;
        EXPECT_TRUE(WaitUntil([&] { return ++asked == holdsAt; }, 10000));
        EXPECT_EQ(asked, holdsAt);
    }
}
