/*
 * Builds the print job store from the session's document store, restaurant scope and clock. They
 * are watched rather than read once, so a new scope leads to a new store.
 */
#include "print_job_store_providers.h"

#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

namespace printing {

const state::Provider<std::shared_ptr<FirestorePrintJobStore>> firestorePrintJobStoreProvider(
    QStringLiteral("firestorePrintJobStoreProvider"), [](state::Ref &ref) {
        return std::make_shared<FirestorePrintJobStore>(ref.watch(core::documentStoreProvider),
                                                        ref.watch(core::activeRestaurantScopeProvider),
                                                        ref.watch(core::clockProvider));
    });

} // namespace printing
