#pragma once

#include "features/reservations/domain/reservation_settings.h"

#include "core/actions/settings_action_result.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace reservations {

// The reservation settings page: every control writes at once through the settings
// controller and shows its result; the page shows what the settings stream delivers.
class ReservationSettingsPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // Switch name (the settings' value name) -> its stored state.
    Q_PROPERTY(QVariantMap switches READ switches NOTIFY changed)
    // [{id, label, visible, createdByUser}]
    Q_PROPERTY(QVariantList customFields READ customFields NOTIFY changed)
    Q_PROPERTY(QString customFieldsSubtitle READ customFieldsSubtitle NOTIFY changed)
    // [{id, title, message, enabled}]
    Q_PROPERTY(QVariantList messageTemplates READ messageTemplates NOTIFY changed)
    Q_PROPERTY(QString midiTime READ midiTime NOTIFY changed)
    Q_PROPERTY(QString soirTime READ soirTime NOTIFY changed)

public:
    using ScopedViewModel::ScopedViewModel;

    bool canManage() const;
    bool loading() const;
    QString errorText() const;
    QVariantMap switches() const;
    QVariantList customFields() const;
    QString customFieldsSubtitle() const;
    QVariantList messageTemplates() const;
    QString midiTime() const { return current().kitchenAutoPrintMidiTime; }
    QString soirTime() const { return current().kitchenAutoPrintSoirTime; }

    Q_INVOKABLE void setSwitch(const QString &name, bool on);
    // The time the picker opens on: the stored one, or 11:30 (midi) / 18:00 (soir).
    Q_INVOKABLE QVariantMap pickerTime(bool midi) const;
    Q_INVOKABLE void setKitchenTime(bool midi, int hour, int minute);
    // The custom field dialog's confirmation; false (nothing done) when the label is blank.
    // fieldId: the edited field, empty to add one.
    Q_INVOKABLE bool submitCustomField(const QString &fieldId, const QString &label, bool visible);
    Q_INVOKABLE void deleteCustomField(const QString &fieldId);
    // The template dialog's confirmation; false when the title or the message is blank.
    Q_INVOKABLE bool submitMessageTemplate(const QString &templateId, const QString &title, const QString &message,
                                           bool enabled);
    Q_INVOKABLE void printKitchenReport(bool midi);

signals:
    void changed();

protected:
    void scopeAttached() override;

private:
    ReservationSettings current() const;
    QString newIdentifier() const;
    void run(QCoro::Task<core::SettingsActionResult> action);
    QCoro::Task<void> showWhenDone(QCoro::Task<core::SettingsActionResult> action);

    std::vector<state::Subscription> m_subscriptions;
};

} // namespace reservations
