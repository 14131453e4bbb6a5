#pragma once

#include "rate_limit.h"
#include "server_config.h"

namespace server::net {

// What the connections of one network address may ask of the accounts, shared by them all.
// Main thread.
struct AccountLimits {
    explicit AccountLimits(const ServerLimits &limits, RateLimit::Clock clock = &std::chrono::steady_clock::now)
        : signIns(limits.signInsPerMinutePerAddress, std::chrono::minutes(1), clock),
          accounts(limits.accountsPerHourPerAddress, std::chrono::hours(1), clock),
          resets(limits.resetsPerHourPerAddress, std::chrono::hours(1), clock),
          verifications(limits.resetsPerHourPerAddress, std::chrono::hours(1), clock)
    {
    }

    RateLimit signIns;
    RateLimit accounts;
    RateLimit resets;
    // Address checks: as many as resets, counted apart.
    RateLimit verifications;
};

} // namespace server::net
