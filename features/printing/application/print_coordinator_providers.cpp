/*
 * Builds the print coordinator from the job store, the device id source and the clock, and builds
 * it anew when a watched one changes.
 */
#include "print_coordinator_providers.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "features/printing/data/print_job_store_providers.h"
#include "platform/state/provider_container.h"

namespace printing {

const state::Provider<std::shared_ptr<PrintCoordinatorService>> printCoordinatorServiceProvider(
    QStringLiteral("printCoordinatorServiceProvider"), [](state::Ref &ref) {
        const std::shared_ptr<core::LocalDeviceIdStore> devices = ref.watch(core::localDeviceIdStoreProvider);
        // The device id is passed as a function and read at each use; the lambda's shared pointer
        // keeps the id store alive with the coordinator.
        return std::make_shared<PrintCoordinatorService>(
            ref.watch(firestorePrintJobStoreProvider), [devices] { return devices->getOrCreateDeviceId(); },
            ref.watch(core::clockProvider));
    });

} // namespace printing
