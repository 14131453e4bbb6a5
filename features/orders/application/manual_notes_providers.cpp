/*
 * Connects the notes repository, its live dictionary and the controller that saves it. The
 * repository and the stream watch their inputs and are rebuilt with them. The controller only
 * reads the repository when a save asks for it, so it outlives a change of restaurant and still
 * writes to the current one.
 */
#include "manual_notes_providers.h"

#include "features/orders/data/manual_notes_repository.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "platform/state/provider_container.h"

namespace orders {

const state::Provider<std::shared_ptr<ManualNotesStore>> manualNotesRepositoryProvider(
    QStringLiteral("manualNotesRepositoryProvider"), [](state::Ref &ref) {
        const std::shared_ptr<const core::Clock> clock = ref.watch(core::clockProvider);
        // The callback owns a share of the clock, which therefore lives as long as the repository
        // that calls it.
        return std::make_shared<ManualNotesRepository>(ref.watch(core::documentStoreProvider),
                                                       ref.watch(core::activeRestaurantScopeProvider),
                                                       [clock] { return clock->now(); });
    });

const state::StreamProvider<ManualNotesDictionary> manualNotesDictionaryStreamProvider(
    QStringLiteral("manualNotesDictionaryStreamProvider"),
    [](state::Ref &ref) { return ref.watch(manualNotesRepositoryProvider)->watch(); });

const state::Provider<std::shared_ptr<ManualNotesController>> manualNotesControllerProvider(
    QStringLiteral("manualNotesControllerProvider"), [](state::Ref &ref) {
        // Invalidating the stream provider discards its current stream, so the dictionary is read
        // again from the repository.
        return std::make_shared<ManualNotesController>(ManualNotesController::Services{
            .repository = [ref]() mutable { return ref.read(manualNotesRepositoryProvider); },
            .refreshDictionary = [ref]() mutable { ref.container().invalidate(manualNotesDictionaryStreamProvider); },
        });
    });

} // namespace orders
