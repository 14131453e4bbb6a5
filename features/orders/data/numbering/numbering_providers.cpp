/*
 * Builds the LeaseService from the watched document store and restaurant scope, so a change of
 * either yields a new service and never alters an existing one.
 */
#include "numbering_providers.h"

#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

namespace numbering {

const state::Provider<std::shared_ptr<LeaseService>> leaseServiceProvider(
    QStringLiteral("leaseServiceProvider"), [](state::Ref &ref) {
        return std::make_shared<LeaseService>(ref.watch(core::documentStoreProvider),
                                              ref.watch(core::activeRestaurantScopeProvider));
    });

} // namespace numbering
