/*
 * Checks what an event does when its handler list changes during a raise, and that a subscription
 * object ends with its scope.
 */
#include <gtest/gtest.h>

#include "engine/core/Event.h"

using namespace engine;

TEST(EventTest, UnsubscribeDuringRaiseSkipsLaterHandlersAndNewOnesWaitForNextRaise) {
    Event<int> e;
    std::vector<std::string> calls;
    EventToken second = 0;
    e.Subscribe([&](int) {
        calls.push_back("first");
        e.Unsubscribe(second);
        e.Subscribe([&](int) { calls.push_back("added"); });
    });
    second = e.Subscribe([&](int) { calls.push_back("second"); });
    e.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    e.Raise(2);
    // The second raise unsubscribes a token that is already gone and adds another handler, which
    // again has to wait: hence one "added", not two.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(EventTest, SubscriptionUnsubscribesWhenDestroyed) {
    Event<> e;
    int n = 0;
    {
        Subscription<> s(e, [&] { ++n; });
        e.Raise();
    }
    e.Raise();
    EXPECT_EQ(n, 1);
    EXPECT_EQ(e.Count(), 0u);
}
