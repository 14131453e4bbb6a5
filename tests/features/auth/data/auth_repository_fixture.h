#pragma once

#include "tests/core/session/access_fixture.h"

#include "features/auth/data/auth_repository.h"

namespace testsupport {

// A repository of the device in one restaurant (empty: none), on the device's fake clock.
inline std::shared_ptr<auth::AuthRepository> repository(const Device &device, const QString &restaurantId)
{
    return std::make_shared<auth::AuthRepository>(device.auth, device.store, restaurantId, device.clock,
                                                  device.clock);
}

} // namespace testsupport
