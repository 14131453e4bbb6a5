#pragma once

#include "core/actions/settings_action_result.h"
#include "core/async/deferred.h"
#include "features/orders/application/manual_notes_controller.h"
#include "features/orders/domain/manual_notes_dictionary.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace general_settings {

// Applies the notes page's changes one after another, each to the newest list: the one the
// previous change saved, or the stored one when it has changed since. Two quick changes thus
// both land instead of the later save undoing the earlier.
class ManualNotesEditor : public std::enable_shared_from_this<ManualNotesEditor> {
public:
    using Change = std::function<QStringList(QStringList)>;

    explicit ManualNotesEditor(std::shared_ptr<orders::ManualNotesController> controller);

    // The stored dictionary as the page last received it.
    void storedChanged(const orders::ManualNotesDictionary &stored);

    QCoro::Task<core::SettingsActionResult> add(QString note);
    // The note is found again by its text (any letter case), as changes before it may have moved it.
    QCoro::Task<core::SettingsActionResult> edit(QString note, QString replacement);
    QCoro::Task<core::SettingsActionResult> remove(QString note);

private:
    QCoro::Task<core::SettingsActionResult> apply(Change change);

    std::shared_ptr<orders::ManualNotesController> m_controller;
    orders::ManualNotesDictionary m_stored;
    // What this page saved last, newer than the stored list until that list changes again.
    std::optional<orders::ManualNotesDictionary> m_lastSaved;
    // Settled when the last change queued has ended.
    core::Deferred<void> m_tail;
};

} // namespace general_settings
