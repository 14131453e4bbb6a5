#pragma once

#include "kitchen_print_service.h"
#include "save_turns.h"

#include "features/reservations/domain/reservation_settings.h"

#include "core/actions/settings_action_result.h"

#include <functional>
#include <memory>
#include <optional>

namespace reservations {

class ReservationSettingsRepository;

// Every change of the reservation settings. Each change is applied to the latest settings
// (the last saved, or a newer stored value) and the saves run one after another, so that a
// quick second change does not undo the first.
class ReservationSettingsController {
public:
    using Change = std::function<ReservationSettings(ReservationSettings)>;

    // What the manual kitchen report needs, read when it is asked for.
    struct KitchenReportAccess {
        std::function<std::shared_ptr<const KitchenPrintService>()> service;
        // Requester and restaurant, without the period.
        std::function<KitchenReportRequest()> header;
    };

    ReservationSettingsController(std::shared_ptr<ReservationSettingsRepository> repository,
                                  std::function<void()> afterSave = {}, KitchenReportAccess kitchenReport = {});

    // A value read from the store; ignored while saves are pending (they are newer).
    void noteStoredValue(const ReservationSettings &settings);

    // The whole settings as given.
    QCoro::Task<core::SettingsActionResult> saveSettings(ReservationSettings settings);
    // `shown` is what the page showed, used only when nothing newer is known.
    QCoro::Task<core::SettingsActionResult> applyChanges(ReservationSettings shown, ReservationSettings::Changes changes);
    QCoro::Task<core::SettingsActionResult> addMessageTemplate(ReservationSettings shown,
                                                               ReservationMessageTemplate messageTemplate);
    QCoro::Task<core::SettingsActionResult> updateMessageTemplate(ReservationSettings shown,
                                                                  ReservationMessageTemplate messageTemplate);
    QCoro::Task<core::SettingsActionResult> addCustomField(ReservationCustomField field, ReservationSettings shown);
    QCoro::Task<core::SettingsActionResult> updateCustomField(ReservationCustomField field, ReservationSettings shown);
    QCoro::Task<core::SettingsActionResult> deleteCustomField(QString fieldId, ReservationSettings shown);
    QCoro::Task<core::SettingsActionResult> printKitchenReport(KitchenServicePeriod period);

private:
    QCoro::Task<core::SettingsActionResult> saveChange(ReservationSettings shown, Change change);

    std::shared_ptr<ReservationSettingsRepository> m_repository;
    std::function<void()> m_afterSave;
    KitchenReportAccess m_kitchenReport;
    std::optional<ReservationSettings> m_latest;
    SaveTurns m_turns;
};

} // namespace reservations
