#include "server/net/rate_limit.h"

#include <gtest/gtest.h>

namespace {

using server::net::RateLimit;
using namespace std::chrono_literals;

TEST(RateLimit, GivesItsCountPerKeyThenRefillsEvenlyWithTime)
{
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    RateLimit limit(3, 60s, [&] { return now; });
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.take(QStringLiteral("10.0.0.1"))) << i;
    EXPECT_FALSE(limit.take(QStringLiteral("10.0.0.1")));
    EXPECT_TRUE(limit.take(QStringLiteral("10.0.0.2"))) << "another key has its own budget";

    now += 19s;
    EXPECT_FALSE(limit.take(QStringLiteral("10.0.0.1"))) << "a third of the period gives back one";
    now += 1s;
    EXPECT_TRUE(limit.take(QStringLiteral("10.0.0.1")));
    EXPECT_FALSE(limit.take(QStringLiteral("10.0.0.1")));

    // However long the wait, no more than the count is kept.
    now += 24h;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.take(QStringLiteral("10.0.0.1"))) << i;
    EXPECT_FALSE(limit.take(QStringLiteral("10.0.0.1")));
}

} // namespace
