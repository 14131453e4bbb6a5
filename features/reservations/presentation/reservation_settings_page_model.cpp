#include "reservation_settings_page_model.h"

#include "features/reservations/application/reservations_providers.h"

#include "core/format/french_format.h"
#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"
#include "platform/state/provider_container.h"

#include <QPointer>

namespace reservations {

namespace {

using Changes = ReservationSettings::Changes;

// Each switch of the page: its name, where it is read and where a change goes.
struct SwitchBinding {
    const char *name;
    bool ReservationSettings::*value;
    std::optional<bool> Changes::*change;
};

const SwitchBinding switchBindings[] = {
    {"displayPhone", &ReservationSettings::displayPhone, &Changes::displayPhone},
    {"displayReservationSource", &ReservationSettings::displayReservationSource, &Changes::displayReservationSource},
    {"showCustomFields", &ReservationSettings::showCustomFields, &Changes::showCustomFields},
    {"enableCallButton", &ReservationSettings::enableCallButton, &Changes::enableCallButton},
    {"enableSmsButton", &ReservationSettings::enableSmsButton, &Changes::enableSmsButton},
    {"enableBackButton", &ReservationSettings::enableBackButton, &Changes::enableBackButton},
    {"enableEditButton", &ReservationSettings::enableEditButton, &Changes::enableEditButton},
    {"autoMessagesEnabled", &ReservationSettings::autoMessagesEnabled, &Changes::autoMessagesEnabled},
    {"kitchenAutoPrintMidiEnabled", &ReservationSettings::kitchenAutoPrintMidiEnabled,
     &Changes::kitchenAutoPrintMidiEnabled},
    {"kitchenAutoPrintSoirEnabled", &ReservationSettings::kitchenAutoPrintSoirEnabled,
     &Changes::kitchenAutoPrintSoirEnabled},
    {"pushNotificationsEnabled", &ReservationSettings::pushNotificationsEnabled, &Changes::pushNotificationsEnabled},
    {"notificationSoundEnabled", &ReservationSettings::notificationSoundEnabled, &Changes::notificationSoundEnabled},
    {"notificationVibrationEnabled", &ReservationSettings::notificationVibrationEnabled,
     &Changes::notificationVibrationEnabled},
    {"notifyOnCreate", &ReservationSettings::notifyOnCreate, &Changes::notifyOnCreate},
    {"notifyOnUpdate", &ReservationSettings::notifyOnUpdate, &Changes::notifyOnUpdate},
    {"notifyOnCancel", &ReservationSettings::notifyOnCancel, &Changes::notifyOnCancel},
};

} // namespace

void ReservationSettingsPageModel::scopeAttached()
{
    auto refresh = [this](const auto &) { emit changed(); };
    m_subscriptions.push_back(container()->listen(reservationSettingsStreamProvider, refresh));
    m_subscriptions.push_back(container()->listen(auth::canManageReservationSettingsProvider, refresh));
    emit changed();
}

bool ReservationSettingsPageModel::canManage() const
{
    return container() && container()->read(auth::canManageReservationSettingsProvider);
}

bool ReservationSettingsPageModel::loading() const
{
    return !container() || container()->read(reservationSettingsStreamProvider).isLoading();
}

QString ReservationSettingsPageModel::errorText() const
{
    if (!container())
        return {};
    const auto settings = container()->read(reservationSettingsStreamProvider);
    return settings.hasError() ? QStringLiteral("Erreur de chargement des réglages : ") + settings.errorText() : QString();
}

ReservationSettings ReservationSettingsPageModel::current() const
{
    if (!container())
        return ReservationSettings::defaults();
    const auto settings = container()->read(reservationSettingsStreamProvider);
    const auto *value = settings.valueOrNull();
    return value ? *value : ReservationSettings::defaults();
}

QVariantMap ReservationSettingsPageModel::switches() const
{
    const auto settings = current();
    QVariantMap map;
    for (const auto &binding : switchBindings)
        map.insert(QString::fromLatin1(binding.name), settings.*binding.value);
    return map;
}

QVariantList ReservationSettingsPageModel::customFields() const
{
    QVariantList list;
    for (const auto &field : current().customFields)
        list.append(QVariantMap{{QStringLiteral("id"), field.id},
                                {QStringLiteral("label"), field.label},
                                {QStringLiteral("visible"), field.visible},
                                {QStringLiteral("createdByUser"), field.createdByUser}});
    return list;
}

QString ReservationSettingsPageModel::customFieldsSubtitle() const
{
    const auto count = current().customFields.size();
    return count == 0 ? QStringLiteral("Aucun champ personnalisé pour le moment.")
                      : QString::number(count) + QStringLiteral(" champ(s) configuré(s)");
}

QVariantList ReservationSettingsPageModel::messageTemplates() const
{
    QVariantList list;
    for (const auto &t : current().messageTemplates)
        list.append(QVariantMap{{QStringLiteral("id"), t.id},
                                {QStringLiteral("title"), t.title},
                                {QStringLiteral("message"), t.message},
                                {QStringLiteral("enabled"), t.enabled}});
    return list;
}

void ReservationSettingsPageModel::setSwitch(const QString &name, bool on)
{
    for (const auto &binding : switchBindings) {
        if (name == QLatin1String(binding.name)) {
            Changes changes;
            changes.*binding.change = on;
            run(container()->read(reservationSettingsControllerProvider)->applyChanges(current(), changes));
            return;
        }
    }
}

QVariantMap ReservationSettingsPageModel::pickerTime(bool midi) const
{
    const auto settings = current();
    const QTime time = midi ? core::parseTimeOfDay(settings.kitchenAutoPrintMidiTime, QTime(11, 30))
                            : core::parseTimeOfDay(settings.kitchenAutoPrintSoirTime, QTime(18, 0));
    return {{QStringLiteral("hour"), time.hour()}, {QStringLiteral("minute"), time.minute()}};
}

void ReservationSettingsPageModel::setKitchenTime(bool midi, int hour, int minute)
{
    const QTime time(hour, minute);
    if (!time.isValid())
        return;
    Changes changes;
    (midi ? changes.kitchenAutoPrintMidiTime : changes.kitchenAutoPrintSoirTime) = core::formatTimeOfDay(time);
    run(container()->read(reservationSettingsControllerProvider)->applyChanges(current(), changes));
}

QString ReservationSettingsPageModel::newIdentifier() const
{
    // Microseconds: two records made within one millisecond still get two ids.
    return QString::number(container()->read(core::clockProvider)->nowMicros());
}

bool ReservationSettingsPageModel::submitCustomField(const QString &fieldId, const QString &label, bool visible)
{
    if (label.trimmed().isEmpty() || !container())
        return false;
    const auto settings = current();
    auto controller = container()->read(reservationSettingsControllerProvider);
    for (const auto &stored : settings.customFields) {
        if (!fieldId.isEmpty() && stored.id == fieldId) {
            ReservationCustomField edited{stored.id, label.trimmed(), visible, stored.createdByUser};
            run(controller->updateCustomField(edited, settings));
            return true;
        }
    }
    run(controller->addCustomField({newIdentifier(), label.trimmed(), visible, true}, settings));
    return true;
}

void ReservationSettingsPageModel::deleteCustomField(const QString &fieldId)
{
    if (container())
        run(container()->read(reservationSettingsControllerProvider)->deleteCustomField(fieldId, current()));
}

bool ReservationSettingsPageModel::submitMessageTemplate(const QString &templateId, const QString &title,
                                                         const QString &message, bool enabled)
{
    if (title.trimmed().isEmpty() || message.trimmed().isEmpty() || !container())
        return false;
    const auto settings = current();
    auto controller = container()->read(reservationSettingsControllerProvider);
    for (const auto &stored : settings.messageTemplates) {
        if (!templateId.isEmpty() && stored.id == templateId) {
            ReservationMessageTemplate edited{stored.id, title.trimmed(), message.trimmed(), enabled, stored.system};
            run(controller->updateMessageTemplate(settings, edited));
            return true;
        }
    }
    run(controller->addMessageTemplate(settings, {newIdentifier(), title.trimmed(), message.trimmed(), enabled, false}));
    return true;
}

void ReservationSettingsPageModel::printKitchenReport(bool midi)
{
    if (container())
        run(container()->read(reservationSettingsControllerProvider)
                ->printKitchenReport(midi ? KitchenServicePeriod::midi : KitchenServicePeriod::soir));
}

void ReservationSettingsPageModel::run(QCoro::Task<core::SettingsActionResult> action)
{
    showWhenDone(std::move(action));
}

QCoro::Task<void> ReservationSettingsPageModel::showWhenDone(QCoro::Task<core::SettingsActionResult> action)
{
    const QPointer<ReservationSettingsPageModel> self(this);
    // Taken before the wait: the page may close while the write runs.
    const auto messengerHolder = container()->read(kit::snackBarMessengerProvider);
    const auto result = co_await std::move(action);
    if (self)
        kit::showSettingsActionResultWithMessenger(*messengerHolder, result);
}

} // namespace reservations
