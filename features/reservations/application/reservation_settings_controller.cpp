/*
 * Saves the reservation settings one change at a time and starts the manual kitchen report. The
 * editing methods wrap their edit in a function from old to new settings; saveChange waits for its
 * turn, applies the function to the latest known settings, saves and answers with a message.
 * m_latest links the saves: it is set by a successful save or, when none is pending, by
 * noteStoredValue. Printing takes no turn and leaves the settings alone.
 */
#include "reservation_settings_controller.h"

#include "features/reservations/data/reservation_settings_repository.h"

#include "platform/state/async_value.h"

namespace reservations {

namespace {

// Replaces every entry that has the item's id; an unknown id leaves the list as it was, and
// nothing is added.
template <typename T>
QList<T> replacedById(QList<T> list, const T &item)
{
    for (auto &entry : list) {
        if (entry.id == item.id)
            entry = item;
    }
    return list;
}

} // namespace

ReservationSettingsController::ReservationSettingsController(std::shared_ptr<ReservationSettingsRepository> repository,
                                                             std::function<void()> afterSave,
                                                             KitchenReportAccess kitchenReport)
    : m_repository(std::move(repository)), m_afterSave(std::move(afterSave)), m_kitchenReport(std::move(kitchenReport))
{
}

void ReservationSettingsController::noteStoredValue(const ReservationSettings &settings)
{
    if (!m_turns.busy())
        m_latest = settings;
}

// The task uses this object after it suspends, so the controller must outlive it. Arguments come
// by value because a reference could dangle by then.
QCoro::Task<core::SettingsActionResult> ReservationSettingsController::saveChange(ReservationSettings shown,
                                                                                  Change change)
{
    co_await m_turns.take();
    // Take two quick edits made from the same shown settings, the first setting A and the second
    // B. The second waits, then starts from the m_latest left by the first and saves A and B
    // together; starting from shown, it would drop A.
    const ReservationSettings next = change(m_latest.value_or(shown));
    std::exception_ptr failure;
    try {
        co_await m_repository->save(next);
    } catch (...) {
        // Kept rather than answered here, so that a failed save also reaches the release below and
        // the next one can start. m_latest then stays as it was.
        failure = std::current_exception();
    }
    // Set before the release, because the next change reads m_latest once it has its turn.
    if (!failure)
        m_latest = next;
    m_turns.release();
    if (failure)
        co_return core::SettingsActionResult::error(QStringLiteral("Erreur lors de l’enregistrement : ")
                                                    + state::describeError(failure).text);
    // Called after the release, so that this save no longer makes noteStoredValue ignore a value
    // read back as a result.
    if (m_afterSave)
        m_afterSave();
    co_return core::SettingsActionResult::success(QStringLiteral("Réglage enregistré."));
}

QCoro::Task<core::SettingsActionResult> ReservationSettingsController::saveSettings(ReservationSettings settings)
{
    // The function ignores the settings it is given, so this save replaces everything, including
    // changes queued before it.
    return saveChange(settings, [settings](ReservationSettings) { return settings; });
}

QCoro::Task<core::SettingsActionResult> ReservationSettingsController::applyChanges(ReservationSettings shown,
                                                                                    ReservationSettings::Changes changes)
{
    return saveChange(std::move(shown), [changes](ReservationSettings s) { return s.copyWith(changes); });
}

QCoro::Task<core::SettingsActionResult>
ReservationSettingsController::addMessageTemplate(ReservationSettings shown, ReservationMessageTemplate messageTemplate)
{
    return saveChange(std::move(shown), [messageTemplate](ReservationSettings s) {
        s.messageTemplates.append(messageTemplate);
        return s;
    });
}

QCoro::Task<core::SettingsActionResult>
ReservationSettingsController::updateMessageTemplate(ReservationSettings shown, ReservationMessageTemplate messageTemplate)
{
    return saveChange(std::move(shown), [messageTemplate](ReservationSettings s) {
        s.messageTemplates = replacedById(s.messageTemplates, messageTemplate);
        return s;
    });
}

QCoro::Task<core::SettingsActionResult> ReservationSettingsController::addCustomField(ReservationCustomField field,
                                                                                      ReservationSettings shown)
{
    return saveChange(std::move(shown), [field](ReservationSettings s) {
        s.customFields.append(field);
        return s;
    });
}

QCoro::Task<core::SettingsActionResult> ReservationSettingsController::updateCustomField(ReservationCustomField field,
                                                                                         ReservationSettings shown)
{
    return saveChange(std::move(shown), [field](ReservationSettings s) {
        s.customFields = replacedById(s.customFields, field);
        return s;
    });
}

QCoro::Task<core::SettingsActionResult> ReservationSettingsController::deleteCustomField(QString fieldId,
                                                                                         ReservationSettings shown)
{
    return saveChange(std::move(shown), [fieldId](ReservationSettings s) {
        // An unknown id removes nothing, yet the settings are still saved and reported as such.
        s.customFields.removeIf([&fieldId](const ReservationCustomField &f) { return f.id == fieldId; });
        return s;
    });
}

QCoro::Task<core::SettingsActionResult> ReservationSettingsController::printKitchenReport(KitchenServicePeriod period)
{
    std::exception_ptr failure;
    try {
        // Without a KitchenReportAccess these functions are empty, and calling one throws
        // std::bad_function_call, which ends as the error message below.
        KitchenReportRequest request = m_kitchenReport.header();
        request.period = period;
        // The local shared pointer keeps the service alive while the print is awaited.
        const auto service = m_kitchenReport.service();
        const auto result = co_await service->printManualReport(request);
        co_return core::SettingsActionResult{result.success, result.message};
    } catch (...) {
        failure = std::current_exception();
    }
    co_return core::SettingsActionResult::error(QStringLiteral("Erreur lors de l’impression : ")
                                                + state::describeError(failure).text);
}

} // namespace reservations
