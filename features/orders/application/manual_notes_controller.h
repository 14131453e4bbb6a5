#pragma once

#include "core/actions/settings_action_result.h"
#include "features/orders/domain/manual_notes_dictionary.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace orders {

class ManualNotesStore;

// Saves the notes dictionary for the order page and the notes settings page.
class ManualNotesController {
public:
    struct Services {
        // Read at each save: the repository of the active restaurant.
        std::function<std::shared_ptr<ManualNotesStore>()> repository;
        // Makes the live dictionary read the stored list again.
        std::function<void()> refreshDictionary;
    };

    explicit ManualNotesController(Services services) : m_services(std::move(services)) {}

    // Nothing is retried: a failure answers its text, the stored list unchanged.
    QCoro::Task<core::SettingsActionResult> save(ManualNotesDictionary dictionary);

private:
    Services m_services;
};

} // namespace orders
