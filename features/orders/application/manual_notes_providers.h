#pragma once

#include "manual_notes_controller.h"
#include "manual_notes_store.h"

#include "platform/state/provider.h"

#include <memory>

namespace orders {

// Restaurant-scoped: a new repository, and a new stream, for a new active restaurant.
extern const state::Provider<std::shared_ptr<ManualNotesStore>> manualNotesRepositoryProvider;
extern const state::StreamProvider<ManualNotesDictionary> manualNotesDictionaryStreamProvider;
extern const state::Provider<std::shared_ptr<ManualNotesController>> manualNotesControllerProvider;

} // namespace orders
