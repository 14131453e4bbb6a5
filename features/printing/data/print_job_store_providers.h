#pragma once

#include "firestore_print_job_store.h"

#include "platform/state/provider.h"

#include <memory>

namespace printing {

// Restaurant-scoped: rebuilt, with everything built on it, when the active restaurant changes.
extern const state::Provider<std::shared_ptr<FirestorePrintJobStore>> firestorePrintJobStoreProvider;

} // namespace printing
