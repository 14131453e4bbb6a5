/*
 * Saves the notes dictionary and then asks for a reload, turning any exception of the save into an
 * error result.
 */
#include "manual_notes_controller.h"
#include "manual_notes_store.h"

#include "platform/state/async_value.h"

namespace orders {

QCoro::Task<core::SettingsActionResult> ManualNotesController::save(ManualNotesDictionary dictionary)
{
    const Services services = m_services;
    try {
        // The local shared pointer keeps this repository alive until the write ends, even if the
        // active restaurant changes meanwhile.
        const auto repository = services.repository();
        auto write = repository->save(std::move(dictionary));
        co_await write;
    } catch (...) {
        co_return core::SettingsActionResult::error(QStringLiteral("Erreur lors de l enregistrement : ")
                                                        + state::describeError(std::current_exception()).text);
    }
    // Reached only after a successful save. The callback is optional, and calling an empty
    // std::function would throw.
    if (services.refreshDictionary)
        services.refreshDictionary();
    co_return core::SettingsActionResult::success(QStringLiteral("Dico notes enregistre."));
}

} // namespace orders
