#pragma once

#include "features/printing/application/network_health_service.h"

#include "platform/state/provider.h"

#include <memory>

namespace printing {

// Rebuilt when the restaurant or the package information changes; disposed, it closes
// its status stream.
extern const state::Provider<std::shared_ptr<NetworkHealthService>> networkHealthServiceProvider;
// Listening to either sends this device's heartbeat (again when the profile changes).
extern const state::StreamProvider<QList<NetworkDevicePresence>> networkDevicesProvider;
extern const state::StreamProvider<NetworkHealthLocalStatus> networkLocalStatusProvider;

} // namespace printing
